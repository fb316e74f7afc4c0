// The live status views and the event page: what each cell shows for a
// status record, how the pages follow records, link loss and a language
// change, the output switches, and the event grid with its CSV export.
#include "app/pages/ConfigLabels.h"
#include "app/pages/EventsPage.h"
#include "app/pages/LiveViews.h"
#include "app/shell/PageRegistry.h"
#include "app/widgets/StatusIcons.h"

#include "core/config/Configuration.h"
#include "core/base/Csv.h"
#include "core/events/Events.h"
#include "core/text/Localisation.h"
#include "core/text/TextCodec.h"
#include "link/session/LinkTask.h"
#include "link/session/Settings.h"
#include "sim/PanelModel.h"

#include "PageTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// DEV record m at 17 * m: byte 4 output count, byte 5 first output, byte 9 present.
void putModule(std::span<uint8_t> dev, int slot, int firstOutput, int outputs, bool present = true)
{
    // Each module record is 17 bytes, so slot 10 starts at byte 170, with its output count at byte
    // 174, its first output at 175 and its presence flag at 179. The subspan needs slot * 17 + 17
    // bytes in dev, which the 238-byte tables (14 records) used here give for slots 0 to 13.
    auto rec = dev.subspan(static_cast<std::size_t>(slot) * 17, 17);
    rec[4] = static_cast<uint8_t>(outputs);
    rec[5] = static_cast<uint8_t>(firstOutput);
    rec[9] = present ? 1 : 0;
}

void putName(std::span<uint8_t> section, std::size_t recordSize, int index, std::size_t nameSize, const char* name)
{
    // Only the name field of the record, nameSize bytes starting at index * recordSize, is passed
    // on, so a name never reaches the bytes after its field.
    writeUtf8Field(section.subspan(static_cast<std::size_t>(index) * recordSize, nameSize), name, Terminator::Required);
}

// Outputs 9..12 on KOM-8R:1 (slot 10); KOM-8R:2 (slot 11) claims 250 outputs
// from output 21, far past the panel's 24.
std::unique_ptr<Configuration> sampleConfig()
{
    // Names input 1 and input 32, the first and last of the 32 input rows, and uses Polish letters
    // so the UTF-8 decoding of names is exercised in the views.
    auto c = std::make_unique<Configuration>();
    WorkingRecords& r = c->records();
    putName(r[Sec::INPUT], kInputRecordSize, 0, kInputNameSize, "Drzwi wejściowe");
    putName(r[Sec::INPUT], kInputRecordSize, 31, kInputNameSize, "Garaż");
    putName(r[Sec::OUT], kOutputRecordSize, 0, kOutputNameSize, "Syrena");
    putName(r[Sec::OUT], kOutputRecordSize, 9, kOutputNameSize, "Brama");
    putName(r[Sec::STREFY], kZoneRecordSize, 0, kZoneNameSize, "Dom");
    putName(r[Sec::STREFY], kZoneRecordSize, 1, kZoneNameSize, "Garaż");
    // Slot 10 covers 0-based outputs 8..11. Slot 11 asks for 250 outputs from index 20 and is cut
    // to the 4 outputs left, indices 20..23.
    putModule(r[Sec::DEV], 10, 8, 4);
    putModule(r[Sec::DEV], 11, 20, 250);
    return c;
}

PanelStatus sampleStatus()
{
    // One record that touches every view. The bit masks are 0-based, so bit 0 is input 1 and bit
    // 31 is input 32.
    PanelStatus s;
    s.violated = 0b0011;         // inputs 1 and 2
    s.blocked = 0b0010;          // input 2 also blocked
    s.tampered = 1ULL << 2;      // input 3
    s.failed = 1ULL << 31;       // input 32
    // The input grid prints this as 4700 / 1000 with two decimals, "4.70". Both the open value
    // 60000 and the short value 10 become words rather than numbers.
    s.lines[0] = 4700;           // 4.70 kohm
    s.lines[1] = 60000;          // open line
    s.lines[2] = 10;             // short line
    s.outputs = (1u << 0) | (1u << 9);
    s.zones[0].state = 2;                  // armed
    s.zones[1] = ZoneStatus{2, true};      // armed at night
    s.dcMilliVolts = 13800;
    s.sensorMilliVolts = 5020;
    s.modemMilliVolts = 4010;
    s.systemFlags = 0x10 | 0x40;           // AC present, clock set
    // The six clock bytes are two-digit year, month, day, hour, minute and second, and the power
    // table prints them as one four-digit-year timestamp.
    s.clock = {24, 3, 5, 7, 8, 9};
    s.temperatures[0] = TempSensorStatus{true, 21.5f, 40};
    // A default TempSensorStatus has no sensor, and the power table shows its no-sensor text for
    // it.
    s.temperatures[1] = TempSensorStatus{};
    s.analog = 2.5f;
    s.modemState = 0x01;                   // registered
    s.modemActivity = 0x20;                // GPRS up
    s.modemFlags = 0x10;                   // LTE modem
    s.signalQuality = 20;                  // 3 bars
    writeCp1250Field(s.operatorName, "Orange", Terminator::Required);
    s.network.wifiMode = 2;
    s.network.wifiConnected = 1;
    s.network.wifiLevel = 70;
    s.network.ip = {192, 168, 1, 20};
    s.network.internet = 1;
    s.network.firmwareX10 = 12;
    s.remote = 0x80 | 0x02;                // relay server over Wi-Fi/LAN
    return s;
}

SessionFacts lteSession()
{
    // The modem type and software strings set here come back unchanged in rows 5 and 6 of the
    // modem table.
    SessionFacts f;
    f.identify.kind = 'u';
    f.identify.modemType = "EG915U";
    f.identify.modemSoftware = "EG915UEUABR03A01M08";
    return f;
}

template <typename T>
T* child(const LiveViews& views, const char* name)
{
    // Pages are searched in their order and the first match wins, so these lookups rely on each
    // object name appearing on one page only. When no page has the name the result is nullptr,
    // which the tests check with QVERIFY before use.
    for (Page* p : views.pages()) {
        if (auto* w = p->findChild<T*>(QString::fromLatin1(name)))
            return w;
    }
    return nullptr;
}

QString cell(QTableWidget* t, int row, int column)
{
    // The item is dereferenced without a check, so this helper is only called on cells that hold
    // an item.
    return t->item(row, column)->text();
}

QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so two missing files compare equal. The
    // tests that need a file check that it exists separately.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Events of a few kinds, with a user name that needs CSV quoting and one
// record whose code has no row.
std::vector<EventBytes> sampleEvents()
{
    // A fixed start time keeps the date column and the CSV bytes the same on every run.
    const std::time_t t0 = 1709622489; // 2024-03-05
    std::vector<EventBytes> ev;
    // Ten records in all. Only the code-57 record lacks a row, so the grid and the store both give
    // nine rows.
    ev.push_back(makeEvent(t0, 1, 3));
    ev.push_back(makeEvent(t0 + 60, 57)); // not listed: no row
    ev.push_back(makeEvent(t0 + 120, 2, 5));
    EventBytes named = makeEvent(t0 + 180, 3, 3);
    // The name holds a comma, double quotes and a line end, each of which forces CSV quoting. The
    // export test parses the file back to find it whole.
    putEventName(named, "Kowalski, \"Jan\"\nmgr");
    ev.push_back(named);
    // Six more records with codes 1, 2, 3, 1, 2, 3, each one second apart so their times differ.
    for (int i = 0; i < 6; ++i)
        ev.push_back(makeEvent(t0 + 240 + i, static_cast<uint8_t>(1 + i % 3), static_cast<uint8_t>(i)));
    return ev;
}

QByteArray recordBytes(const std::vector<EventBytes>& ev)
{
    // Records are laid back to back, which is the form both showEvents and EventStore::assign
    // take. The record count is passed to them separately.
    QByteArray b;
    for (const EventBytes& e : ev)
        b.append(reinterpret_cast<const char*>(e.data()), static_cast<qsizetype>(e.size()));
    return b;
}

// Replaces the dialog hooks so the save flow runs without a modal window. askExportPath counts its
// calls and returns nextPath, which starts empty and which the tests treat as a cancelled dialog.
// Errors and notices are collected in lists instead of being shown.
class ScriptedEventsPage : public EventsPage {
public:
    QString nextPath;
    QStringList errors;
    QStringList notices;
    int asked = 0;

protected:
    QString askExportPath() override
    {
        ++asked;
        return nextPath;
    }
    void showExportError(const QString& text) override { errors << text; }
    void showExportNotice(const QString& text) override { notices << text; }
};

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    // The language is global and several tests switch it, so every test starts again in Polish and
    // its Polish expectations hold whatever order the tests run in.
    void init() { setLanguage(Lang::Polish); }

    void outputLocationsFromTheModuleTable_data();
    void outputLocationsFromTheModuleTable();
    void moduleRangesStayWithinThePanel();
    void namesAreReadWithinTheirFields();

    void inputsShowStateIconAndResistance();
    void outputGridPlacesNamesAndLamps();
    void outputButtonsAskForTheirOutput();
    void zonesPowerModemNetworkAndRemoteCells();
    void troubleListsFollowTheRecordAndTheLanguage();
    void modemReportMemo();
    void serviceSwitchEverySeventhRecord();
    void repeatedRecordChangesNoCell();
    void clearEmptiesTheLiveCells();
    void retranslateChangesHeadersAndLiveTexts();

    void eventGridShowsTheCoresRows();
    void eventCountsOutsideTheStoreAreBounded();
    void eventExportWritesTheCoresBytes();
    void eventButtonsPostRequestsAndClearTheGrid();
    void eventSaveButtonAsksAndReports();
    void eventPageRetranslatesRowsAndExport();
    void eventColumnsFitHeadersAndTextsInEveryLanguage();
    void eventExportDialogSpeaksTheLanguage();
    void emptyEventExportWritesNothing();

    void screenshots();
};

// ---- pure parts -------------------------------------------------------------

void ViewsTest::outputLocationsFromTheModuleTable_data()
{
    // Each row gives a 0-based output index and the location text expected for the module table
    // that the test function builds.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("location");
    QTest::newRow("board first") << 0 << "Centrala";
    QTest::newRow("board last") << 7 << "Centrala";
    QTest::newRow("module first") << 8 << "KOM-8R:1 O1";
    QTest::newRow("module last") << 11 << "KOM-8R:1 O4";
    // Index 12 lies in no present module's range. Index 16 lies only in absent slot 9's range
    // 16..19, so it has no location either.
    QTest::newRow("no module") << 12 << "";
    QTest::newRow("absent module skipped") << 16 << "";
    // Slot 11's range is cut to indices 20..23, so index 20 is its first output (O1) and index 23
    // its fourth.
    QTest::newRow("range past the end") << 20 << "KOM-8R:2 O1";
    QTest::newRow("last output") << 23 << "KOM-8R:2 O4";
    QTest::newRow("not an output") << 24 << "";
    QTest::newRow("negative") << -1 << "";
}

void ViewsTest::outputLocationsFromTheModuleTable()
{
    QFETCH(int, index);
    QFETCH(QString, location);
    std::array<uint8_t, 238> dev{};
    putModule(dev, 10, 8, 4);
    putModule(dev, 9, 16, 4, false);   // absent: its range does not count
    putModule(dev, 11, 20, 250);
    putModule(dev, 12, 10, 2);         // overlaps slot 10: the first present slot wins
    // Slot 12's range, indices 10..11, overlaps slot 10. Index 11 still reads as slot 10's O4,
    // since 11 - 8 = 3 is its fourth output.
    QCOMPARE(q(outputLocation(dev, index, Lang::Polish)), location);
}

void ViewsTest::moduleRangesStayWithinThePanel()
{
    std::array<uint8_t, 238> dev{};
    // With 24 panel outputs, a range that starts at index 24 has nothing left, so no range is
    // returned.
    putModule(dev, 5, 24, 16);   // NXx-Brisa's factory range: all past output 24
    putModule(dev, 11, 20, 250);
    putModule(dev, 13, 255, 255);
    QCOMPARE(moduleRange(dev, 5, RangeKind::Outputs), std::nullopt);
    // The count of 250 is cut to 24 - 20 = 4.
    QCOMPARE(moduleRange(dev, 11, RangeKind::Outputs), (ModuleRange{20, 4}));
    // A first output of 255 is past the panel, so the slot yields no range.
    QCOMPARE(moduleRange(dev, 13, RangeKind::Outputs), std::nullopt);
    // Inputs of the same record: bytes 2 and 3 (count 0 here).
    QCOMPARE(moduleRange(dev, 11, RangeKind::Inputs), std::nullopt);
    // Bytes 2 and 3 of slot 5's record hold the input count and the first input. A count of 16
    // from index 24 is cut to 32 - 24 = 8 inputs.
    dev[5 * 17 + 2] = 16;
    dev[5 * 17 + 3] = 24;
    QCOMPARE(moduleRange(dev, 5, RangeKind::Inputs), (ModuleRange{24, 8}));
    // Slots outside the table, and a table cut short.
    QCOMPARE(moduleRange(dev, 14, RangeKind::Outputs), std::nullopt);
    QCOMPARE(moduleRange(dev, -1, RangeKind::Outputs), std::nullopt);
    // A 192-byte table holds only 5 of slot 11's 17 bytes, which start at byte 187. Its count byte
    // (191) is inside, but its first-output byte (192) is not, so no range is read.
    QCOMPARE(moduleRange(std::span(dev).first(11 * 17 + 5), 11, RangeKind::Outputs), std::nullopt);
    // 100 bytes hold slots 0..4 whole (85 bytes). Slot 11 is beyond the cut, so index 20 gets no
    // location.
    QCOMPARE(q(outputLocation(std::span(dev).first(100), 20, Lang::Polish)), QString());
}

void ViewsTest::namesAreReadWithinTheirFields()
{
    // Two output records filled entirely with 'A' and with no NUL anywhere.
    std::vector<uint8_t> section(2 * kOutputRecordSize, 'A');
    // No NUL in the 21-byte field: the name stops at the field.
    QCOMPARE(recordName(section, kOutputRecordSize, 1, kOutputNameSize), std::string(21, 'A'));
    // Index 2 starts past the end of the section and reads as an empty name.
    QCOMPARE(recordName(section, kOutputRecordSize, 2, kOutputNameSize), std::string());
    // 0xC5 opens a two-byte UTF-8 sequence. The NUL right after it cuts the sequence, which
    // decodes as a single U+FFFD replacement character.
    section[0] = 0xC5; // a cut two-byte sequence
    section[1] = 0;
    QCOMPARE(q(recordName(section, kOutputRecordSize, 0, kOutputNameSize)), QString(QChar(0xFFFD)));
}

// ---- live views -------------------------------------------------------------

void ViewsTest::inputsShowStateIconAndResistance()
{
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    // The second argument is the modem report text. Here it is empty, so the memo is not involved.
    views.showStatus(sampleStatus(), {});
    auto* grid = child<QTableWidget>(views, "online_wejscia");
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 32);

    const struct {
        int row;
        const char* name;
        int icon;
        const char* state;
        const char* resistance;
    } rows[] = {
        {0, "Drzwi wejściowe", 1, "naruszenie", "4.70"},
        {1, "", 2, "blokada", "przerwa"}, // blocked wins over violated
        {2, "", 3, "tamper", "zwarcie"},
        {3, "", 0, "ok", "zwarcie"},
        {31, "Garaż", 4, "Awaria", "zwarcie"},
    };
    for (const auto& r : rows) {
        // Column 0 shows the 1-based input number, column 1 the configured name, column 2 the
        // state text with the icon kind in UserRole, and column 3 the line resistance.
        QCOMPARE(cell(grid, r.row, 0), QString::number(r.row + 1));
        QCOMPARE(cell(grid, r.row, 1), QString::fromUtf8(r.name));
        QCOMPARE(grid->item(r.row, 2)->data(Qt::UserRole).toInt(), r.icon);
        QVERIFY(!grid->item(r.row, 2)->icon().isNull());
        QCOMPARE(cell(grid, r.row, 2), QString::fromUtf8(r.state));
        QCOMPARE(cell(grid, r.row, 3), QString::fromUtf8(r.resistance));
    }

    // The next record changes what changed.
    PanelStatus s = sampleStatus();
    // Input 1 loses its violation and its line drops to 0. Input 2 loses both its bits.
    s.violated = 0;
    s.blocked = 0;
    s.lines[0] = 0;
    views.showStatus(s, {});
    // Icon kind 0 with the "ok" text. A resistance of 0 is shown as a short, like the value 10
    // used for input 3.
    QCOMPARE(grid->item(0, 2)->data(Qt::UserRole).toInt(), 0);
    QCOMPARE(cell(grid, 0, 2), QStringLiteral("ok"));
    QCOMPARE(cell(grid, 0, 3), QStringLiteral("zwarcie"));
    QCOMPARE(cell(grid, 1, 2), QStringLiteral("ok"));
}

void ViewsTest::outputGridPlacesNamesAndLamps()
{
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    auto* grid = child<QTableWidget>(views, "online_wyjscia");
    QVERIFY(grid);
    // One row per panel output, 24 in all, already labelled from the configuration before any
    // status record arrives.
    QCOMPARE(grid->rowCount(), 24);
    QCOMPARE(cell(grid, 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(grid, 0, 1), QStringLiteral("Centrala"));
    QCOMPARE(cell(grid, 0, 2), QStringLiteral("Syrena"));
    for (int i = 8; i < 12; ++i)
        QCOMPARE(cell(grid, i, 1), QStringLiteral("KOM-8R:1 O%1").arg(i - 7));
    QCOMPARE(cell(grid, 9, 2), QStringLiteral("Brama"));
    QCOMPARE(cell(grid, 12, 1), QString());
    QCOMPARE(cell(grid, 23, 1), QStringLiteral("KOM-8R:2 O4"));

    // Collects the rows whose lamp column, column 3, holds true in UserRole.
    auto lit = [&] {
        QList<int> on;
        for (int r = 0; r < 24; ++r) {
            if (grid->item(r, 3)->data(Qt::UserRole).toBool())
                on << r;
        }
        return on;
    };
    QCOMPARE(lit(), QList<int>());
    PanelStatus s = sampleStatus();
    views.showStatus(s, {});
    // Output bits 0 and 9 light rows 0 and 9 and no others.
    QCOMPARE(lit(), (QList<int>{0, 9}));
    s.outputs = 1u << 23;
    views.showStatus(s, {});
    QCOMPARE(lit(), QList<int>{23});

    // After a link loss the same state must light the lamp again.
    views.clear();
    // clear turns every lamp off. The same record shown again must light row 23 once more, so the
    // views cannot skip cells as unchanged against the record from before the clear.
    QCOMPARE(lit(), QList<int>());
    views.showStatus(s, {});
    QCOMPARE(lit(), QList<int>{23});

    // A new configuration relabels in place.
    Configuration plain;
    // An empty configuration blanks the module locations and the names in the existing rows, and
    // the row count stays the same.
    views.setConfiguration(plain);
    QCOMPARE(cell(grid, 9, 1), QString());
    QCOMPARE(cell(grid, 0, 2), QString());
}

void ViewsTest::outputButtonsAskForTheirOutput()
{
    LiveViews views;
    QSignalSpy spy(&views, &LiveViews::outputSwitchRequested);
    // Button names use 1-based output numbers, while the signal carries the 0-based index and the
    // wanted state. output_on_3 emits (2, true) and output_off_24 emits (23, false).
    auto* on3 = child<QPushButton>(views, "output_on_3");
    auto* off24 = child<QPushButton>(views, "output_off_24");
    QVERIFY(on3 && off24);
    QCOMPARE(on3->text(), QStringLiteral("Włącz"));
    QCOMPARE(off24->text(), QStringLiteral("Wyłącz"));

    // Without a live panel a switch would wait in the queue for the next link.
    QVERIFY(!on3->isEnabled());
    views.showStatus(sampleStatus(), {});
    // Any status record enables the switches, and clear disables them again.
    QVERIFY(on3->isEnabled());
    on3->click();
    off24->click();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), (QList<QVariant>{2, true}));
    QCOMPARE(spy.at(1), (QList<QVariant>{23, false}));

    views.clear();
    QVERIFY(!off24->isEnabled());
}

void ViewsTest::zonesPowerModemNetworkAndRemoteCells()
{
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    views.setSession(lteSession());
    PanelStatus s = sampleStatus();
    views.showStatus(s, {});

    auto* zones = child<QTableWidget>(views, "online_strefy");
    auto* power = child<QTableWidget>(views, "online_status");
    auto* modem = child<QTableWidget>(views, "modem_stat");
    auto* network = child<QTableWidget>(views, "wifi_status");
    auto* remote = child<QTableWidget>(views, "remoteconnections");
    auto* bars = child<SignalBars>(views, "signal_bar");
    auto* wifi = child<SignalBars>(views, "wifi_bar");
    QVERIFY(zones && power && modem && network && remote && bars && wifi);

    // Zone state 2 shows as armed. The same state with the night flag set shows the night-armed
    // text instead.
    QCOMPARE(cell(zones, 0, 1), QStringLiteral("Dom"));
    QCOMPARE(cell(zones, 0, 2), QStringLiteral("Uzbrojony"));
    QCOMPARE(cell(zones, 1, 1), QStringLiteral("Garaż"));
    QCOMPARE(cell(zones, 1, 2), QStringLiteral("Czuwanie nocne"));

    // The power table has eight rows, with headers taken from kPowerRowHeaders.
    QCOMPARE(power->rowCount(), 8);
    for (int r = 0; r < 8; ++r)
        QCOMPARE(power->verticalHeaderItem(r)->text(), q(std::string(kPowerRowHeaders[static_cast<std::size_t>(r)])));
    // Millivolts print as volts: 13800 becomes 13.8 for the DC supply, while 5020 and 4010 become
    // 5.02 and 4.01. The analog value 2.5 prints as 2.50. The first sensor shows its temperature
    // and its percent value, and the empty second sensor shows the no-sensor text.
    const QStringList powerCells = {"13.8", "Jest", "21.5 40[%]", "brak czujnika", "2.50", "2024-03-05 07:08:09",
                                    "5.02", "4.01"};
    for (int r = 0; r < 8; ++r)
        QCOMPARE(cell(power, r, 0), powerCells[r]);

    for (int r = 0; r < 7; ++r)
        QCOMPARE(modem->verticalHeaderItem(r)->text(), q(std::string(kModemRowHeaders[static_cast<std::size_t>(r)])));
    QCOMPARE(cell(modem, 0, 0), QStringLiteral("Zalogowany"));
    QCOMPARE(cell(modem, 1, 0), QStringLiteral("Orange"));
    // Quality 20 reads as -73 dBm, which matches -113 + 2 * 20. Only the start of the cell is
    // compared.
    QVERIFY(cell(modem, 2, 0).startsWith(QStringLiteral("-73 dBm")));
    QCOMPARE(cell(modem, 3, 0), QStringLiteral("Jest"));
    // Row 5 joins the modem kind taken from modemFlags with the identified modem type. Row 6 shows
    // the software string as it came.
    QCOMPARE(cell(modem, 5, 0), QStringLiteral("modem LTE EG915U"));
    QCOMPARE(cell(modem, 6, 0), QStringLiteral("EG915UEUABR03A01M08"));
    QCOMPARE(bars->litBars(), 3);

    for (int r = 0; r < 10; ++r)
        QCOMPARE(network->verticalHeaderItem(r)->text(), q(std::string(kNetworkRowHeaders[static_cast<std::size_t>(r)])));
    // The four IP bytes are printed dotted. firmwareX10 = 12 prints as 12 / 10, that is "v1.2".
    QCOMPARE(cell(network, 0, 0), QStringLiteral("192.168.1.20"));
    QCOMPARE(cell(network, 1, 0), QStringLiteral("połączony"));
    QCOMPARE(cell(network, 3, 0), QStringLiteral("70"));
    QCOMPARE(cell(network, 9, 0), QStringLiteral("v1.2"));
    QCOMPARE(wifi->litBars(), 4);

    for (int r = 0; r < 4; ++r)
        QCOMPARE(remote->verticalHeaderItem(r)->text(), q(std::string(kRemoteRowHeaders[static_cast<std::size_t>(r)])));
    // The two set bits of remote appear in one cell, joined by a comma. The second row reads as
    // absent.
    QCOMPARE(cell(remote, 0, 0), QStringLiteral("Jest,wifi/lan"));
    QCOMPARE(cell(remote, 1, 0), QStringLiteral("Brak"));

    // Service mode overrides the zones; a TCP/IP module error blanks the network table.
    s.systemFlags |= 0x01;
    s.troubles[1] |= 0x80;
    // Quality 99 lights no modem bars.
    s.signalQuality = 99;
    views.showStatus(s, {});
    QCOMPARE(cell(zones, 0, 2), QStringLiteral("Tryb serwisowy"));
    QCOMPARE(cell(zones, 1, 2), QStringLiteral("Tryb serwisowy"));
    QCOMPARE(cell(network, 0, 0), QStringLiteral("Błąd"));
    QCOMPARE(cell(network, 9, 0), QStringLiteral("---"));
    // Once the network table is blanked, the Wi-Fi bars go dark as well, although wifiLevel is
    // unchanged.
    QCOMPARE(wifi->litBars(), 0);
    QCOMPARE(bars->litBars(), 0);
}

void ViewsTest::troubleListsFollowTheRecordAndTheLanguage()
{
    LiveViews views;
    auto* board = child<QListWidget>(views, "awariapcb");
    auto* modem = child<QListWidget>(views, "awariemodem");
    auto* modules = child<QListWidget>(views, "awarieexp");
    QVERIFY(board && modem && modules);

    PanelStatus s = sampleStatus();
    s.troubles[0] = 0x09;            // no modem connection and no SIM: only the first
    s.troubles[3] = 0x0C;            // battery before low voltage
    // Module slot 9's record, with its presence byte 9 and its byte 14 set. The list entry names
    // the module from its slot.
    s.modules[9 * 17 + 9] = 1;       // KIM-8R:2 present ...
    s.modules[9 * 17 + 14] = 1;      // ... without connection
    views.showStatus(s, {});
    QCOMPARE(items(modem), QStringList{"Brak połączenia z modemem"});
    QCOMPARE(items(board), (QStringList{"Awaria akumulatora", "Niskie napięcie zasilania< 10V"}));
    QCOMPARE(items(modules), QStringList{"KIM-8R:2 brak połączenia"});

    setLanguage(Lang::English);
    // retranslate rebuilds the list texts in English from the last record, without a new record
    // arriving.
    views.retranslate();
    QCOMPARE(items(modem), QStringList{"No connection to the modem"});
    QCOMPARE(items(board), (QStringList{"Battery failure", "Low power supply voltage <10V"}));
    QCOMPARE(items(modules), QStringList{"KIM-8R:2 no connection"});

    // A module trouble without trouble bits: the list shows by the sixth
    // record, and a language change shows it at once in the new language.
    setLanguage(Lang::Polish);
    // After the clear the trouble bytes are zeroed, so the only trouble left is in the module
    // bytes.
    views.clear();
    s.troubles = {};
    for (int i = 0; i < 6; ++i)
        views.showStatus(s, {});
    QCOMPARE(items(modules), QStringList{"KIM-8R:2 brak połączenia"});
    QVERIFY(items(board).isEmpty());
    setLanguage(Lang::English);
    views.retranslate();
    // The module entry switches language immediately, without waiting for the next record.
    QCOMPARE(items(modules), QStringList{"KIM-8R:2 no connection"});
}

void ViewsTest::modemReportMemo()
{
    LiveViews views;
    auto* memo = child<QPlainTextEdit>(views, "monitor_memo");
    QVERIFY(memo && memo->isReadOnly());
    PanelStatus s = sampleStatus();

    // Not announced by the record, or the text standing for a failed receive: not added.
    views.showStatus(s, QStringLiteral("stale"));
    // From here on the record announces a report. Even so, "---" and an empty string are still
    // dropped.
    s.modemFlags |= 0x01;
    views.showStatus(s, QStringLiteral("---"));
    views.showStatus(s, QString());
    QCOMPARE(memo->toPlainText(), QString());

    // Peer text: shown as it stands, never as markup; CR LF becomes one line end.
    views.showStatus(s, QStringLiteral(" 05.03.24 07:08 <b>servingcell</b>,LTE\r\n,26003"));
    // The markup-like text stays literal, and the CR LF pair becomes a single line end, leaving
    // two lines.
    QCOMPARE(memo->toPlainText(), QStringLiteral(" 05.03.24 07:08 <b>servingcell</b>,LTE\n,26003"));

    // More than 2000 reports: emptied before the next.
    for (int i = 1; i < 2001; ++i)
        views.showStatus(s, QStringLiteral("r%1").arg(i));
    // The loop adds 2000 one-line reports. Together with the two-line first report, the memo holds
    // 2002 blocks.
    QCOMPARE(memo->blockCount(), 2002);
    views.showStatus(s, QStringLiteral("after"));
    // The block count is now over 2000, so the memo is emptied before "after" is appended, leaving
    // only that line.
    QCOMPARE(memo->toPlainText(), QStringLiteral("after"));
}

void ViewsTest::serviceSwitchEverySeventhRecord()
{
    LiveViews views;
    QSignalSpy spy(&views, &LiveViews::serviceIndication);
    PanelStatus s = sampleStatus();
    s.systemFlags |= 0x01;
    // Six records in service mode emit nothing. The seventh emits the old and the new state as
    // (false, true).
    for (int i = 0; i < 6; ++i)
        views.showStatus(s, {});
    QCOMPARE(spy.count(), 0);
    views.showStatus(s, {});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QList<QVariant>{false, true}));
    // With the flag cleared, the change is only reported on the next seventh record, the
    // fourteenth overall, as (true, false).
    s.systemFlags &= ~0x01;
    for (int i = 0; i < 7; ++i)
        views.showStatus(s, {});
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1), (QList<QVariant>{true, false}));
}

void ViewsTest::repeatedRecordChangesNoCell()
{
    // Five records a second: cells whose text stands still are not touched.
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    views.setSession(lteSession());
    PanelStatus s = sampleStatus();
    views.showStatus(s, {});
    // The spies are attached after the first record, so only changes made by later records are
    // counted.
    QList<QSignalSpy*> spies;
    for (Page* p : views.pages()) {
        for (QTableWidget* t : p->findChildren<QTableWidget*>())
            spies << new QSignalSpy(t->model(), &QAbstractItemModel::dataChanged);
    }
    // Seven tables: inputs, outputs, zones, power, modem, network and remote connections.
    QCOMPARE(spies.size(), 7);
    views.showStatus(s, {});
    int changes = 0;
    for (QSignalSpy* spy : spies)
        changes += static_cast<int>(spy->count());
    QCOMPARE(changes, 0);

    // One input and one output changing touch their own cells only.
    s.violated |= 1ULL << 5;
    s.outputs |= 1u << 4;
    views.showStatus(s, {});
    QSet<QString> touched;
    for (QSignalSpy* spy : spies) {
        for (const QList<QVariant>& args : *spy) {
            const auto from = args.at(0).toModelIndex();
            const auto to = args.at(1).toModelIndex();
            // Each emission must cover exactly one cell. The table is found through the model's
            // parent, which is the widget owning it.
            QCOMPARE(from, to);
            touched << QStringLiteral("%1:%2,%3")
                           .arg(from.model()->parent()->objectName())
                           .arg(from.row())
                           .arg(from.column());
        }
    }
    // Only input 6's state cell (row 5, column 2) and output 5's lamp (row 4, column 3) change.
    // The resistance cell stays untouched because lines did not change.
    QCOMPARE(touched, (QSet<QString>{"online_wejscia:5,2", "online_wyjscia:4,3"}));
    qDeleteAll(spies);
}

void ViewsTest::clearEmptiesTheLiveCells()
{
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    views.setSession(lteSession());
    PanelStatus s = sampleStatus();
    // Trouble bits and an announced report are set so the clear can be checked on the lists and on
    // the memo too.
    s.troubles[0] = 0x09;
    s.modemFlags |= 0x01;
    views.showStatus(s, QStringLiteral("report"));
    views.clear();

    auto* inputs = child<QTableWidget>(views, "online_wejscia");
    for (int r = 0; r < 32; ++r) {
        // A cleared state cell holds -1 in UserRole, which keeps it apart from 0, the kind used
        // for "ok".
        QCOMPARE(inputs->item(r, 2)->data(Qt::UserRole).toInt(), -1);
        QCOMPARE(cell(inputs, r, 2), QStringLiteral("---"));
        QCOMPARE(cell(inputs, r, 3), QStringLiteral("---"));
    }
    // Names stay: they come from the configuration.
    QCOMPARE(cell(inputs, 0, 1), QStringLiteral("Drzwi wejściowe"));
    // Every row of these four single-column tables shows "---" after the clear.
    for (const char* name : {"online_status", "modem_stat", "wifi_status", "remoteconnections"}) {
        auto* t = child<QTableWidget>(views, name);
        for (int r = 0; r < t->rowCount(); ++r)
            QCOMPARE(cell(t, r, 0), QStringLiteral("---"));
    }
    auto* zones = child<QTableWidget>(views, "online_strefy");
    QCOMPARE(cell(zones, 0, 2), QStringLiteral("---"));
    QCOMPARE(cell(zones, 0, 1), QStringLiteral("Dom"));
    QCOMPARE(child<SignalBars>(views, "signal_bar")->litBars(), 0);
    QVERIFY(items(child<QListWidget>(views, "awariemodem")).isEmpty());
    // The memo is a log, not a live cell.
    QCOMPARE(child<QPlainTextEdit>(views, "monitor_memo")->toPlainText(), QStringLiteral("report"));

    // The lists come back with the next record even though its bits did not change.
    views.showStatus(s, {});
    // The modem list comes back from a record whose trouble bits equal those from before the
    // clear, so the clear must also drop whatever the lists compare against.
    QCOMPARE(items(child<QListWidget>(views, "awariemodem")), QStringList{"Brak połączenia z modemem"});
}

void ViewsTest::retranslateChangesHeadersAndLiveTexts()
{
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    views.showStatus(sampleStatus(), {});
    setLanguage(Lang::English);
    views.retranslate();

    QStringList titles;
    // The titles come from the page registry's keys, translated through ui() in the current
    // language.
    for (const char* id : {"status.inputs", "status.outputs", "status.zones_power", "status.modem_network", "status.troubles"})
        titles << ui(findPage(id)->titleKey);
    QCOMPARE(titles, (QStringList{"Input status", "Output status", "Zones and power", "Modem and network",
                                  "Current troubles"}));

    auto* inputs = child<QTableWidget>(views, "online_wejscia");
    QCOMPARE(inputs->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    QCOMPARE(cell(inputs, 1, 2), QStringLiteral("blocked"));
    auto* outputs = child<QTableWidget>(views, "online_wyjscia");
    // The board's location text is translated, while module locations read the same in both
    // languages.
    QCOMPARE(cell(outputs, 0, 1), QStringLiteral("Control panel"));
    QCOMPARE(cell(outputs, 8, 1), QStringLiteral("KOM-8R:1 O1"));
    QCOMPARE(child<QPushButton>(views, "output_on_1")->text(), QStringLiteral("Turn on"));
    QCOMPARE(child<QPushButton>(views, "output_off_1")->text(), QStringLiteral("Turn off"));
    auto* power = child<QTableWidget>(views, "online_status");
    QCOMPARE(power->verticalHeaderItem(0)->text(), QStringLiteral("DC supply voltage [V]"));
    QCOMPARE(cell(power, 1, 0), QStringLiteral("Active"));
    QCOMPARE(child<QTableWidget>(views, "modem_stat")->verticalHeaderItem(4)->text(), QStringLiteral("Modem state"));
    QCOMPARE(cell(child<QTableWidget>(views, "online_strefy"), 0, 2), QStringLiteral("Armed"));
    QCOMPARE(child<QTableWidget>(views, "remoteconnections")->verticalHeaderItem(3)->text(),
             QStringLiteral("Connection to the monitoring station"));
}

// ---- event page -------------------------------------------------------------

void ViewsTest::eventGridShowsTheCoresRows()
{
    const auto events = sampleEvents();
    EventsPage page;
    page.showEvents(recordBytes(events), static_cast<int>(events.size()));

    // A separate EventStore fed the same bytes and count gives the expected rows, independently of
    // the page.
    auto store = std::make_unique<EventStore>();
    const QByteArray bytes = recordBytes(events);
    store->assign(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
                  static_cast<int32_t>(events.size()));
    const auto expected = store->rows(Lang::Polish);
    QCOMPARE(expected.size(), events.size() - 1); // code 57 has no row

    auto* grid = page.findChild<QTableView*>(QStringLiteral("lista_zdarzen"));
    QVERIFY(grid);
    QAbstractItemModel* m = grid->model();
    QCOMPARE(m->columnCount(), 5);
    QCOMPARE(m->rowCount(), static_cast<int>(expected.size()));
    const auto headers = eventColumnHeaders(Lang::Polish);
    for (int c = 0; c < 5; ++c)
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), q(headers[static_cast<std::size_t>(c)]));
    for (int r = 0; r < m->rowCount(); ++r) {
        const EventRow& e = expected[static_cast<std::size_t>(r)];
        // The five columns are id, date, name, source and details, in that order.
        const QStringList want = {QString::number(e.id), q(e.event.date), q(e.event.name), q(e.event.source),
                                  q(e.event.details)};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(m->index(r, c).data().toString(), want[c]);
    }
    // Ids follow the store, so they skip the record without a row.
    QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("3"));
}

void ViewsTest::eventCountsOutsideTheStoreAreBounded()
{
    // A full memory from the virtual panel: 1500 events in one model reset.
    PanelModel panel(PanelIdentity{}, 7, 1500, false);
    std::vector<EventBytes> all = panel.events.newest(1500);
    QCOMPARE(static_cast<int>(all.size()), 1500);
    EventsPage page;
    QElapsedTimer timer;
    timer.start();
    page.showEvents(recordBytes(all), 1500);
    // Loading all 1500 records in one reset must take under five seconds.
    QVERIFY2(timer.elapsed() < 5000, "1500 events took too long");
    // More than 1400 rows are required, which leaves room for records whose code has no row.
    QVERIFY(page.rowCount() > 1400);

    const struct {
        const char* name;
        int records;
        int count;
    } cases[] = {
        {"count past the store", 1500, 1600},
        {"count past the records sent", 10, 1499},
        {"negative count", 10, -5},
        {"no records", 0, 3},
    };
    // For each case, the page must show exactly as many rows as a store built from the same bytes
    // and count, and never more than the records actually sent. A count past the bytes or a
    // negative count must not read beyond them.
    for (const auto& c : cases) {
        std::vector<EventBytes> some(all.begin(), all.begin() + c.records);
        page.showEvents(recordBytes(some), c.count);
        auto store = std::make_unique<EventStore>();
        const QByteArray b = recordBytes(some);
        store->assign(std::span(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())),
                      c.count);
        QVERIFY2(page.rowCount() == static_cast<int>(store->rows(Lang::Polish).size()), c.name);
        QVERIFY2(page.rowCount() <= std::max(c.records, 0), c.name);
    }
}

void ViewsTest::eventExportWritesTheCoresBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto events = sampleEvents();
    EventsPage page;
    page.showEvents(recordBytes(events), static_cast<int>(events.size()));

    const QString mine = dir.filePath(QStringLiteral("zdarzenia.csv"));
    const QString core = dir.filePath(QStringLiteral("core.csv"));
    QString error;
    // On success exportCsv returns true and leaves the error text empty.
    QVERIFY2(page.exportCsv(mine, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    // writeEventsCsv returns an empty string on success. The page's file must match its output
    // byte for byte.
    QCOMPARE(writeEventsCsv(core.toStdString(), page.rows(), Lang::Polish), std::string());
    const QByteArray bytes = readAll(mine);
    QCOMPARE(bytes, readAll(core));
    // The name with a comma, quotes and a line end is one quoted cell.
    const auto parsed = parseCsv(bytes.toStdString());
    QVERIFY(parsed);
    // One header line plus one line per row. The quoted line end inside the name does not add an
    // extra row.
    QCOMPARE(parsed->size(), page.rows().size() + 1);
    bool found = false;
    for (const CsvRow& row : *parsed)
        found = found || std::any_of(row.begin(), row.end(), [](const std::string& c) {
                    return c.find("Kowalski, \"Jan\"\nmgr") != std::string::npos;
                });
    QVERIFY(found);

    // A file that cannot be written: false with the reason, nothing left behind.
    const QString bad = dir.filePath(QStringLiteral("missing/zdarzenia.csv"));
    QVERIFY(!page.exportCsv(bad, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(bad));
}

void ViewsTest::eventButtonsPostRequestsAndClearTheGrid()
{
    const auto events = sampleEvents();
    EventsPage page;
    // requestPosted records each read request the read buttons post.
    QSignalSpy spy(&page, &EventsPage::requestPosted);
    auto* all = page.findChild<QPushButton*>(QStringLiteral("ReadEvents"));
    auto* last = page.findChild<QPushButton*>(QStringLiteral("readlast100"));
    auto* save = page.findChild<QPushButton*>(QStringLiteral("savetofile"));
    QVERIFY(all && last && save);
    QCOMPARE(all->text(), QStringLiteral("Odczytaj wszystkie zdarzenia"));
    QCOMPARE(last->text(), QStringLiteral("Odczytaj ostatnie 100 zdarzeń"));
    QCOMPARE(save->text(), QStringLiteral("Zapisz zdarzenia do pliku"));

    // Both read buttons stay disabled until setConnected(true).
    QVERIFY(!all->isEnabled() && !last->isEnabled());
    page.setConnected(true);
    QVERIFY(all->isEnabled() && last->isEnabled());

    page.showEvents(recordBytes(events), static_cast<int>(events.size()));
    QVERIFY(page.rowCount() > 0);
    all->click();
    QCOMPARE(spy.count(), 1);
    // "Read all" posts (4, 1), and the grid is emptied at once, before any reply arrives.
    QCOMPARE(spy.at(0), (QList<QVariant>{4, 1}));
    QCOMPARE(page.rowCount(), 0);
    QCOMPARE(page.findChild<QTableView*>(QStringLiteral("lista_zdarzen"))->model()->rowCount(), 0);

    page.showEvents(recordBytes(events), static_cast<int>(events.size()));
    last->click();
    // "Last 100" posts (4, 0) and likewise empties the grid.
    QCOMPARE(spy.at(1), (QList<QVariant>{4, 0}));
    QCOMPARE(page.rowCount(), 0);

    page.setConnected(false);
    QVERIFY(!all->isEnabled() && !last->isEnabled());
    // Saving does not depend on the link: it stays enabled after disconnecting.
    QVERIFY(save->isEnabled());
}

void ViewsTest::eventSaveButtonAsksAndReports()
{
    QTemporaryDir dir;
    const auto events = sampleEvents();
    ScriptedEventsPage page;
    page.showEvents(recordBytes(events), static_cast<int>(events.size()));
    QSignalSpy status(&page, &EventsPage::statusMessage);
    auto* save = page.findChild<QPushButton*>(QStringLiteral("savetofile"));

    // Cancelled: nothing written, nothing said.
    save->click();
    QCOMPARE(page.asked, 1);
    QVERIFY(QDir(dir.path()).isEmpty());
    QCOMPARE(status.count(), 0);

    page.nextPath = dir.filePath(QStringLiteral("log.csv"));
    save->click();
    QVERIFY(QFile::exists(page.nextPath));
    QCOMPARE(status.count(), 1);
    // The status message ends with the path that was written.
    QVERIFY(status.at(0).at(0).toString().endsWith(page.nextPath));
    QVERIFY(page.errors.isEmpty());

    page.nextPath = dir.filePath(QStringLiteral("no/such/dir.csv"));
    save->click();
    // The parent directory does not exist, so the write fails. The error is reported through the
    // hook with the write-error prefix, and no status message is added.
    QCOMPARE(page.errors.size(), 1);
    QVERIFY(page.errors[0].startsWith(QStringLiteral("Błąd zapisu pliku")));
    QCOMPARE(status.count(), 1);
}

void ViewsTest::eventPageRetranslatesRowsAndExport()
{
    QTemporaryDir dir;
    const auto events = sampleEvents();
    EventsPage page;
    page.showEvents(recordBytes(events), static_cast<int>(events.size()));
    setLanguage(Lang::English);
    // Switching language rebuilds the rows in English from the records already held, without
    // reading them again.
    page.retranslate();

    QCOMPARE(ui(findPage("events")->titleKey), QStringLiteral("System event memory"));
    QCOMPARE(page.findChild<QPushButton*>(QStringLiteral("ReadEvents"))->text(), QStringLiteral("Read all events"));
    QAbstractItemModel* m = page.findChild<QTableView*>(QStringLiteral("lista_zdarzen"))->model();
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date and time"));

    auto store = std::make_unique<EventStore>();
    const QByteArray b = recordBytes(events);
    store->assign(std::span(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())),
                  static_cast<int32_t>(events.size()));
    const auto english = store->rows(Lang::English);
    QCOMPARE(m->rowCount(), static_cast<int>(english.size()));
    QCOMPARE(m->index(0, 2).data().toString(), q(english[0].event.name));
    // This guards the check above: the first row's name must differ between the two languages, or
    // the comparison would prove nothing.
    QVERIFY(english[0].event.name != store->rows(Lang::Polish)[0].event.name);

    // The export holds what the grid shows.
    const QString path = dir.filePath(QStringLiteral("en.csv"));
    // A null error pointer is accepted.
    QVERIFY(page.exportCsv(path, nullptr));
    // The export must match eventsCsv applied to the English rows, so the file holds what the grid
    // shows.
    QCOMPARE(readAll(path).toStdString(), eventsCsv(english, Lang::English));
}

void ViewsTest::eventColumnsFitHeadersAndTextsInEveryLanguage()
{
    // The panel's own log has long sources ("kodem użytkownika", Slovak "používateľským kódom").
    PanelModel panel(PanelIdentity{}, 7, 120, false);
    ScriptedEventsPage page;
    // The page is shown at a fixed size so the column widths are actually laid out before they are
    // measured.
    page.resize(860, 620);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* grid = page.findChild<QTableView*>(QStringLiteral("lista_zdarzen"));
    for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
        setLanguage(lang);
        page.retranslate();
        // Each language is checked on an empty grid and then with rows, so the widths must fit the
        // headers alone as well as the texts.
        for (const bool withRows : {false, true}) {
            if (withRows)
                page.showEvents(recordBytes(panel.events.newest(120)), 120);
            else
                page.findChild<QPushButton*>(QStringLiteral("readlast100"))->click(); // empties the grid
            const QFontMetrics fm = grid->fontMetrics();
            // Every column but the last (which takes the rest) shows its header and texts whole.
            for (int c = 0; c < 4; ++c) {
                // The width needed is the wider of the header and every cell text in the column,
                // measured in the grid's font. The column must be strictly wider than that.
                int widest = fm.horizontalAdvance(grid->model()->headerData(c, Qt::Horizontal).toString());
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    widest = std::max(widest, fm.horizontalAdvance(grid->model()->index(r, c).data().toString()));
                QVERIFY2(grid->columnWidth(c) > widest,
                         qPrintable(QStringLiteral("language %1, column %2").arg(static_cast<int>(lang)).arg(c)));
            }
        }
    }
}

void ViewsTest::eventExportDialogSpeaksTheLanguage()
{
    const auto events = sampleEvents();
    EventsPage page;
    page.showEvents(recordBytes(events), static_cast<int>(events.size()));
    const struct {
        Lang lang;
        const char* title;
        const char* name;
        const char* filter;
    } cases[] = {
        {Lang::Polish, "Eksport zdarzeń do pliku CSV", "zdarzenia.csv", "Pliki CSV (*.csv)"},
        {Lang::English, "Export events to a CSV file", "events.csv", "CSV files (*.csv)"},
        {Lang::Slovak, "Export udalostí do súboru CSV", "udalosti.csv", "Súbory CSV (*.csv)"},
    };
    // The Slovak texts live in the language file only.
    QVERIFY(loadLanguageTable().problems.isEmpty());
    // The guard reinstalls the built-in table when the test returns, including when a comparison
    // fails part-way.
    const auto builtinOnly = qScopeGuard([] { installLanguageTable(nullptr); });
    for (const auto& c : cases) {
        setLanguage(c.lang);
        page.retranslate();
        QString title, name, filter;
        // The callback reads the file dialog's title, its proposed file name and its filters, then
        // rejects it so the click returns.
        onModal<QFileDialog>([&](QFileDialog* d) {
            title = d->windowTitle();
            name = QFileInfo(d->selectedFiles().value(0)).fileName();
            filter = d->nameFilters().join('|');
            d->reject();
        });
        page.findChild<QPushButton*>(QStringLiteral("savetofile"))->click();
        QCOMPARE(title, QString::fromUtf8(c.title));
        QCOMPARE(name, QString::fromUtf8(c.name));
        QCOMPARE(filter, QString::fromUtf8(c.filter));
    }
}

void ViewsTest::emptyEventExportWritesNothing()
{
    QTemporaryDir dir;
    ScriptedEventsPage page;
    page.nextPath = dir.filePath(QStringLiteral("empty.csv"));
    QSignalSpy status(&page, &EventsPage::statusMessage);
    // Nothing read yet: said so, no file asked for, none written.
    page.findChild<QPushButton*>(QStringLiteral("savetofile"))->click();
    QCOMPARE(page.asked, 0);
    QCOMPARE(page.notices, QStringList{ui("DM_VIEW_EVENTS_NOTHING")});
    QCOMPARE(status.count(), 1);
    QString error;
    // Calling exportCsv directly fails the same way, returns the same text and leaves the
    // directory empty.
    QVERIFY(!page.exportCsv(page.nextPath, &error));
    QCOMPARE(error, ui("DM_VIEW_EVENTS_NOTHING"));
    QVERIFY(QDir(dir.path()).isEmpty());
    QVERIFY(page.errors.isEmpty());
}

// ---- look -------------------------------------------------------------------

void ViewsTest::screenshots()
{
    // Set DM_VIEWS_SHOTS to a folder to get a picture of each page.
    const QString folder = qEnvironmentVariable("DM_VIEWS_SHOTS");
    // The test is skipped unless DM_VIEWS_SHOTS names a folder.
    if (folder.isEmpty())
        QSKIP("DM_VIEWS_SHOTS not set");
    LiveViews views;
    views.setConfiguration(*sampleConfig());
    views.setSession(lteSession());
    PanelStatus s = sampleStatus();
    // Extra trouble bits, a module trouble and an announced report are set so every list and the
    // memo have content in the pictures.
    s.troubles[0] = 0x20;
    s.troubles[2] = 0x08;
    s.troubles[3] = 0x0C;
    s.modules[9 * 17 + 9] = 1;
    s.modules[9 * 17 + 14] = 1;
    s.modemFlags |= 0x01;
    views.showStatus(s, QStringLiteral(" 05.03.24 07:08 servingcell,NOCONN,LTE,FDD,260,03,1A2B3C,123,1650,3,4,4,"
                                       "2B0C,-95,-11,-64,13,39"));
    PanelModel panel(PanelIdentity{}, 7, 120, false);
    EventsPage events;
    events.setConnected(true);
    events.showEvents(recordBytes(panel.events.newest(120)), 120);
    // The event page is added to the live pages. Each page is shown at the same size, grabbed, and
    // saved under its object name as a PNG file.
    QList<Page*> pages = views.pages();
    pages << &events;
    for (Page* p : pages) {
        p->resize(860, 620);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QVERIFY(p->grab().save(QDir(folder).filePath(p->objectName() + QStringLiteral(".png"))));
        p->hide();
    }
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot, calling init
// before each one.
QTEST_MAIN(ViewsTest)
#include "tst_views.moc"
