// The one-wire temperature sensors "temperaturepage": one of the two sensors
// at a time, its thresholds, alarms, gradient, hysteresis, correction,
// logging and options, and the notification dialog for its alarms (a),
// (b), its gradient and its failure.
#pragma once

#include "app/pages/FormPage.h"
#include "app/widgets/NotificationDialog.h"
#include "app/widgets/RecordChoice.h"

#include "core/config/editors/SensorEditors.h"

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace dm::app {

class TemperaturePage : public FormPage {
    Q_OBJECT
public:
    explicit TemperaturePage(PageContext& ctx, QWidget* parent = nullptr);

    int sensor() const { return sensor_; }
    void selectSensor(int k);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showTemperature(records, sensor_); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storeTemperature(state_, records, sensor_);
    }
    void retranslateOwn() override;

    int sensor_ = 1;
    RecordChoice sensorChoice_;
    editors::TemperatureState state_;

    QGroupBox* general_ = nullptr;
    QGroupBox* alarms_ = nullptr;
    QGroupBox* options_ = nullptr;
    QLabel* correctionLabel_ = nullptr;
    QDoubleSpinBox* correction_ = nullptr;
    QLabel* gradientLabel_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    NotificationButtons notify_;
};

} // namespace dm::app
