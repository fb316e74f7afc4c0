// The logic creator "logiccreatorpage": the rules (`logiclist`) with the
// conditions (`Stringwarunek`), then-actions (`StringFunkcja`) and
// else-actions (`logicelse`) of the selected rule, the start values
// (`initgrid`) and the time relays (`ltimersgrid`). Cells are picked from
// the creator's lists (arguments may be typed); every change of a cell, a
// row or a rule is one undoable step on LOGBIN. The selected rule is the
// page's own: choosing another one is no edit.
#pragma once

#include "app/shell/Page.h"

#include "core/logic/Creator.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QGroupBox;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace dm::app {

class ConfigEditing;

class LogicCreatorPage : public Page {
    Q_OBJECT
public:
    explicit LogicCreatorPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    QTableWidget* rulesGrid() const { return rules_; }
    QTableWidget* grid(logic::Grid g) const { return grids_[static_cast<std::size_t>(g)]; }
    int currentRule() const { return rule_; }
    void selectRule(int rule);

    // The text of a pick-list item as the list shows it: an input or an
    // output with its name from the configuration ("I3 — Drzwi").
    QString itemText(const std::string& item) const;
    // The editor's list for a cell (column 0-based, without the row number),
    // and whether a text may be typed.
    const std::vector<std::string>* cellList(logic::Grid g, int column, bool& editable) const;

private:
    void refresh();
    void fillGrid(logic::Grid g);
    void fillRules();
    void placeButtons(QTableWidget* grid, int row, int rows, int max, const std::function<void(int, bool)>& act);
    void cellEdited(logic::Grid g, int row, int column, const QString& text);
    void commentEdited(int rule, const QString& text);
    void changeRows(logic::Grid g, int row, bool add);
    void changeRules(int rule, bool add);
    void report(std::string_view key);
    QTableWidget* makeGrid(const char* name, int columns);

    ConfigEditing& editing_;
    QTabWidget* tabs_ = nullptr;
    QLabel* ruleLabel_ = nullptr;
    QGroupBox* rulesBox_ = nullptr;
    QGroupBox* conditionsBox_ = nullptr;
    QGroupBox* thenBox_ = nullptr;
    QGroupBox* elseBox_ = nullptr;
    QTableWidget* rules_ = nullptr;
    std::array<QTableWidget*, 5> grids_{};
    int rule_ = 0;
    bool filling_ = false;
    logic::CreatorView view_;
};

} // namespace dm::app
