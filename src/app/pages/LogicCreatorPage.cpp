/*
 * Edits the logic program held in Sec::LOGBIN. A rule list chooses rule_, whose conditions, then
 * and else rows fill three grids, while the start and relay grids sit on tabs of their own.
 * refresh() asks logic::showCreator() for a view of the records and fills every table with
 * filling_ set, so the itemChanged signals it causes are ignored. Each user edit arrives as an
 * itemChanged signal and is deferred by a zero timer. It then goes through editing_.apply() as one
 * undo step labelled by its field, and refresh() redraws from the records. The plus and minus
 * buttons in each table's last two columns add or remove rows and rules the same way.
 */
#include "app/pages/LogicCreatorPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/Fields.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <algorithm>

namespace dm::app {

using logic::Grid;

namespace {

// Parallel arrays: entry i gives a grid and its object name, and grids_ is indexed by the Grid
// value.
constexpr Grid kGrids[] = {Grid::Conditions, Grid::Then, Grid::Else, Grid::Start, Grid::Relays};
const char* const kGridNames[] = {"Stringwarunek", "StringFunkcja", "logicelse", "initgrid", "ltimersgrid"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The field a cell is kept in, for the undo step's label.
std::string cellKey(Grid g, int rule, int row, int column)
{
    // Field names in data-column order, where column 0 is the first column after the row number;
    // conditions have four columns, matching cellList().
    static const char* const action[] = {"result", "function", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};
    static const char* const condition[] = {"a1", "function", "a2", "link"};
    static const char* const relay[] = {"type", "trigger", "reset", "output", "time_s"};
    // Rules and rows are one-based in keys.
    const std::string ruleKey = fields::itemKey("logbin.rules", rule + 1);
    switch (g) {
    case Grid::Conditions:
        // Built by joining strings, for example rule 0, row 1, column 3 gives the rule key
        // followed by "condition_2_link".
        return ruleKey + "condition_" + std::to_string(row + 1) + "_" + condition[column];
    case Grid::Then: return ruleKey + fields::itemKey("then", row + 1, action[column]);
    case Grid::Else: return ruleKey + fields::itemKey("else", row + 1, action[column]);
    case Grid::Start: return fields::itemKey("logbin.start", row + 1, action[column]);
    case Grid::Relays: break;
    }
    // The relay grid leaves the switch and ends here.
    return fields::itemKey("logbin.relays", row + 1, relay[column]);
}

// The field holding a grid's row count.
std::string rowsKey(Grid g, int rule)
{
    switch (g) {
    case Grid::Conditions: return fields::itemKey("logbin.rules", rule + 1, "condition_rows");
    case Grid::Then: return fields::itemKey("logbin.rules", rule + 1, "then_rows");
    case Grid::Else: return fields::itemKey("logbin.rules", rule + 1, "else_rows");
    case Grid::Start: return "logbin.start_rows";
    case Grid::Relays: break;
    }
    return "logbin.relay_rows";
}

// The undo step is labelled with the field's label in the active language, not with its key.
QString fieldText(const std::string& key) { return qs(fields::fieldLabel(fieldAt(key), language())); }

// Cell editors: pick lists (editable where a number or a text may be
// typed), a line for comments and relay times. A pick commits at once.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(LogicCreatorPage* page, std::optional<Grid> grid, QObject* parent)
        : QStyledItemDelegate(parent), page_(page), grid_(grid)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        bool editable = false;
        // The column is one less because column 0 holds the row number; the rule list, without a
        // grid, always gets a line edit.
        const auto* list = grid_ ? page_->cellList(*grid_, index.column() - 1, editable) : nullptr;
        if (!list) {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("logicedit"));
            // Only a comment is limited in length and code page; a relay time line takes any text.
            if (!grid_) { // a rule's comment
                edit->setMaxLength(logic::kCommentLength);
                edit->setValidator(makeCodePageValidator(false, edit));
            }
            return edit;
        }
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("logiccombo"));
        // Editable where a number or text may be typed; NoInsert keeps typed text out of the item
        // list.
        combo->setEditable(editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(20);
        for (const std::string& item : *list)
            combo->addItem(page_->itemText(item), qs(item));
        if (editable) {
            combo->lineEdit()->setMaxLength(logic::kTextLength);
            combo->lineEdit()->setValidator(makeCodePageValidator(false, combo->lineEdit()));
        }
        // createEditor() is const, but the signals must be emitted from a non-const delegate.
        auto* self = const_cast<CellDelegate*>(this);
        // A pick commits and closes at once, rather than waiting for the editor to lose focus.
        QObject::connect(combo, &QComboBox::activated, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Cells hold item codes, which match the combo's data; the shown text may carry a name.
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int i = combo->findData(text);
            if (i >= 0)
                combo->setCurrentIndex(i);
            else if (combo->isEditable())
                combo->setEditText(text);
            return;
        }
        static_cast<QLineEdit*>(editor)->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A typed text that reads as an item ("I3 — Drzwi" or "I3") is that item.
            text = combo->currentText();
            // findText matches the shown "I3 — name", findData the bare code, and either one maps
            // to the code; no match on a fixed list writes nothing.
            int i = combo->findText(text);
            if (i < 0)
                i = combo->findData(text);
            if (i >= 0)
                text = combo->itemData(i).toString();
            else if (!combo->isEditable())
                return;
        } else {
            text = static_cast<QLineEdit*>(editor)->text();
        }
        // Written only on a change, so closing an untouched editor causes no itemChanged and no
        // undo step.
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text, Qt::EditRole);
    }

private:
    LogicCreatorPage* page_;
    std::optional<Grid> grid_;
};

// A cell shows `text`; one that already does is left alone, so an editor
// open on it keeps what is being typed.
void setCellText(QTableWidget* grid, int row, int column, const QString& text, bool number = false)
{
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != text)
            item->setText(text);
        return;
    }
    // Row number cells lack the editable flag and are centred.
    auto* item = new QTableWidgetItem(text);
    if (number) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignCenter);
    }
    grid->setItem(row, column, item);
}

} // namespace

LogicCreatorPage::LogicCreatorPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
{
    setObjectName(QStringLiteral("logiccreatorpage"));

    // Columns: number, comment, plus button, minus button.
    rules_ = makeGrid("logiclist", 4);
    rules_->setItemDelegate(new CellDelegate(this, std::nullopt, rules_));
    rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rules_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Room for a comment of a few words beside its number and buttons.
    rules_->setMinimumWidth(rules_->fontMetrics().horizontalAdvance(QStringLiteral("Światło w holu 12")) + 100);
    // A click or the arrow keys choose the rule the other grids show.
    connect(rules_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Deferred because refresh() resets this table's rows and current cell; filling_ stops the
        // setCurrentCell() in fillRules() from coming back here.
        if (!filling_ && row >= 0 && row != previous)
            QTimer::singleShot(0, this, [this, row] { selectRule(row); });
    });
    connect(rules_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only column 1, the comment, is an edit; the text is copied now because the item may be
        // rebuilt before the timer fires.
        if (filling_ || item->column() != 1)
            return;
        const int rule = item->row();
        const QString text = item->text();
        QTimer::singleShot(0, this, [this, rule, text] { commentEdited(rule, text); });
    });

    for (std::size_t i = 0; i < std::size(kGrids); ++i) {
        const Grid g = kGrids[i];
        // Data columns plus the row number and the two button columns.
        QTableWidget* grid = makeGrid(kGridNames[i], logic::columnCount(g) + 3);
        grid->setItemDelegate(new CellDelegate(this, g, grid));
        connect(grid, &QTableWidget::itemChanged, this, [this, g](QTableWidgetItem* item) {
            const int column = item->column() - 1;
            // Column -1 is the row number and columns past columnCount are buttons, so neither is
            // an edit.
            if (filling_ || column < 0 || column >= logic::columnCount(g))
                return;
            // After the editor has closed: the grid is filled again.
            const int row = item->row();
            const QString text = item->text();
            QTimer::singleShot(0, this, [this, g, row, column, text] { cellEdited(g, row, column, text); });
        });
        grids_[static_cast<std::size_t>(g)] = grid;
    }

    ruleLabel_ = new QLabel;
    ruleLabel_->setObjectName(QStringLiteral("rulelabel"));
    QFont bold = ruleLabel_->font();
    bold.setBold(true);
    ruleLabel_->setFont(bold);

    // The new box is stored in the member passed by reference and returned for the layout.
    const auto boxed = [](QGroupBox*& box, QWidget* w) {
        box = new QGroupBox;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(w);
        return box;
    };
    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(ruleLabel_);
    rv->addWidget(boxed(conditionsBox_, grid(Grid::Conditions)), 4);
    rv->addWidget(boxed(thenBox_, grid(Grid::Then)), 6);
    rv->addWidget(boxed(elseBox_, grid(Grid::Else)), 4);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(boxed(rulesBox_, rules_));
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({190, 600});

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("logictabs"));
    tabs_->addTab(split, QString());
    tabs_->addTab(grid(Grid::Start), QString());
    tabs_->addTab(grid(Grid::Relays), QString());
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabs_);
    retranslate();
}

QTableWidget* LogicCreatorPage::makeGrid(const char* name, int columns)
{
    auto* g = new QTableWidget(0, columns);
    g->setObjectName(QString::fromLatin1(name));
    g->verticalHeader()->hide();
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, typing on a selected cell starts editing it.
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                       QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    g->setMinimumHeight(70);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
    return g;
}

const std::vector<std::string>* LogicCreatorPage::cellList(Grid g, int column, bool& editable) const
{
    // Built once from logic::kLinks and shared by every call.
    static const std::vector<std::string> links(logic::kLinks.begin(), logic::kLinks.end());
    const logic::VocabularyLists& v = logic::vocabulary();
    // Cleared first, so every path that returns a fixed list or none leaves it false.
    editable = false;
    switch (g) {
    case Grid::Conditions:
        switch (column) {
        case 0: return &v.conditionArguments;
        case 1: return &v.conditionFunctions;
        case 2: editable = true; return &v.arguments;
        case 3: return &links;
        }
        return nullptr;
    case Grid::Relays:
        switch (column) {
        case 0: return &v.relayTypes;
        case 1:
        case 2: return &v.arguments;
        case 3: return &v.results;
        }
        // Column 4, the time, gets a line edit.
        return nullptr; // the time
    // Then, else and start rows: result, function, then typed or picked arguments.
    default:
        if (column == 0)
            return &v.results;
        if (column == 1)
            return &v.functions;
        editable = true;
        return &v.arguments;
    }
}

QString LogicCreatorPage::itemText(const std::string& item) const
{
    QString text = qs(item);
    if (item.size() < 2 || (item[0] != 'I' && item[0] != 'O') ||
        !std::all_of(item.begin() + 1, item.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    const int n = std::stoi(item.substr(1));
    const char* list = item[0] == 'I' ? "inputs" : "outputs";
    const auto ref = fields::findField(fields::itemKey(list, n, "name")).ref;
    // With no such field, the bare code is shown.
    if (!ref)
        return text;
    const auto name = fields::getValue(editing_.records(), *ref);
    if (const auto* s = std::get_if<std::string>(&name); s && !s->empty())
        text += QStringLiteral(" — ") + qs(*s);
    return text;
}

void LogicCreatorPage::showConfiguration(const Configuration&)
{
    // A new, opened or read configuration starts at the first rule; undo,
    // redo and the other pages leave the rule chosen.
    if (!editing_.canUndo() && !editing_.canRedo())
        rule_ = 0;
    refresh();
}

void LogicCreatorPage::selectRule(int rule)
{
    rule_ = rule;
    refresh();
}

void LogicCreatorPage::refresh()
{
    // rule_ takes the rule the view settled on, so an index past the rules does not stay chosen.
    view_ = logic::showCreator(editing_.records()[Sec::LOGBIN], rule_, logic::vocabulary());
    rule_ = view_.rule;
    // Set across the whole fill, so none of the itemChanged signals it causes become edits.
    filling_ = true;
    fillRules();
    for (Grid g : kGrids)
        fillGrid(g);
    ruleLabel_->setText(qs(logic::ruleLabel(view_)));
    filling_ = false;
}

void LogicCreatorPage::placeButtons(QTableWidget* grid, int row, int rows, int max,
                                    const std::function<void(int, bool)>& act)
{
    // The buttons occupy the last two columns.
    const int add = grid->columnCount() - 2;
    const QString name = grid->objectName();
    auto* plus = qobject_cast<QToolButton*>(grid->cellWidget(row, add));
    // The buttons are made once per row and reused; later fills only renew the tool tips and the
    // plus state. Each button keeps the row it was made for.
    if (!plus) {
        plus = new QToolButton;
        plus->setObjectName(QStringLiteral("%1_add_%2").arg(name).arg(row + 1));
        plus->setText(QStringLiteral("+"));
        plus->setAutoRaise(true);
        connect(plus, &QToolButton::clicked, this, [act, row] { act(row, true); });
        grid->setCellWidget(row, add, plus);
        auto* minus = new QToolButton;
        minus->setObjectName(QStringLiteral("%1_remove_%2").arg(name).arg(row + 1));
        minus->setText(QStringLiteral("-"));
        minus->setAutoRaise(true);
        connect(minus, &QToolButton::clicked, this, [act, row] { act(row, false); });
        grid->setCellWidget(row, add + 1, minus);
    }
    plus->setToolTip(ui("DM_UI_LOGIC_ADD_ROW"));
    // Plus is off once the count reaches its maximum; minus stays enabled.
    plus->setEnabled(rows < max);
    grid->cellWidget(row, add + 1)->setToolTip(ui("DM_UI_LOGIC_REMOVE_ROW"));
}

void LogicCreatorPage::fillRules()
{
    const int rows = static_cast<int>(view_.comments.size());
    rules_->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        setCellText(rules_, r, 0, QString::number(r + 1), true);
        setCellText(rules_, r, 1, qs(view_.comments[static_cast<std::size_t>(r)]));
        placeButtons(rules_, r, rows, logic::kMaxRules, [this](int row, bool add) { changeRules(row, add); });
    }
    // The chosen rule is selected again while filling_ is still set, so selectRule() is not
    // called.
    rules_->setCurrentCell(rule_, 1);
    rules_->resizeColumnToContents(0);
    rules_->resizeColumnToContents(2);
    rules_->resizeColumnToContents(3);
}

void LogicCreatorPage::fillGrid(Grid g)
{
    QTableWidget* grid = this->grid(g);
    const auto& rows = view_.rows(g);
    const int n = static_cast<int>(rows.size());
    grid->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        setCellText(grid, r, 0, QString::number(r + 1), true);
        const logic::Row& row = rows[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < row.size(); ++c)
            setCellText(grid, r, static_cast<int>(c) + 1, qs(row[c]));
        placeButtons(grid, r, n, logic::maxRows(g), [this, g](int at, bool add) { changeRows(g, at, add); });
    }
    grid->resizeColumnsToContents();
    // Room for a pick list's arrow beside "----" or "I12".
    const int least = grid->fontMetrics().horizontalAdvance(QStringLiteral("M16 ")) + 24;
    for (int c = 1; c <= logic::columnCount(g); ++c)
        grid->setColumnWidth(c, std::max(grid->columnWidth(c), least));
}

void LogicCreatorPage::cellEdited(Grid g, int row, int column, const QString& text)
{
    logic::CreatorProblem problem;
    const std::string utf8 = text.toStdString();
    // The problem from setCell() is caught inside the callback and reported after the grids are
    // refilled from the records.
    const int rule = rule_;
    editing_.apply(
        fieldText(cellKey(g, rule, row, column)),
        [&](WorkingRecords& r) { problem = logic::setCell(r[Sec::LOGBIN], g, rule, row, column, utf8, logic::vocabulary()); },
        this);
    refresh();
    // An empty problem means the cell was accepted.
    if (problem)
        report(*problem);
}

void LogicCreatorPage::commentEdited(int rule, const QString& text)
{
    const std::string utf8 = text.toStdString();
    editing_.apply(fieldText(fields::itemKey("logbin.comments", rule + 1, "text")),
                   [&](WorkingRecords& r) { logic::setComment(r[Sec::LOGBIN], rule, utf8); }, this);
    refresh();
}

void LogicCreatorPage::changeRows(Grid g, int row, bool add)
{
    const int rule = rule_;
    // The step is labelled with the row-count field of this grid and rule.
    editing_.apply(fieldText(rowsKey(g, rule)), [&](WorkingRecords& r) {
        if (add)
            logic::insertRow(r[Sec::LOGBIN], g, rule, row);
        else
            logic::deleteRow(r[Sec::LOGBIN], g, rule, row);
    }, this);
    // The button clicked may go with its row: fill the grid after its click.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void LogicCreatorPage::changeRules(int rule, bool add)
{
    editing_.apply(fieldText("logbin.rule_count"), [&](WorkingRecords& r) {
        if (add)
            logic::insertRule(r[Sec::LOGBIN], rule);
        else
            logic::deleteRule(r[Sec::LOGBIN], rule);
    }, this);
    // The row clicked is the rule shown (after a deletion, the one that took its place).
    rule_ = std::clamp(rule, 0, logic::ruleCount(editing_.records()[Sec::LOGBIN]) - 1);
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void LogicCreatorPage::report(std::string_view key)
{
    // This one key is shown as a warning with OK and Cancel under its own title; every other key
    // is shown as a critical error.
    if (key == "IDS_815") {
        beep(Beep::Error);
        QMessageBox box(QMessageBox::Warning, ui("IDS_816"), ui(key), QMessageBox::Ok | QMessageBox::Cancel, this);
        box.exec();
        return;
    }
    beep(Beep::Error);
    QMessageBox box(QMessageBox::Critical, ui("IDS_4"), ui(key), QMessageBox::Ok, this);
    box.exec();
}

void LogicCreatorPage::retranslate()
{
    tabs_->setTabText(0, ui("DM_UI_LOGIC_TAB_RULES"));
    tabs_->setTabText(1, ui("DM_UI_LOGIC_TAB_START"));
    tabs_->setTabText(2, ui("DM_UI_LOGIC_TAB_RELAYS"));
    rulesBox_->setTitle(ui("DM_UI_LOGIC_RULES"));
    conditionsBox_->setTitle(ui("DM_UI_LOGIC_CONDITIONS"));
    thenBox_->setTitle(ui("DM_UI_LOGIC_THEN"));
    elseBox_->setTitle(ui("DM_UI_LOGIC_ELSE"));

    const QString a = QStringLiteral("A%1");
    // The two button columns have empty headers.
    rules_->setHorizontalHeaderLabels({ui("DM_UI_LOGIC_COL_NO"), ui("DM_UI_LOGIC_COL_COMMENT"), QString(), QString()});
    grid(Grid::Conditions)->setHorizontalHeaderLabels({ui("DM_UI_LOGIC_COL_NO_DOT"), a.arg(1), ui("DM_UI_LOGIC_COL_FUNCTION"),
                                                       a.arg(2), ui("DM_UI_LOGIC_COL_LOGIC"), QString(), QString()});
    QStringList actions = {ui("DM_UI_LOGIC_COL_NO"), ui("DM_UI_LOGIC_COL_RESULT"), ui("DM_UI_LOGIC_COL_FUNCTION")};
    // Headers A1 to A8 match the action fields a1 to a8.
    for (int k = 1; k <= 8; ++k)
        actions << a.arg(k);
    actions << QString() << QString();
    for (Grid g : {Grid::Then, Grid::Else, Grid::Start})
        grid(g)->setHorizontalHeaderLabels(actions);
    grid(Grid::Relays)->setHorizontalHeaderLabels({ui("DM_UI_LOGIC_COL_NO"), ui("DM_UI_LOGIC_COL_RELAY_TYPE"),
                                                   ui("DM_UI_LOGIC_COL_TRIGGER"), ui("DM_UI_LOGIC_COL_RESET"),
                                                   ui("DM_UI_LOGIC_COL_OUTPUT"), ui("DM_UI_LOGIC_COL_TIME"), QString(),
                                                   QString()});
    // A refill brings the item names and the rule label into the new language.
    refresh();
}

} // namespace dm::app
