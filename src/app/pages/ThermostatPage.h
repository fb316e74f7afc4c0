// The room thermostat "thermostatpage": its settings, the five temperature
// levels and the weekly schedule shown one day at a time. Every change is
// stored at once through ConfigEditing, so changing the day shown has
// nothing left to store.
#pragma once

#include "app/pages/FormBinding.h"
#include "app/shell/Page.h"

#include "core/config/editors/HomeEditors.h"

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class ThermostatPage : public Page {
    Q_OBJECT
public:
    explicit ThermostatPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    int day() const { return state_.day; }
    QTabWidget* tabs() const { return tabs_; }

private:
    void showState();
    void fillSchedule();
    void commit(const std::string& key, const QString& merge);
    void report(const std::vector<fields::Problem>& problems);

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    editors::ThermostatState state_;
    FormBinding form_;

    QGroupBox* active_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QGroupBox* general_ = nullptr;
    QGroupBox* control_ = nullptr;
    QGroupBox* levelsBox_ = nullptr;
    QGroupBox* schedule_ = nullptr;
    std::array<QLabel*, 5> levelLabels_{};
    std::array<QDoubleSpinBox*, 5> levels_{};
    QLabel* dayLabel_ = nullptr;
    QComboBox* dayCombo_ = nullptr;
    QLabel* timeHeader_ = nullptr;
    QLabel* levelHeader_ = nullptr;
    std::array<QLabel*, 4> periodLabels_{};
    std::array<QTimeEdit*, 4> times_{};
    std::array<QComboBox*, 4> periodLevels_{};
    QPushButton* copy_ = nullptr;
};

} // namespace dm::app
