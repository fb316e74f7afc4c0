/*
 * Builds the analog input page, whose form fields are bound through pointers to members to state_:
 * the general group, two alarm rows and a gradient row each with a notification button, two
 * scaling points, and a gauge of the live value. AnalogGauge paints the value text, a filled track
 * with a marker, five ticks and the scale's end and middle numbers. showUnitAndGauge() puts the
 * current unit on every value box and on the gauge, and feeds the gauge the live value. It runs on
 * every form fill, on retranslation, on each panel status and when the session disconnects, which
 * clears the live value.
 */
#include "app/pages/AnalogInputPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationDialog.h"

#include "core/config/FieldRules.h"
#include "core/status/StatusRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dm::app {

namespace {

// The records' floats have no limits of their own; the window offers these.
constexpr double kValueLimit = 99999.0;
// Used both for displayed numbers and for the decimals of every value spin box.
constexpr int kDecimals = 3;

// Up to three decimals, without trailing zeros ("12.5", "-3", "0.125").
QString numberText(double v)
{
    // NaN and infinities show as "---" instead of a number.
    if (!std::isfinite(v))
        return QStringLiteral("---");
    QString s = QString::number(v, 'f', kDecimals);
    // Trimming stops at the point, so "12.500" gives "12.5" and "3.000" gives "3", while "100"
    // keeps its zeros.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    // A tiny negative such as −0.0001 formats as "-0.000" and trims to "-0", which is shown as
    // "0".
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

QString withUnit(const QString& number, const QString& unit)
{
    // With no unit, no trailing space is added.
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

} // namespace

// ---------------------------------------------------------------- gauge

AnalogGauge::AnalogGauge(QWidget* parent) : QWidget(parent)
{
    // The gauge takes any width but keeps its hinted height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AnalogGauge::setScale(double low, double high, const QString& unit)
{
    low_ = low;
    high_ = high;
    unit_ = unit;
    update();
}

void AnalogGauge::setValue(std::optional<double> value)
{
    value_ = value;
    update();
}

QString AnalogGauge::valueText() const { return value_ ? withUnit(numberText(*value_), unit_) : QStringLiteral("---"); }

// A preferred width of 360 with the same height as the minimum.
QSize AnalogGauge::sizeHint() const { return {360, minimumSizeHint().height()}; }

QSize AnalogGauge::minimumSizeHint() const
{
    const int line = fontMetrics().height();
    // Room for the value line, the track and the label line, plus the gaps between them.
    return {220, 3 * line + 28};
}

void AnalogGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = fontMetrics();
    const int line = fm.height();
    const int margin = 8;
    // The 12-pixel track sits below the value line with an 8-pixel margin on each side.
    const QRectF track(margin, line + 10, width() - 2 * margin, 12);
    const QPalette& pal = palette();

    // The value above the track.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRectF(0, 2, width(), line), Qt::AlignHCenter | Qt::AlignVCenter, valueText());
    // The tick labels use the normal font again.
    p.setFont(font());

    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    p.setBrush(pal.color(QPalette::Base));
    p.drawRoundedRect(track, 4, 4);

    const double span = high_ - low_;
    const auto xOf = [&](double v) {
        // Maps a value onto the track: on a scale of 0 to 100, 25 lands a quarter of the way in
        // and 150 is clamped to the right end; an empty or inverted scale puts every value in the
        // middle.
        const double f = span > 0 ? std::clamp((v - low_) / span, 0.0, 1.0) : 0.5;
        return track.left() + f * track.width();
    };
    if (value_) {
        const double x = xOf(*value_);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::Highlight));
        // The filled part runs from the left edge to the value's x, never with a negative width.
        p.drawRoundedRect(QRectF(track.left(), track.top(), std::max(0.0, x - track.left()), track.height()), 4, 4);
        // A value off the scale points past its end.
        QPainterPath marker;
        // A downward triangle above the track, with its tip at the value's x.
        marker.moveTo(x, track.top() - 1);
        marker.lineTo(x - 6, track.top() - 8);
        marker.lineTo(x + 6, track.top() - 8);
        marker.closeSubpath();
        p.setBrush(pal.color(QPalette::WindowText));
        p.drawPath(marker);
    }

    // Ticks at the ends, the quarters and the middle; numbers at the ends and the middle.
    p.setPen(QPen(pal.color(QPalette::WindowText), 1));
    // Ticks at 0, ¼, ½, ¾ and 1 of the width; the odd ones (the quarters) are 5 pixels long, the
    // others 8.
    for (int i = 0; i <= 4; ++i) {
        const double x = track.left() + track.width() * i / 4.0;
        p.drawLine(QPointF(x, track.bottom() + 2), QPointF(x, track.bottom() + (i % 2 ? 5 : 8)));
    }
    // All three labels share one rectangle, aligned left, centre and right; only the end numbers
    // carry the unit.
    const QRectF labels(margin, track.bottom() + 10, track.width(), line);
    p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, withUnit(numberText(low_), unit_));
    p.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, numberText((low_ + high_) / 2.0));
    p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, withUnit(numberText(high_), unit_));
}

// ---------------------------------------------------------------- page

AnalogInputPage::AnalogInputPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "analogpage", editors::analogKey, parent)
    , notify_(this, editing_, QStringLiteral("analognotify_"),
              {{"a", "alarm_a_notification"}, {"b", "alarm_b_notification"}, {"gradient", "gradient_notification"}},
              editors::analogKey,
              [this] {
                  // The notification title is the input's name, or the page's title when the name
                  // is empty.
                  const QString name = QString::fromStdString(state_.name);
                  return !name.isEmpty() ? name : ui("DM_UI_PAGE_ANALOG");
              })
{
    auto& s = state_;
    // The unit is cut to what its field holds and the delay lands within
    // its limits: show what was stored (the gauge too).
    setShowAfterStore(true);
    // Makes a value box from min to kValueLimit with step 0.1, bound to the given member of
    // state_; recording it in inUnit_ lets showUnitAndGauge give it the unit suffix.
    const auto value = [this](const char* field, double editors::AnalogState::*member, const char* name, double min) {
        QDoubleSpinBox* box = form_.doubleSpin(field, [this, member]() -> double& { return state_.*member; },
                                               QString::fromLatin1(name), min, kValueLimit, 0.1, kDecimals);
        inUnit_.push_back(box);
        return box;
    };

    general_ = new QGroupBox;
    auto* g = new QFormLayout(general_);
    g->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto row = [this](QFormLayout* f, const char* field, QWidget* w) { f->addRow(form_.label(field, w), w); };
    QLineEdit* name = form_.line("name", [&s]() -> std::string& { return s.name; }, QStringLiteral("analog_name"));
    connect(name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    row(g, "name", name);
    row(g, "input_type",
        form_.combo("input_type", [&s]() -> int64_t& { return s.inputType; }, QStringLiteral("analog_input_type")));
    QLineEdit* unit = form_.line("unit", [&s]() -> std::string& { return s.unit; }, QStringLiteral("jedn_U"));
    connect(unit, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    row(g, "unit", unit);
    // Hysteresis cannot go below 0, whereas thresholds, gradient and shown values go down to
    // −kValueLimit.
    row(g, "hysteresis", value("hysteresis", &editors::AnalogState::hysteresis, "hist_U", 0.0));
    QSpinBox* delay = form_.spin("delay_ms", [&s]() -> int64_t& { return s.delayMs; }, QStringLiteral("delay_U"));
    // The window's lower limit; a new configuration's 0 is kept until the delay is edited.
    form_.onRetranslate([delay] { delay->setMinimum(static_cast<int>(fields::kAnalogDelayMinMs)); });
    row(g, "delay_ms", delay);
    g->addRow(form_.check("add_value", [&s]() -> bool& { return s.addValue; }, QStringLiteral("opcje_U")));

    alarms_ = new QGroupBox;
    auto* a = new QGridLayout(alarms_);
    auto alarm = [&](int r, const char* mode, int64_t editors::AnalogState::*modeM, const char* threshold,
                     double editors::AnalogState::*thresholdM, const QString& modeName, const char* valName,
                     QPushButton* button) {
        // Each alarm row holds a label, the mode combo (the only stretching column), the threshold
        // and the notification button.
        QComboBox* m = form_.combo(mode, [this, modeM]() -> int64_t& { return state_.*modeM; }, modeName);
        a->addWidget(form_.label(mode, m), r, 0);
        a->addWidget(m, r, 1);
        a->addWidget(value(threshold, thresholdM, valName, -kValueLimit), r, 2);
        a->addWidget(button, r, 3);
    };
    alarm(0, "alarm_a", &editors::AnalogState::alarmA, "threshold_a", &editors::AnalogState::thresholdA,
          QStringLiteral("analog1_type"), "analog1_val", notify_[0]);
    alarm(1, "alarm_b", &editors::AnalogState::alarmB, "threshold_b", &editors::AnalogState::thresholdB,
          QStringLiteral("analog2_type"), "analog2_val", notify_[1]);
    // The gradient row has no mode combo, so column 1 stays empty.
    QDoubleSpinBox* gradient = value("gradient", &editors::AnalogState::gradient, "analoggrad_val", -kValueLimit);
    gradientLabel_ = form_.label("gradient", gradient);
    a->addWidget(gradientLabel_, 2, 0);
    a->addWidget(gradient, 2, 2);
    a->addWidget(notify_[2], 2, 3);
    a->setColumnStretch(1, 1);

    scaling_ = new QGroupBox;
    auto* sc = new QGridLayout(scaling_);
    rawHeader_ = new QLabel;
    valueHeader_ = new QLabel;
    sc->addWidget(rawHeader_, 0, 1);
    sc->addWidget(valueHeader_, 0, 2);
    const auto point = [&](int r, const char* raw, int64_t editors::AnalogState::*rawM, const char* shown,
                           double editors::AnalogState::*shownM, const char* rawName, const char* shownName) {
        // Points are rows 1 and 2 because row 0 holds the column headers, so point r uses label
        // index r−1.
        pointLabels_[static_cast<std::size_t>(r - 1)] = new QLabel;
        sc->addWidget(pointLabels_[static_cast<std::size_t>(r - 1)], r, 0);
        sc->addWidget(form_.spin(raw, [this, rawM]() -> int64_t& { return state_.*rawM; }, QString::fromLatin1(rawName)), r, 1);
        sc->addWidget(value(shown, shownM, shownName, -kValueLimit), r, 2);
    };
    point(1, "raw_a", &editors::AnalogState::rawA, "value_a", &editors::AnalogState::valueA, "xa", "ya");
    point(2, "raw_b", &editors::AnalogState::rawB, "value_b", &editors::AnalogState::valueB, "xb", "yb");
    sc->setColumnStretch(1, 1);
    sc->setColumnStretch(2, 1);

    gaugeBox_ = new QGroupBox;
    auto* gb = new QVBoxLayout(gaugeBox_);
    gauge_ = new AnalogGauge;
    gauge_->setObjectName(QStringLiteral("analog_gauge"));
    liveLabel_ = new QLabel;
    liveLabel_->setObjectName(QStringLiteral("analog_live"));
    liveLabel_->setWordWrap(true);
    gb->addWidget(gauge_);
    gb->addWidget(liveLabel_);

    auto* v = new QVBoxLayout(this);
    v->addWidget(general_);
    v->addWidget(alarms_);
    v->addWidget(scaling_);
    v->addWidget(gaugeBox_);
    v->addStretch(1);

    // A refilled form may carry a different unit or scale, so the suffixes and the gauge are
    // redone.
    form_.onFill([this] { showUnitAndGauge(); });
    retranslate();
}

void AnalogInputPage::retranslateOwn()
{
    general_->setTitle(ui("DM_UI_TH_GENERAL"));
    alarms_->setTitle(ui("DM_UI_HUM_ALARMS"));
    scaling_->setTitle(ui("DM_UI_AI_SCALING"));
    gaugeBox_->setTitle(ui("DM_UI_AI_GAUGE"));
    rawHeader_->setText(ui("DM_UI_AI_RAW"));
    valueHeader_->setText(ui("DM_UI_AI_SHOWN"));
    pointLabels_[0]->setText(ui("DM_UI_AI_POINT_1"));
    pointLabels_[1]->setText(ui("DM_UI_AI_POINT_2"));
    constexpr const char* kButtonTexts[] = {"DM_F_HUM_NOTE_A", "DM_F_HUM_NOTE_B", "DM_F_TEMP_NOTE_GRADIENT"};
    // Button i takes the i-th text, in the same order as the three notification keys given to
    // notify_.
    notify_.retranslate([&](std::size_t i) { return QString::fromStdString(trFallback(kButtonTexts[i], language())); });
    showUnitAndGauge();
}

void AnalogInputPage::showUnitAndGauge()
{
    const QString unit = QString::fromStdString(state_.unit);
    for (QDoubleSpinBox* box : inUnit_)
        box->setSuffix(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    // The gauge's scale comes from the stored state, so it follows edits of the scaling points.
    const editors::GaugeSpan span = editors::analogGaugeSpan(state_);
    gauge_->setScale(span.low, span.high, unit);
    // A live value that is not finite leaves the gauge empty, and the label then says "---"
    // through valueText().
    gauge_->setValue(live_ && std::isfinite(*live_) ? live_ : std::nullopt);
    liveLabel_->setText(live_ ? ui("DM_UI_AI_LIVE").arg(gauge_->valueText()) : ui("DM_UI_AI_NOT_LIVE"));
}

void AnalogInputPage::sessionChanged(bool connected)
{
    // Connecting alone does nothing here; the next status brings a value.
    if (connected)
        return;
    live_.reset();
    showUnitAndGauge();
}

void AnalogInputPage::showStatus(const dm::PanelStatus& status)
{
    // The panel scales the input itself (its alarms compare shown values):
    // the record carries the shown value, as the power table shows it.
    live_ = status.analog;
    showUnitAndGauge();
}

} // namespace dm::app
