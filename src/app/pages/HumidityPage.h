// The humidity sensors "humiditypage": one of the two sensors at a time,
// its thresholds, alarms, options and logging, and the notification dialog
// for its alarms (a), (b) and its failure.
#pragma once

#include "app/pages/FormBinding.h"
#include "app/shell/Page.h"

#include "core/config/editors/HomeEditors.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class HumidityPage : public Page {
    Q_OBJECT
public:
    explicit HumidityPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    int sensor() const { return sensor_; }
    void selectSensor(int k);

private:
    void showState();
    void commit(const std::string& key, const QString& merge);
    void openNotification(std::size_t which);

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    int sensor_ = 1;
    editors::HumidityState state_;
    FormBinding form_;

    QLabel* sensorLabel_ = nullptr;
    QComboBox* sensorCombo_ = nullptr;
    QGroupBox* general_ = nullptr;
    QGroupBox* alarms_ = nullptr;
    QGroupBox* options_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    std::array<QPushButton*, 3> notify_{};
};

} // namespace dm::app
