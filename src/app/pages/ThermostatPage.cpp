/*
 * Builds the thermostat page on FormPage and keeps it in step with state_, an
 * editors::ThermostatState loaded and saved through the FormPage hooks. Most settings widgets come
 * from form_ helpers, and each is bound by an accessor that returns a reference into state_. The
 * schedule widgets are wired by hand. The day combo decides which day's four periods state_ holds.
 * Time and level edits write into state_.periods and commit under a key built from that day and
 * period. fillSchedule pushes state_ into these widgets with their signals blocked and runs on
 * every form fill. retranslateOwn rebuilds the tab texts, the day names and the level lists from
 * the field definitions.
 */
#include "app/pages/ThermostatPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"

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
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dm::app {

namespace {

// Gives every field of this page its record prefix, e.g. "name" → "thermostat.name".
std::string key(std::string_view field) { return "thermostat." + std::string(field); }
// Builds the key of one schedule field, "thermostat.<day>.<period>.<field>". day and p index
// kThermostatDays and kThermostatPeriods without a check, so both must be inside those arrays.
std::string periodKey(int day, std::size_t p, const char* field)
{
    return key(std::string(editors::kThermostatDays[static_cast<std::size_t>(day)]) + "." +
               std::string(editors::kThermostatPeriods[p]) + "." + field);
}

} // namespace

ThermostatPage::ThermostatPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "thermostatpage", key, parent)
{
    // The accessor lambdas capture s by reference and return references into state_. load()
    // assigns a new value to the same member, so the references stay good for the page's whole
    // life.
    auto& s = state_;

    // The tabs are placed inside this group further down, so it holds the whole page.
    active_ = form_.checkGroup("active", [&s]() -> bool& { return s.active; }, QStringLiteral("termostatgroup"));

    general_ = form_.uiGroup("DM_UI_TH_GENERAL");
    auto* g = new QFormLayout(general_);
    g->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Each row's label comes from form_.label for the same field, with the widget as its buddy.
    auto row = [this, g](const char* field, QWidget* w) { g->addRow(form_.label(field, w), w); };
    QLineEdit* name = form_.line("name", [&s]() -> std::string& { return s.name; }, QStringLiteral("termo_name"));
    // Closing the merge when the user leaves the field keeps a later edit of the name apart from
    // this one.
    connect(name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    row("name", name);
    row("inside_sensor", form_.combo("inside_sensor", [&s]() -> int64_t& { return s.insideSensor; }, QStringLiteral("termo_inside")));
    row("outside_sensor", form_.combo("outside_sensor", [&s]() -> int64_t& { return s.outsideSensor; }, QStringLiteral("termo_outside")));
    row("relay", form_.combo("relay", [&s]() -> int64_t& { return s.relay; }, QStringLiteral("termo_outid")));
    row("lin_channel", form_.combo("lin_channel", [&s]() -> int64_t& { return s.linChannel; }, QStringLiteral("linThermoControlCombo")));
    g->addRow(form_.check("show_daily_min_max", [&s]() -> bool& { return s.showMinMax; }, QStringLiteral("show_minmax")));

    control_ = form_.uiGroup("DM_UI_TH_CONTROL");
    auto* c = new QVBoxLayout(control_);
    c->addWidget(form_.check("ip_www_control", [&s]() -> bool& { return s.ipControl; }, QStringLiteral("termo_a5")));
    c->addWidget(form_.check("sms_control", [&s]() -> bool& { return s.smsControl; }, QStringLiteral("termo_a6")));
    c->addWidget(form_.check("full_arming_sets_level", [&s]() -> bool& { return s.fullArmingSetsLevel; },
                             QStringLiteral("termo_arm_force_away")));
    c->addWidget(form_.check("full_disarming_sets_level", [&s]() -> bool& { return s.fullDisarmingSetsLevel; },
                             QStringLiteral("termo_disarm")));
    c->addWidget(form_.check("night_arming_sets_level", [&s]() -> bool& { return s.nightArmingSetsLevel; },
                             QStringLiteral("termo_night")));
    c->addWidget(form_.check("motion_blocks_change", [&s]() -> bool& { return s.motionBlocksChange; },
                             QStringLiteral("termo_lock_night")));
    c->addWidget(form_.check("open_window_detection", [&s]() -> bool& { return s.windowDetection; },
                             QStringLiteral("termo_detect_window")));
    c->addWidget(form_.check("schedule_priority", [&s]() -> bool& { return s.schedulePriority; },
                             QStringLiteral("scheduler_priority")));
    c->addStretch(1);

    // The levels box gets one row per entry of kThermostatLevels, each bound to the matching index
    // of s.levels.
    levelsBox_ = form_.uiGroup("DM_UI_TH_LEVELS");
    auto* l = new QGridLayout(levelsBox_);
    for (std::size_t i = 0; i < editors::kThermostatLevels.size(); ++i) {
        // Object names run from "termo_t1" upward. The range and step come from the field rules,
        // and one decimal is shown.
        QDoubleSpinBox* box = form_.doubleSpin(
            editors::kThermostatLevels[i], [&s, i]() -> double& { return s.levels[i]; },
            QStringLiteral("termo_t%1").arg(i + 1), fields::kThermostatLevelMin, fields::kThermostatLevelMax,
            fields::kThermostatLevelStep, 1);
        l->addWidget(form_.label(editors::kThermostatLevels[i], box), static_cast<int>(i), 0);
        l->addWidget(box, static_cast<int>(i), 1);
        // Stored first (the binding's own connection), then shown: the level
        // lands on the half degree.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            // refresh() runs only outside a fill, so values pushed in by the form do not start
            // another refresh.
            if (!filling())
                refresh();
        });
    }
    l->setColumnStretch(1, 1);

    schedule_ = form_.uiGroup("DM_UI_TH_SCHEDULE");
    auto* sg = new QGridLayout(schedule_);
    dayLabel_ = new QLabel;
    dayCombo_ = new QComboBox;
    dayCombo_->setObjectName(QStringLiteral("combo_day"));
    dayLabel_->setBuddy(dayCombo_);
    // activated fires only on a user's choice, not on setCurrentIndex. showThermostatDay loads
    // that day's periods from the records into state_; nothing has to be stored first, because
    // every period edit was committed as it was made.
    connect(dayCombo_, &QComboBox::activated, this, [this](int day) {
        editors::showThermostatDay(state_, editing_.records(), day);
        fillSchedule();
    });
    sg->addWidget(dayLabel_, 0, 0);
    sg->addWidget(dayCombo_, 0, 1, 1, 2);
    timeHeader_ = new QLabel;
    levelHeader_ = new QLabel;
    sg->addWidget(timeHeader_, 1, 1);
    sg->addWidget(levelHeader_, 1, 2);
    // Supplies the object names of the four rows, so it needs as many entries as times_ has.
    static const char* const kNames[] = {"wakeup", "away", "return", "night"};
    for (std::size_t p = 0; p < times_.size(); ++p) {
        periodLabels_[p] = new QLabel;
        auto* time = new QTimeEdit;
        time->setObjectName(QStringLiteral("termo_%1_time").arg(QLatin1String(kNames[p])));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        // Without keyboard tracking, timeChanged waits for the edit to finish instead of firing on
        // each typed digit.
        time->setKeyboardTracking(false);
        times_[p] = time;
        auto* level = new QComboBox;
        level->setObjectName(QStringLiteral("termo_%1_list").arg(QLatin1String(kNames[p])));
        periodLevels_[p] = level;
        // Row 0 holds the day chooser and row 1 the column headers, so the periods take rows 2-5
        // and the copy button sits on row 6.
        const int r = static_cast<int>(p) + 2;
        sg->addWidget(periodLabels_[p], r, 0);
        sg->addWidget(time, r, 1);
        sg->addWidget(level, r, 2);
        // The whole time is committed under the period's "hour" key. typingMergeKey(k) lets
        // repeated changes of the same time join one step.
        connect(time, &QTimeEdit::timeChanged, this, [this, p](QTime t) {
            state_.periods[p].hour = t.hour();
            state_.periods[p].minute = t.minute();
            const std::string k = periodKey(state_.day, p, "hour");
            commit(k, typingMergeKey(k));
        });
        connect(level, &QComboBox::activated, this, [this, p, level](int i) {
            // The stored level is the item's data (the raw value), not its index. The empty merge
            // key makes each choice its own step.
            state_.periods[p].level = level->itemData(i).toLongLong();
            commit(periodKey(state_.day, p, "level"), QString());
        });
    }
    copy_ = new QPushButton;
    copy_->setObjectName(QStringLiteral("copytoalldays"));
    // The button's own text labels the step. copyDayToOtherDays writes the shown day's periods
    // from state_ into the other days.
    connect(copy_, &QPushButton::clicked, this,
            [this] { store(copy_->text(), [this](WorkingRecords& r) { return editors::copyDayToOtherDays(state_, r); }); });
    sg->addWidget(copy_, 6, 0, 1, 3);
    sg->setColumnStretch(2, 1);

    // Two tabs keep the page within a small window: the settings, and the
    // levels beside the schedule that picks them.
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("thermotabs"));
    auto* settings = new QWidget;
    auto* sv = new QVBoxLayout(settings);
    sv->addWidget(general_);
    sv->addWidget(control_);
    sv->addStretch(1);
    auto* week = new QWidget;
    auto* wv = new QHBoxLayout(week);
    wv->addWidget(levelsBox_, 0, Qt::AlignTop);
    wv->addWidget(schedule_, 1, Qt::AlignTop);
    tabs_->addTab(settings, QString());
    tabs_->addTab(week, QString());
    // The two tabs sit inside the active group, and the page's outer layout holds only that group,
    // with a stretch below it.
    auto* inside = new QVBoxLayout(active_);
    inside->addWidget(tabs_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(active_);
    outer->addStretch(1);

    // The form does not bind the schedule widgets, so this hook refreshes them after each fill
    // from state_.
    form_.onFill([this] { fillSchedule(); });
    retranslate();
}

void ThermostatPage::retranslateOwn()
{
    const Lang lang = language();
    tabs_->setTabText(0, ui("DM_UI_TH_GENERAL"));
    tabs_->setTabText(1, ui("DM_UI_TH_SCHEDULE"));
    {
        // The blocker keeps clearing and refilling the combo from emitting its signals.
        const QSignalBlocker b(dayCombo_);
        dayCombo_->clear();
        // The days as the record orders them, Sunday first.
        for (std::size_t d = 0; d < editors::kThermostatDays.size(); ++d) {
            // A period field's label path ends with [..., day, period], so the second-to-last key
            // names the day. Period 0 of each day is enough to find it.
            const fields::FieldRef f = fieldAt(periodKey(static_cast<int>(d), 0, "hour"));
            dayCombo_->addItem(QString::fromStdString(trFallback(f.pathLabelKeys[f.pathLabelKeys.size() - 2], lang)));
        }
    }
    dayLabel_->setText(ui("DM_UI_TH_DAY"));
    timeHeader_->setText(ui("DM_UI_TH_TIME"));
    // The level header takes its label from day 0, period 0 and serves for every row.
    levelHeader_->setText(fieldLabelText(*fieldAt(periodKey(0, 0, "level")).def, lang));
    for (std::size_t p = 0; p < times_.size(); ++p) {
        const fields::FieldRef hour = fieldAt(periodKey(0, p, "hour"));
        periodLabels_[p]->setText(QString::fromStdString(trFallback(hour.pathLabelKeys.back(), lang)));
        times_[p]->setToolTip(fieldToolTip(hour, lang));
        // Each level combo gets its items from the level field's definition. fillSchedule later
        // selects the item by the stored value.
        setupComboBox(periodLevels_[p], fieldAt(periodKey(0, p, "level")), lang);
    }
    copy_->setText(ui("DM_UI_TH_COPY"));
}

void ThermostatPage::fillSchedule()
{
    {
        const QSignalBlocker b(dayCombo_);
        // The combo shows state_.day, the day whose periods state_ holds now.
        dayCombo_->setCurrentIndex(state_.day);
    }
    for (std::size_t p = 0; p < times_.size(); ++p) {
        const editors::ThermostatPeriod& x = state_.periods[p];
        {
            // A loaded time no clock has shows as the nearest one.
            const QSignalBlocker b(times_[p]);
            // The clamp only changes what is shown, e.g. 25:70 shows as 23:59. The signals are
            // blocked, so state_ keeps 25 and 70 until the time is edited.
            times_[p]->setTime(QTime(static_cast<int>(std::clamp<int64_t>(x.hour, 0, 23)),
                                     static_cast<int>(std::clamp<int64_t>(x.minute, 0, 59))));
        }
        const QSignalBlocker b(periodLevels_[p]);
        // comboIndexOf finds the item whose data equals the stored level.
        periodLevels_[p]->setCurrentIndex(comboIndexOf(periodLevels_[p], x.level));
    }
}

} // namespace dm::app
