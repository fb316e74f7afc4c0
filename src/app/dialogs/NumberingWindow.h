// The numbering window of the expansion modules' inputs ("Tinp_window") or
// outputs ("Tout_window"): one row per present module numbering that kind,
// in the order of their first numbers. The installer moves a module up or
// down, or numbers them all afresh from input/output 9 in slot order; Save
// stores the first numbers (and, for outputs, the counts) into the module
// table as one undoable step. Rows that share numbers or run past the
// panel's inputs/outputs are marked after every change.
#pragma once

#include "core/config/Modules.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace dm::app {

class ConfigEditing;

class NumberingWindow : public QDialog {
    Q_OBJECT
public:
    NumberingWindow(ConfigEditing& editing, RangeKind kind, QWidget* parent = nullptr);

    RangeKind kind() const { return kind_; }
    // A line above the grid saying why the window opened; empty: none.
    void setReason(const QString& text);
    void retranslate();

    const std::vector<modules::NumberingRow>& rows() const { return rows_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QPushButton* renumberButton() const { return renumber_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    void moveUp();
    void moveDown();
    void renumber();
    // Save stored a change.
    bool saved() const { return saved_; }
    void accept() override;

private:
    void fillGrid(int select);
    int selectedRow() const;

    ConfigEditing& editing_;
    RangeKind kind_;
    std::vector<modules::NumberingRow> rows_;
    bool saved_ = false;

    QLabel* reason_;
    QTableWidget* grid_;
    QLabel* notice_;
    QLabel* overlapSwatch_;
    QLabel* overlapLegend_;
    QLabel* pastEndSwatch_;
    QLabel* pastEndLegend_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* renumber_;
    QPushButton* save_;
    QPushButton* cancel_;
};

// Opens the numbering window of `kind` modally (at `at` when given, in
// global coordinates); true when Save stored a change or the numbering was
// already as saved.
bool editModuleNumbering(ConfigEditing& editing, RangeKind kind, QWidget* parent, const QString& reason = {},
                         const QPoint* at = nullptr);

} // namespace dm::app
