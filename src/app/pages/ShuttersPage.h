// The roller shutters "shutterspage": the grid of the 16 shutters with
// their module and the output driving a KRLT-S, the shutter groups one at a
// time, and the two options of all shutters.
#pragma once

#include "app/pages/FormPage.h"

#include "core/config/editors/HomeEditors.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace dm::app {

class ShuttersPage : public FormPage {
    Q_OBJECT
public:
    explicit ShuttersPage(PageContext& ctx, QWidget* parent = nullptr);

    void showConfiguration(const dm::Configuration& config) override;

    enum Column { ColNumber, ColName, ColModule, ColOutput, ColCount };
    QTableWidget* grid() const { return grid_; }
    QTabWidget* tabs() const { return tabs_; }
    int group() const { return state_.group; }
    void selectGroup(int g);

private:
    QWidget* buildShutters();
    QWidget* buildGroups();
    void load(const WorkingRecords& records) override { state_ = editors::showShutters(records, state_.group); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storeShutters(state_, records, marksShown_);
    }
    void retranslateOwn() override;
    bool commit(const std::string& key, const QString& mergeKey) override;
    void fillRows();

    editors::ShuttersState state_;
    // The outputs marked "shutter module" when the page was last shown: its
    // edits mark the rows' outputs on top of these, so an id passed on the
    // way (stepping from 1 to 5) leaves no mark behind.
    uint32_t marksShown_ = 0;
    // form_ binds the fields of the group shown, options_ the options of all shutters.
    FormBinding options_;

    QTabWidget* tabs_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::array<QLineEdit*, editors::kShutterCount> names_{};
    std::array<QComboBox*, editors::kShutterCount> modules_{};
    std::array<QSpinBox*, editors::kShutterCount> outputs_{};
    QGroupBox* optionsBox_ = nullptr;

    QLabel* groupLabel_ = nullptr;
    QComboBox* groupCombo_ = nullptr;
    QGroupBox* membersBox_ = nullptr;
    QGroupBox* raiseBox_ = nullptr;
    QGroupBox* lowerBox_ = nullptr;
    QGroupBox* raiseEventsBox_ = nullptr;
    QGroupBox* lowerEventsBox_ = nullptr;
    QGroupBox* raiseKeyfob_ = nullptr;
    QGroupBox* lowerKeyfob_ = nullptr;
};

} // namespace dm::app
