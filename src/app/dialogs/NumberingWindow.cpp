/*
 * Edits the order in which the modules of one kind, inputs or outputs, take their numbers. rows_
 * is a working copy built from the DEV records when the window is made; moveUp, moveDown and
 * renumber change only that copy and then redraw the table through fillGrid, which recomputes the
 * overlap and past-the-end marks on every change. Only accept writes rows_ back, as one step
 * through ConfigEditing, and sets saved_. editModuleNumbering shows the window modally and returns
 * true only when the installer saved.
 */
#include "app/dialogs/NumberingWindow.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

// Columns is the number of columns, five; it also sizes the values array in fillGrid.
enum Column { RowNumber, Module, First, Last, Count, Columns };

const QColor kOverlap(255, 165, 0); // orange
const QColor kPastEnd(255, 255, 0); // yellow

// A small box twice as wide as the text is high, filled with a mark's colour for the legend;
// autoFillBackground is needed for the Window colour to be painted.
QLabel* swatch(const QColor& colour)
{
    auto* l = new QLabel;
    const int side = l->fontMetrics().height();
    l->setFixedSize(side * 2, side);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, colour);
    l->setPalette(p);
    l->setFrameShape(QFrame::Box);
    return l;
}

// The selected row keeps its marks: the mark's colour under a see-through
// highlight, instead of the highlight alone hiding a clash.
class MarkKeepingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Unselected cells and cells without a mark are drawn as usual. A selected marked cell gets
    // the mark, then the highlight at alpha 90 of 255 so that the mark shows through, and then the
    // style draws the text with the selected state and the background removed so the highlight is
    // not painted over again. With no widget, no text is drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant mark = index.data(Qt::BackgroundRole);
        if (!(option.state & QStyle::State_Selected) || !mark.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        painter->fillRect(opt.rect, mark.value<QBrush>());
        QColor highlight = opt.palette.color(QPalette::Highlight);
        highlight.setAlpha(90);
        painter->fillRect(opt.rect, highlight);
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = Qt::NoBrush;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
};

} // namespace

NumberingWindow::NumberingWindow(ConfigEditing& editing, RangeKind kind, QWidget* parent)
    : QDialog(parent)
    , editing_(editing)
    , kind_(kind)
{
    const bool inputs = kind == RangeKind::Inputs;
    setObjectName(inputs ? QStringLiteral("Tinp_window") : QStringLiteral("Tout_window"));
    setModal(true);
    setSizeGripEnabled(true);

    reason_ = new QLabel;
    reason_->setObjectName(QStringLiteral("numberingReason"));
    // Plain text, so the reason is shown literally.
    reason_->setTextFormat(Qt::PlainText);
    reason_->setWordWrap(true);
    QFont bold = reason_->font();
    bold.setBold(true);
    reason_->setFont(bold);
    // Stays hidden until setReason receives a non-empty text.
    reason_->hide();

    grid_ = new QTableWidget(0, Columns);
    grid_->setObjectName(inputs ? QStringLiteral("i_mapgrid") : QStringLiteral("o_mapgrid"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Numbers change only through the buttons, never by typing in cells.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid is the delegate's parent, so it owns the delegate.
    grid_->setItemDelegate(new MarkKeepingDelegate(grid_));
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->horizontalHeader()->setSectionResizeMode(Module, QHeaderView::Stretch);

    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("numberingNotice"));
    notice_->setWordWrap(true);
    overlapSwatch_ = swatch(kOverlap);
    overlapLegend_ = new QLabel;
    pastEndSwatch_ = swatch(kPastEnd);
    pastEndLegend_ = new QLabel;
    auto* legend = new QGridLayout;
    legend->addWidget(overlapSwatch_, 0, 0);
    legend->addWidget(overlapLegend_, 0, 1);
    legend->addWidget(pastEndSwatch_, 1, 0);
    legend->addWidget(pastEndLegend_, 1, 1);
    legend->setColumnStretch(1, 1);

    up_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString());
    up_->setObjectName(QStringLiteral("up"));
    down_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString());
    down_->setObjectName(QStringLiteral("down"));
    renumber_ = new QPushButton;
    renumber_->setObjectName(QStringLiteral("renumber"));
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("save"));
    save_->setDefault(true);
    cancel_ = new QPushButton;
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(up_, &QPushButton::clicked, this, &NumberingWindow::moveUp);
    connect(down_, &QPushButton::clicked, this, &NumberingWindow::moveDown);
    connect(renumber_, &QPushButton::clicked, this, &NumberingWindow::renumber);
    connect(save_, &QPushButton::clicked, this, &NumberingWindow::accept);
    connect(cancel_, &QPushButton::clicked, this, &NumberingWindow::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(up_);
    side->addWidget(down_);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(grid_, 1);
    middle->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(renumber_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reason_);
    layout->addLayout(middle, 1);
    layout->addWidget(notice_);
    layout->addLayout(legend);
    layout->addLayout(buttons);

    // Taken once; cancelling leaves the records untouched because only accept writes.
    rows_ = modules::numberingRows(editing_.records()[Sec::DEV], kind_);
    retranslate();
    fillGrid(0);
    resize(520, 360);
}

void NumberingWindow::setReason(const QString& text)
{
    reason_->setText(text);
    // An empty text hides the label again.
    reason_->setVisible(!text.isEmpty());
}

void NumberingWindow::retranslate()
{
    const bool inputs = kind_ == RangeKind::Inputs;
    setWindowTitle(ui(inputs ? "DM_UI_NUMBERING_INPUTS_TITLE" : "DM_UI_NUMBERING_OUTPUTS_TITLE"));
    grid_->setHorizontalHeaderLabels({QString(), ui("DM_UI_NUMBERING_MODULE"), ui("DM_UI_NUMBERING_FIRST"),
                                      ui("DM_UI_NUMBERING_LAST"),
                                      ui(inputs ? "DM_UI_NUMBERING_INPUT_COUNT" : "DM_UI_NUMBERING_OUTPUT_COUNT")});
    notice_->setText(ui("DM_UI_NUMBERING_NOTICE"));
    overlapLegend_->setText(ui(inputs ? "IDS_9096" : "IDS_9097"));
    pastEndLegend_->setText(ui(inputs ? "DM_UI_NUMBERING_PAST_INPUTS" : "DM_UI_NUMBERING_PAST_OUTPUTS"));
    up_->setToolTip(ui("DM_UI_NUMBERING_UP"));
    down_->setToolTip(ui("DM_UI_NUMBERING_DOWN"));
    renumber_->setText(ui("DM_UI_NUMBERING_RENUMBER"));
    renumber_->setToolTip(ui("DM_UI_NUMBERING_RENUMBER_HINT"));
    save_->setText(ui(inputs ? "DM_UI_NUMBERING_SAVE_INPUTS" : "DM_UI_NUMBERING_SAVE_OUTPUTS"));
    cancel_->setText(ui("DM_UI_MODW_CANCEL"));
    // The module names in the new language.
    for (int r = 0; r < grid_->rowCount() && r < static_cast<int>(rows_.size()); ++r)
        if (QTableWidgetItem* item = grid_->item(r, Module))
            item->setText(QString::fromStdString(modules::slotName(rows_[static_cast<std::size_t>(r)].slot, language())));
}

int NumberingWindow::selectedRow() const
{
    // Returns -1 when no row is selected.
    const auto selected = grid_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void NumberingWindow::fillGrid(int select)
{
    // Marks are recomputed with every change, so the installer sees at once
    // whether a move settled a clash.
    const std::vector<modules::RowMarks> marks = modules::markRows(rows_, kind_);
    const int limit = modules::panelLimit(kind_);
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const modules::NumberingRow& row = rows_[i];
        const int r = static_cast<int>(i);
        // The first number is stored zero-based and shown one-based. For example, first 8 and
        // count 8 show as first 9, last 16 and count 8. The Module entry is a placeholder; that
        // column shows the name.
        const int values[Columns] = {r + 1, 0, row.first + 1, row.first + row.count, row.count};
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(
                c == Module ? QString::fromStdString(modules::slotName(row.slot, language())) : QString::number(values[c]));
            item->setTextAlignment(c == Module ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            // Rows without a computed mark get a default mark.
            const modules::RowMarks m = i < marks.size() ? marks[i] : modules::RowMarks{};
            if (m.overlaps && (c == First || c == Last))
                item->setBackground(kOverlap);
            // Only the cells whose own value exceeds the limit turn yellow; the row number and the
            // name never do. With a limit of 32, first 25 and count 16 show 26, 41 and 16, and
            // only 41 is marked. Set after the overlap colour, so yellow wins on a cell that has
            // both marks.
            if (m.pastEnd && c >= First && c != Module && values[c] > limit)
                item->setBackground(kPastEnd);
            if (m.overlaps || m.pastEnd)
                item->setForeground(QColor(Qt::black)); // readable on the marks in a dark theme
            grid_->setItem(r, c, item);
        }
    }
    // The clamp turns -1 into the first row and an index past the end into the last row.
    if (!rows_.empty())
        grid_->selectRow(std::clamp(select, 0, static_cast<int>(rows_.size()) - 1));
    // Moving needs at least two rows.
    up_->setEnabled(rows_.size() > 1);
    down_->setEnabled(rows_.size() > 1);
    renumber_->setEnabled(!rows_.empty());
}

void NumberingWindow::moveUp()
{
    const int s = selectedRow();
    // Nothing is redrawn when modules::moveUp refuses the move; otherwise the selection follows
    // the moved row.
    if (s < 0 || !modules::moveUp(rows_, static_cast<std::size_t>(s)))
        return;
    fillGrid(s - 1);
}

void NumberingWindow::moveDown()
{
    const int s = selectedRow();
    if (s < 0 || !modules::moveDown(rows_, static_cast<std::size_t>(s)))
        return;
    fillGrid(s + 1);
}

void NumberingWindow::renumber()
{
    // Rebuilt from the stored records rather than from rows_, so moves made earlier in this window
    // are not carried into the new numbering.
    rows_ = modules::renumbered(editing_.records()[Sec::DEV], kind_);
    fillGrid(selectedRow());
}

void NumberingWindow::accept()
{
    // Local copies for the lambda; the window title names the undoable step.
    const std::vector<modules::NumberingRow> rows = rows_;
    const RangeKind kind = kind_;
    editing_.apply(windowTitle(), [&](WorkingRecords& r) { modules::saveNumbering(r[Sec::DEV], rows, kind); }, this);
    // Set before QDialog::accept ends exec, so the caller reads it afterwards.
    saved_ = true;
    QDialog::accept();
}

bool editModuleNumbering(ConfigEditing& editing, RangeKind kind, QWidget* parent, const QString& reason, const QPoint* at)
{
    NumberingWindow window(editing, kind, parent);
    window.setReason(reason);
    // The point is in global coordinates and becomes the window's top-left corner.
    if (at)
        window.move(*at);
    return window.exec() == QDialog::Accepted && window.saved();
}

} // namespace dm::app
