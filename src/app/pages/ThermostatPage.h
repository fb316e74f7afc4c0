// The room thermostat "thermostatpage": its settings, the five temperature
// levels and the weekly schedule shown one day at a time. Every change is
// stored at once through ConfigEditing, so changing the day shown has
// nothing left to store.
#pragma once

#include "app/pages/FormPage.h"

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

class ThermostatPage : public FormPage {
    Q_OBJECT
public:
    explicit ThermostatPage(PageContext& ctx, QWidget* parent = nullptr);

    int day() const { return state_.day; }
    QTabWidget* tabs() const { return tabs_; }

private:
    void load(const WorkingRecords& records) override { state_ = editors::showThermostat(records, state_.day); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storeThermostat(state_, records);
    }
    void retranslateOwn() override;
    void fillSchedule();

    editors::ThermostatState state_;

    QGroupBox* active_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QGroupBox* general_ = nullptr;
    QGroupBox* control_ = nullptr;
    QGroupBox* levelsBox_ = nullptr;
    QGroupBox* schedule_ = nullptr;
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
