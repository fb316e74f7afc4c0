/*
 * Builds the temperature sensor form for one sensor at a time: a sensor chooser row above a
 * general box, an alarms grid with four notification buttons and an options box. Every field key
 * is made through temperatureKey with the current sensor_, both in the FormPage key function and
 * in the notification buttons, so changing sensor_ retargets each binding without rebuilding
 * widgets. Most widgets are bound through form_, which fills them from state_. The correction box
 * is bound by hand because the record holds half degrees while the box shows degrees.
 */
#include "app/pages/TemperaturePage.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationDialog.h"

#include "core/config/FieldRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dm::app {

// sensor_ is read each time a key function runs, so keys follow the sensor chosen later; sensor_
// is declared before the members built here, so it already holds 1.
TemperaturePage::TemperaturePage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "temperaturepage", [this](std::string_view f) { return editors::temperatureKey(sensor_, f); }, parent)
    , sensorChoice_(this, QStringLiteral("tempsensor_select"), editors::kTemperatureSensorCount, [this](int k) { selectSensor(k); })
    , notify_(this, editing_, QStringLiteral("tempnotify_"),
              {{"a", "alarm_a_notification"},
               {"b", "alarm_b_notification"},
               {"gradient", "gradient_notification"},
               {"failure", "failure_notification"}},
              [this](std::string_view f) { return editors::temperatureKey(sensor_, f); },
              [this] {
                  // The dialog title is the sensor's stored name or, when that is empty, the
                  // translated sensor word and the number, e.g. "<text> 2" for an unnamed second
                  // sensor.
                  const QString name = QString::fromStdString(state_.name);
                  return !name.isEmpty() ? name : ui("DM_UI_TEMP_SENSOR") + QLatin1Char(' ') + QString::number(sensor_);
              })
{
    // The bindings below capture this reference to state_; they stay valid because load assigns
    // into state_ instead of replacing the member.
    auto& s = state_;
    // A typed value lands on the window's steps and limits: show what was stored.
    setShowAfterStore(true);

    general_ = new QGroupBox;
    auto* g = new QFormLayout(general_);
    g->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto row = [this](QFormLayout* f, const char* field, QWidget* w) { f->addRow(form_.label(field, w), w); };
    QLineEdit* name = form_.line("name", [&s]() -> std::string& { return s.name; }, QStringLiteral("temp_name"));
    connect(name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    row(g, "name", name);
    row(g, "sensor", form_.combo("sensor", [&s]() -> int64_t& { return s.sensor; }, QStringLiteral("sensor_radio")));
    const fields::FloatLimits hyst = fields::kTemperatureHysteresisLimits;
    row(g, "hysteresis_c",
        form_.doubleSpin("hysteresis_c", [&s]() -> double& { return s.hysteresis; }, QStringLiteral("hister_val"),
                         hyst.min, hyst.max, hyst.step, 1));

    // Kept in half degrees in the record, typed in degrees: not the field's own limits.
    correction_ = new QDoubleSpinBox;
    correction_->setObjectName(QStringLiteral("t_offset"));
    // With keyboard tracking off, valueChanged fires when typing ends (Enter or focus loss), not
    // on each keystroke, so each typed value is committed once.
    correction_->setKeyboardTracking(false);
    correction_->setDecimals(1);
    correction_->setRange(-fields::kTemperatureCorrectionMaxC, fields::kTemperatureCorrectionMaxC);
    // Half-degree steps match the record's unit.
    correction_->setSingleStep(0.5);
    correctionLabel_ = new QLabel;
    correctionLabel_->setBuddy(correction_);
    connect(correction_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // The fill hook calls setValue too; without this guard, loading would commit the shown
        // value back.
        if (filling())
            return;
        state_.correctionC = v;
        // The key is rebuilt on each change, so it names the sensor selected at that moment.
        const std::string key = editors::temperatureKey(sensor_, "correction_half_c");
        commit(key, typingMergeKey(key));
    });
    form_.onFill([this] {
        const double c = state_.correctionC;
        // A stored value outside the box's range shows as the nearest limit and a non-finite one
        // as 0. state_ keeps the stored value, because the guarded handler does not store during
        // filling.
        correction_->setValue(std::isfinite(c) ? std::clamp(c, correction_->minimum(), correction_->maximum()) : 0.0);
    });
    g->addRow(correctionLabel_, correction_);
    row(g, "log_interval_min",
        form_.spin("log_interval_min", [&s]() -> int64_t& { return s.intervalMin; }, QStringLiteral("temp_interval")));

    alarms_ = new QGroupBox;
    auto* a = new QGridLayout(alarms_);
    const fields::FloatLimits th = fields::kTemperatureThresholdLimits;
    // One lambda serves both alarms through pointers to members: label in column 0, mode combo in
    // 1, threshold in 2 and the notification button in 3.
    auto alarm = [&](int r, const char* mode, int64_t editors::TemperatureState::*modeM, const char* threshold,
                     double editors::TemperatureState::*thresholdM, const QString& modeName, const QString& valName,
                     QPushButton* button) {
        QComboBox* m = form_.combo(mode, [this, modeM]() -> int64_t& { return state_.*modeM; }, modeName);
        QDoubleSpinBox* v = form_.doubleSpin(threshold, [this, thresholdM]() -> double& { return state_.*thresholdM; },
                                             valName, th.min, th.max, th.step, 1);
        a->addWidget(form_.label(mode, m), r, 0);
        a->addWidget(m, r, 1);
        a->addWidget(v, r, 2);
        a->addWidget(button, r, 3);
    };
    // notify_[0] to notify_[3] follow the order of the pairs given to notify_: a, b, gradient,
    // failure.
    alarm(0, "alarm_a", &editors::TemperatureState::alarmA, "threshold_a_c", &editors::TemperatureState::thresholdA,
          QStringLiteral("temp1_type"), QStringLiteral("temp1_val"), notify_[0]);
    alarm(1, "alarm_b", &editors::TemperatureState::alarmB, "threshold_b_c", &editors::TemperatureState::thresholdB,
          QStringLiteral("temp2_type"), QStringLiteral("temp2_val"), notify_[1]);
    const fields::FloatLimits gr = fields::kTemperatureGradientLimits;
    // The gradient uses the range of its limits but a fixed 0.1 step. It has no mode combo, so
    // column 1 of its row stays empty.
    QDoubleSpinBox* gradient = form_.doubleSpin("gradient", [&s]() -> double& { return s.gradient; },
                                                QStringLiteral("grad_val"), gr.min, gr.max, 0.1, 1);
    gradientLabel_ = form_.label("gradient", gradient);
    a->addWidget(gradientLabel_, 2, 0);
    a->addWidget(gradient, 2, 2);
    a->addWidget(notify_[2], 2, 3);
    failureLabel_ = new QLabel;
    // The failure row has only a text and its button, with the text spanning columns 0 to 2.
    a->addWidget(failureLabel_, 3, 0, 1, 3);
    a->addWidget(notify_[3], 3, 3);
    // Only the mode column takes spare width.
    a->setColumnStretch(1, 1);

    options_ = new QGroupBox;
    options_->setObjectName(QStringLiteral("temp_options"));
    auto* o = new QVBoxLayout(options_);
    o->addWidget(form_.check("add_temperature", [&s]() -> bool& { return s.addTemperature; }, QStringLiteral("temp_options_0")));
    o->addWidget(form_.check("log_temperature", [&s]() -> bool& { return s.logTemperature; }, QStringLiteral("temp_options_1")));
    o->addWidget(form_.check("no_event_log", [&s]() -> bool& { return s.noEventLog; }, QStringLiteral("temp_options_2")));

    auto* v = new QVBoxLayout(this);
    v->addLayout(sensorChoice_.row());
    v->addWidget(general_);
    v->addWidget(alarms_);
    v->addWidget(options_);
    v->addStretch(1);

    // Registered after the correction hook, so every fill also moves the chooser to sensor_.
    form_.onFill([this] { sensorChoice_.show(sensor_); });
    // Sets texts and tooltips once every widget exists.
    retranslate();
}

void TemperaturePage::retranslateOwn()
{
    sensorChoice_.retranslate(ui("DM_UI_TEMP_SENSOR"));
    general_->setTitle(ui("DM_UI_TH_GENERAL"));
    alarms_->setTitle(ui("DM_UI_HUM_ALARMS"));
    options_->setTitle(ui("DM_UI_HUM_OPTIONS"));
    failureLabel_->setText(ui("DM_UI_HUM_FAILURE"));
    correctionLabel_->setText(ui("DM_UI_TEMP_CORRECTION"));
    // The tooltip is built from the current sensor's field, which is why selectSensor
    // retranslates.
    const fields::FieldRef correction = fieldAt(editors::temperatureKey(sensor_, "correction_half_c"));
    correction_->setSuffix(QStringLiteral(" ") + ui("DM_U_CELSIUS"));
    correction_->setToolTip(fieldToolTip(correction, language()));
    // All four notification buttons get the same text, whatever their index.
    notify_.retranslate([](std::size_t) { return ui("DM_UI_NOTIFICATION"); });
}

void TemperaturePage::selectSensor(int k)
{
    // Out-of-range choices are clamped: 0 becomes 1, and any k above kTemperatureSensorCount
    // becomes that count. This method only stores the number and retranslates; it does not load
    // state_ itself.
    sensor_ = std::clamp(k, 1, editors::kTemperatureSensorCount);
    // Tooltips name the sensor's keys.
    retranslate();
}

} // namespace dm::app
