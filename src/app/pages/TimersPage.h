// The timer editor "configtimerspage": one tab per timer with its mode
// ("Tryb timera") and the grid of its switching moments. Cells are edited
// with pick lists, spin boxes and a time editor, so nothing typed can fail;
// columns the mode does not use show "--". Every change goes through
// ConfigEditing at once.
#pragma once

#include "app/shell/Page.h"

#include "core/config/editors/TimerEditor.h"

#include <array>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class TimersPage : public Page {
    Q_OBJECT
public:
    explicit TimersPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void storeConfiguration(dm::Configuration&) override {}

    // The grid of timer k (1-4).
    QTableWidget* grid(int k) const { return timers_[static_cast<std::size_t>(k - 1)].grid; }

    enum Column { ColNumber, ColState, ColYear, ColMonth, ColDay, ColTime, ColWeekday, ColAdd, ColRemove, ColCount };

private:
    struct TimerTab {
        QGroupBox* modeBox = nullptr;
        QButtonGroup* modes = nullptr;
        QLabel* unknown = nullptr;
        QTableWidget* grid = nullptr;
        editors::TimerState state;
    };

    // Shows the timers from the records: those whose state changed, or all.
    void refresh(bool all);
    void fillTimer(int k);
    void fillRow(int k, int row);
    // Stores timer k as one undoable step; `field` names what changed
    // ("mode", "moment_count", "moments[3].hour").
    void commit(int k, const std::string& field, bool merge = false);

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    QTabWidget* tabs_ = nullptr;
    std::array<TimerTab, 4> timers_;
};

} // namespace dm::app
