/*
 * Builds the page for one humidity sensor at a time: general fields, two alarm rows (each with a
 * mode, a threshold and a notification button), a failure row and option check boxes, all bound
 * through form_ to state_. The key function and the notification title both read sensor_, so keys
 * always follow the chosen sensor. selectSensor sets sensor_ and retranslates, which sets texts,
 * limits and tooltips for the new keys, then loads that sensor's state and fills the widgets.
 */
#include "app/pages/HumidityPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationDialog.h"

#include <QCheckBox>
#include <QComboBox>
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

namespace dm::app {

HumidityPage::HumidityPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "humiditypage", [this](std::string_view f) { return editors::humidityKey(sensor_, f); }, parent)
    , sensorChoice_(this, QStringLiteral("humsensor_select"), editors::kHumiditySensorCount, [this](int k) { selectSensor(k); })
    , notify_(this, editing_, QStringLiteral("humnotify_"),
              {{"a", "alarm_a_notification"}, {"b", "alarm_b_notification"}, {"failure", "failure_notification"}},
              [this](std::string_view f) { return editors::humidityKey(sensor_, f); },
              [this] {
                  const QString name = QString::fromStdString(state_.name);
                  // Without a stored name the dialog is titled with the sensor label and its
                  // number, for example the label followed by " 2" for sensor 2.
                  return !name.isEmpty() ? name : ui("DM_UI_HUM_SENSOR") + QLatin1Char(' ') + QString::number(sensor_);
              })
{
    // The accessors return references into state_. load assigns state_ in place, so these
    // references stay valid across reloads and sensor changes.
    auto& s = state_;
    // A value past the field's limits lands on them: show what was stored.
    setShowAfterStore(true);

    general_ = new QGroupBox;
    auto* g = new QFormLayout(general_);
    g->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // Each row's label comes from the field table and has the widget as its buddy.
    auto row = [this](QFormLayout* f, const char* field, QWidget* w) { f->addRow(form_.label(field, w), w); };
    QLineEdit* name = form_.line("name", [&s]() -> std::string& { return s.name; }, QStringLiteral("humsensor_name"));
    // Finishing the edit ends the merge, so the next typing into the name becomes its own undo
    // step instead of joining the last one.
    connect(name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    row(g, "name", name);
    row(g, "sensor", form_.combo("sensor", [&s]() -> int64_t& { return s.sensor; }, QStringLiteral("sensorrh_map")));
    row(g, "hysteresis_rh", form_.spin("hysteresis_rh", [&s]() -> int64_t& { return s.hysteresis; }, QStringLiteral("rh_histval")));
    row(g, "log_interval_min", form_.spin("log_interval_min", [&s]() -> int64_t& { return s.intervalMin; }, QStringLiteral("save_interwal")));

    alarms_ = new QGroupBox;
    auto* a = new QGridLayout(alarms_);
    // Builds one alarm row: the mode combo with its label, the threshold spin box and the
    // notification button, in columns 0 to 3. The member pointers let both alarms share this code,
    // one with alarmA/thresholdA and one with alarmB/thresholdB.
    auto alarm = [&](int r, const char* mode, int64_t editors::HumidityState::*modeM, const char* threshold,
                     int64_t editors::HumidityState::*thresholdM, const QString& modeName, const QString& valName,
                     QPushButton* button) {
        // The accessor reads state_.*modeM each time it is called, so it sees the state that load
        // put there last.
        QComboBox* m = form_.combo(mode, [this, modeM]() -> int64_t& { return state_.*modeM; }, modeName);
        QSpinBox* v = form_.spin(threshold, [this, thresholdM]() -> int64_t& { return state_.*thresholdM; }, valName);
        a->addWidget(form_.label(mode, m), r, 0);
        a->addWidget(m, r, 1);
        a->addWidget(v, r, 2);
        a->addWidget(button, r, 3);
    };
    alarm(0, "alarm_a", &editors::HumidityState::alarmA, "threshold_a_rh", &editors::HumidityState::thresholdA,
          QStringLiteral("tha_mode"), QStringLiteral("rh1_val"), notify_[0]);
    alarm(1, "alarm_b", &editors::HumidityState::alarmB, "threshold_b_rh", &editors::HumidityState::thresholdB,
          QStringLiteral("thb_mode"), QStringLiteral("rh2_val"), notify_[1]);
    failureLabel_ = new QLabel;
    // The failure label spans columns 0 to 2, so its notification button lines up with the alarm
    // buttons in column 3.
    a->addWidget(failureLabel_, 2, 0, 1, 3);
    a->addWidget(notify_[2], 2, 3);
    a->setColumnStretch(1, 1);

    options_ = new QGroupBox;
    options_->setObjectName(QStringLiteral("humidity_options"));
    auto* o = new QVBoxLayout(options_);
    o->addWidget(form_.check("add_humidity_to_messages", [&s]() -> bool& { return s.addHumidity; }, QStringLiteral("hum_add_value")));
    o->addWidget(form_.check("log_humidity", [&s]() -> bool& { return s.logHumidity; }, QStringLiteral("hum_log_value")));
    o->addWidget(form_.check("no_event_log", [&s]() -> bool& { return s.noEventLog; }, QStringLiteral("hum_no_events")));

    auto* v = new QVBoxLayout(this);
    v->addLayout(sensorChoice_.row());
    v->addWidget(general_);
    v->addWidget(alarms_);
    v->addWidget(options_);
    v->addStretch(1);

    // After every fill the sensor choice is set to sensor_, which keeps it in step with the record
    // being shown.
    form_.onFill([this] { sensorChoice_.show(sensor_); });
    // Sets texts, limits and items for sensor 1, then loads its state and fills the widgets.
    retranslate();
}

void HumidityPage::retranslateOwn()
{
    sensorChoice_.retranslate(ui("DM_UI_HUM_SENSOR"));
    general_->setTitle(ui("DM_UI_TH_GENERAL"));
    alarms_->setTitle(ui("DM_UI_HUM_ALARMS"));
    options_->setTitle(ui("DM_UI_HUM_OPTIONS"));
    failureLabel_->setText(ui("DM_UI_HUM_FAILURE"));
    notify_.retranslate([](std::size_t) { return ui("DM_UI_NOTIFICATION"); });
}

void HumidityPage::selectSensor(int k)
{
    // An out-of-range k lands on the nearest sensor: 0 gives sensor 1, and kHumiditySensorCount +
    // 1 gives the last.
    sensor_ = std::clamp(k, 1, editors::kHumiditySensorCount);
    // Tooltips name the sensor's keys.
    retranslate();
}

} // namespace dm::app
