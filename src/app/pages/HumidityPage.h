// The humidity sensors "humiditypage": one of the two sensors at a time,
// its thresholds, alarms, options and logging, and the notification dialog
// for its alarms (a), (b) and its failure.
#pragma once

#include "app/pages/FormPage.h"
#include "app/widgets/NotificationDialog.h"
#include "app/widgets/RecordChoice.h"

#include "core/config/editors/HomeEditors.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace dm::app {

class HumidityPage : public FormPage {
    Q_OBJECT
public:
    explicit HumidityPage(PageContext& ctx, QWidget* parent = nullptr);

    int sensor() const { return sensor_; }
    void selectSensor(int k);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showHumidity(records, sensor_); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storeHumidity(state_, records, sensor_);
    }
    void retranslateOwn() override;

    int sensor_ = 1;
    RecordChoice sensorChoice_;
    editors::HumidityState state_;

    QGroupBox* general_ = nullptr;
    QGroupBox* alarms_ = nullptr;
    QGroupBox* options_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    NotificationButtons notify_;
};

} // namespace dm::app
