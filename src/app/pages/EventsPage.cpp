/*
 * Shows the panel's event log in a read-only grid and exports it as CSV. Raw records from
 * showEvents go into an EventStore. render decodes them into rows_ in the current language and
 * hands them to EventTableModel, which turns each row into five strings in one reset. The read
 * buttons emit requestPosted and empty the grid at once. retranslate re-renders a stored read so
 * the grid, the headers and any export share one language, rowsLang_. The save button checks for
 * rows, asks for a path and writes through exportCsv.
 */
#include "app/pages/EventsPage.h"

#include "core/protocol/Requests.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <filesystem>

namespace dm::app {
namespace {

// Converts with an explicit size, so the whole std::string is read as UTF-8, embedded NUL bytes
// included.
QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// The grid's rows as ready-made strings: a log of 1500 events fills in one
// model reset instead of 7500 item objects.
class EventTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHeaders(const std::array<std::string, 5>& headers)
    {
        for (std::size_t c = 0; c < headers.size(); ++c)
            headers_[c] = qs(headers[c]);
        // Tells the view that all five horizontal labels changed, so it repaints them without a
        // model reset.
        emit headerDataChanged(Qt::Horizontal, 0, 4);
    }

    void setRows(const std::vector<EventRow>& rows)
    {
        // A full reset around the refill, so views drop every old index before cells_ changes.
        beginResetModel();
        cells_.clear();
        cells_.reserve(rows.size());
        for (const EventRow& r : rows)
            cells_.push_back({QString::number(r.id), qs(r.event.date), qs(r.event.name), qs(r.event.source),
                              qs(r.event.details)});
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows, so any valid parent reports none.
        return parent.isValid() ? 0 : static_cast<int>(cells_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= 5)
            return {};
        if (role == Qt::DisplayRole)
            return cells_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
        // Only the number column is right-aligned. Other roles return an empty QVariant, so the
        // view uses its defaults.
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return headers_[static_cast<std::size_t>(section)];
        // Vertical headers and other roles fall back to the base class.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::array<QString, 5> headers_;
    std::vector<std::array<QString, 5>> cells_;
};

EventsPage::EventsPage(QWidget* parent)
    : Page(parent), store_(std::make_unique<EventStore>()), rowsLang_(language())
{
    setObjectName(QStringLiteral("eventspage"));

    model_ = new EventTableModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("lista_zdarzen"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setAlternatingRowColors(true);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->hide();
    // Fixed row heights keep a long log cheap to lay out and scroll.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The fixed row height is the font's line height plus 8 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView* h = grid_->horizontalHeader();
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setHighlightSections(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(true);
    // Column widths follow every row, not only the ones in view.
    h->setResizeContentsPrecision(-1);

    readAll_ = new QPushButton(this);
    readAll_->setObjectName(QStringLiteral("ReadEvents"));
    readLast_ = new QPushButton(this);
    readLast_->setObjectName(QStringLiteral("readlast100"));
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("savetofile"));
    connect(readAll_, &QPushButton::clicked, this, &EventsPage::readEventsClick);
    connect(readLast_, &QPushButton::clicked, this, &EventsPage::readlast100Click);
    connect(save_, &QPushButton::clicked, this, &EventsPage::savetofileClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(readAll_);
    buttons->addWidget(readLast_);
    buttons->addStretch(1);
    buttons->addWidget(save_);

    auto* l = new QVBoxLayout(this);
    l->addWidget(grid_, 1);
    l->addLayout(buttons);

    // The read buttons stay disabled until setConnected or sessionChanged reports a panel.
    setConnected(false);
    retranslate();
}

EventsPage::~EventsPage() = default;

void EventsPage::retranslate()
{
    readAll_->setText(ui("DM_VIEW_EVENTS_READ_ALL"));
    readLast_->setText(ui("DM_VIEW_EVENTS_READ_LAST"));
    save_->setText(ui("DM_VIEW_EVENTS_SAVE"));
    rowsLang_ = language();
    model_->setHeaders(eventColumnHeaders(rowsLang_));
    // With a stored read the rows are decoded again in the new language. Without one the grid
    // holds no rows, so only the widths need fitting to the new headers.
    if (haveStore_)
        render();
    else
        fitColumns();
}

// Runs after every refill and language change. Because the header measures every row, each call
// costs a pass over the whole log.
void EventsPage::fitColumns()
{
    // Each column as wide as its header or its longest text, in whatever
    // language; the last one takes the rest.
    for (int c = 0; c < model_->columnCount() - 1; ++c)
        grid_->resizeColumnToContents(c);
}

void EventsPage::showEvents(const QByteArray& records, int count)
{
    // The received bytes are passed as a span over the QByteArray; count says how many of its
    // records are valid.
    store_->assign(std::span(reinterpret_cast<const uint8_t*>(records.constData()), static_cast<std::size_t>(records.size())),
                   count);
    // Tells retranslate that there is a read to decode again.
    haveStore_ = true;
    render();
}

void EventsPage::setConnected(bool connected)
{
    readAll_->setEnabled(connected);
    readLast_->setEnabled(connected);
}

bool EventsPage::exportCsv(const QString& path, QString* error)
{
    // A file holding only the header row would look like a log without events.
    if (rows_.empty()) {
        if (error)
            *error = ui("DM_VIEW_EVENTS_NOTHING");
        return false;
    }
    // encodeName gives the path in the file system's 8-bit encoding, which std::filesystem takes
    // as is.
    const std::filesystem::path target(QFile::encodeName(path).toStdString());
    const std::string err = writeEventsCsv(target, rows_, rowsLang_);
    // error is set on success too, to the empty string writeEventsCsv returns.
    if (error)
        *error = qs(err);
    return err.empty();
}

QString EventsPage::askExportPath()
{
    QFileDialog dialog(this, ui("DM_VIEW_EVENTS_SAVE_TITLE"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The filter shows the *.csv pattern after a translated label. The default suffix adds .csv
    // when the typed name has none.
    dialog.setNameFilter(ui("IDS_705") + QStringLiteral(" (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(ui("IDS_707"));
    // A cancel, or an accept with no file, both give an empty path, which savetofileClick treats
    // as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void EventsPage::showExportError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ui("IDS_4"), text, QMessageBox::Ok, this);
    // Plain text, so a path or a reason containing markup characters is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void EventsPage::showExportNotice(const QString& text)
{
    QMessageBox box(QMessageBox::Information, ui("DM_VIEW_EVENTS_SAVE_TITLE"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void EventsPage::readEventsClick()
{
    emit requestPosted(rq::ReadEvents, 1);
    // The grid is emptied right after posting, so rows from an older read never show while the new
    // one runs.
    clearGrid();
}

void EventsPage::readlast100Click()
{
    emit requestPosted(rq::ReadEvents, 0);
    clearGrid();
}

void EventsPage::savetofileClick()
{
    // With nothing to save, the status line and a notice say so, and no file dialog opens.
    // exportCsv repeats the check for direct callers.
    if (rows_.empty()) {
        emit statusMessage(ui("DM_VIEW_EVENTS_NOTHING"));
        showExportNotice(ui("DM_VIEW_EVENTS_NOTHING"));
        return;
    }
    const QString path = askExportPath();
    if (path.isEmpty())
        return;
    QString error;
    if (exportCsv(path, &error))
        emit statusMessage(ui("IDS_144") + path);
    else
        showExportError(ui("IDS_277") + QStringLiteral("\n") + path + QStringLiteral(": ") + error);
}

void EventsPage::clearGrid()
{
    // The store is zeroed for the new read; the grid waits for it empty.
    store_->assign({}, 0);
    // haveStore_ false makes retranslate skip render until showEvents brings the new read.
    haveStore_ = false;
    rows_.clear();
    // The model gets the emptied rows_, so the view shows zero rows.
    model_->setRows(rows_);
    fitColumns();
}

void EventsPage::render()
{
    // One language is taken here for decoding and headers. exportCsv reuses it, so a saved file
    // matches the grid.
    rowsLang_ = language();
    rows_ = store_->rows(rowsLang_);
    model_->setHeaders(eventColumnHeaders(rowsLang_));
    model_->setRows(rows_);
    fitColumns();
}

} // namespace dm::app
