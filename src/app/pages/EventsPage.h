// The event-log page "eventspage": the grid "lista_zdarzen" of the events
// read from the panel, the two read buttons and the CSV export. Reading runs
// in the communication task; this page posts the request and shows what the
// task brings back.
#pragma once

#include "app/shell/Page.h"

#include "core/events/Events.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QPushButton;
class QTableView;

namespace dm::app {

class EventTableModel;

class EventsPage : public Page {
    Q_OBJECT
public:
    explicit EventsPage(QWidget* parent = nullptr);
    ~EventsPage() override;

    // Buttons and headers, and the rows decoded again in the active language
    // (so the grid and an export stay in one language).
    void retranslate() override;

    // The task's events: `records` as received (64 bytes each), `count` valid.
    void showEvents(const QByteArray& records, int count);
    // The read buttons work only while a panel is connected.
    void setConnected(bool connected);
    void sessionChanged(bool connected) override { setConnected(connected); }
    // Writes the grid as CSV (header row, then one line per row), whole or not
    // at all. On failure (also when the grid is empty: nothing is written)
    // returns false and sets `error` to the reason.
    bool exportCsv(const QString& path, QString* error);

    // What the grid shows.
    const std::vector<dm::EventRow>& rows() const { return rows_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

signals:
    // The window clears its request queue and posts this request.
    void requestPosted(int code, int value);
    // A transient text for the status line.
    void statusMessage(const QString& text);

protected:
    // The file name for an export; empty when the user cancelled.
    virtual QString askExportPath();
    virtual void showExportError(const QString& text);
    // Said instead of asking for a file when there is nothing to export.
    virtual void showExportNotice(const QString& text);

private:
    void readEventsClick();
    void readlast100Click();
    void savetofileClick();
    void clearGrid();
    void render();
    void fitColumns();

    QTableView* grid_;
    EventTableModel* model_;
    QPushButton* readAll_;
    QPushButton* readLast_;
    QPushButton* save_;
    std::unique_ptr<dm::EventStore> store_; // the last read, kept for re-rendering
    bool haveStore_ = false;
    std::vector<dm::EventRow> rows_;
    dm::Lang rowsLang_;
};

} // namespace dm::app
