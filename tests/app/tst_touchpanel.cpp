// The touch panel page driven through its widgets: the screens sent to and
// read from the virtual panel, the tiles' places after a drag, the widget
// properties' rules, the settings record's defaults and copies, copy and
// paste between slots, a keypad slot, and undo of each step.
#include "app/pages/ModulesPage.h"
#include "app/pages/TouchPanelPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/DemoPanel.h"
#include "app/shell/MainWindow.h"

#include "core/config/Layout.h"
#include "core/config/Modules.h"
#include "core/protocol/Requests.h"
#include "core/screens/Screens.h"

#include "PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// Copies the span into a vector, so a snapshot is not affected by later edits.
std::vector<uint8_t> bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

// The screens block of one slot, the part sent to and read from the panel.
std::vector<uint8_t> block(MainWindow& w, int slot) { return bytes(screens::touchBlock(w.config().records(), slot)); }

// The settings record of one slot, kept in the section that touchPanelSection picks for that slot.
std::vector<uint8_t> record(MainWindow& w, int slot)
{
    return bytes(w.config().records()[screens::touchPanelSection(slot)]);
}

// A view into the records, not a copy, so it shows any later edit.
std::span<const uint8_t> widget(MainWindow& w, int slot, int index)
{
    return screens::touchWidget(w.config().records(), slot, index);
}

// As a user picks an item of a combo box.
void pick(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices. Emitting it
    // here runs the page's handler as a user pick would.
    emit box->activated(index);
}

// The request's outcome as the task reports it; 0 while none came.
class RequestWatch : public QObject {
public:
    // Only outcomes of the given request code are kept. A reported 0 becomes -1, so that 0 keeps
    // meaning that no outcome came.
    RequestWatch(MainWindow& w, int code)
    {
        connect(w.task(), &LinkTask::requestDone, this, [this, code](int done, int r) {
            if (done == code)
                result = r == 0 ? -1 : r;
        });
    }
    int result = 0;
};

} // namespace

class TestTouchPanel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<DiscardingWindow> makeWindow()
    {
        return makePageWindow<DiscardingWindow>(dir_, {.linkTimeScale = 0.3, .size = QSize(1200, 900)});
    }

    static TouchPanelPage* open(MainWindow& w, int slot = 0)
    {
        auto* page = openPage<TouchPanelPage>(w, "screens.touch");
        if (page) {
            // The screens tab, index 1, is shown after the slot is picked. Tests that edit the
            // settings switch to tab 0 themselves.
            page->selectSlot(slot);
            child<QTabWidget>(page, "dxt_tabs")->setCurrentIndex(1);
        }
        return page;
    }

    static void connectDemo(MainWindow& w)
    {
        w.connectCommand();
        // Connecting to the demo panel can take a while at this link time scale, hence the 15 s
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 15000);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // init runs before each test, so removing the stored settings file makes every test start
    // without settings left by an earlier one.
    void init() { QFile::remove(dir_.filePath(QStringLiteral("config.ini"))); }

    void screensSentToThePanelAndReadBack()
    {
        auto w = makeWindow();
        auto* page = open(*w, 1);
        QVERIFY(page);
        auto* send = child<QPushButton>(page, "sendscreens");
        auto* read = child<QPushButton>(page, "readscreens");
        // Both transfer buttons stay disabled until a panel is connected.
        QVERIFY(!send->isEnabled() && !read->isEnabled());
        connectDemo(*w);
        QTRY_VERIFY(send->isEnabled() && read->isEnabled());

        page->selectTile(7);
        pick(child<QComboBox>(page, "widget_typeM"), 13);
        auto* caption = child<QLineEdit>(page, "widget_text");
        typeInto(caption, QStringLiteral("Zdarzenia źródło"));
        // The caption sits in bytes 7 to 36 of the widget record, 30 bytes. The label shows the
        // widget type's name, not the caption.
        QCOMPARE(screens::captionOf(widget(*w, 1, 7).subspan(7, 30)), std::string("Zdarzenia źródło"));
        QCOMPARE(child<QLabel>(page, "widgetlabel")->text(), QStringLiteral("Historia zdarzeń"));
        const std::vector<uint8_t> sent = block(*w, 1);

        {
            RequestWatch done(*w, rq::WriteScreens);
            send->click();
            QTRY_VERIFY_WITH_TIMEOUT(done.result != 0, 20000);
            QCOMPARE(done.result, int(rw::OkChar));
        }
        const ScreenImage held = w->demoPanel()->panel().screens();
        // Slot 1's block lies one slot size into the panel's screen image.
        QVERIFY(std::equal(sent.begin(), sent.end(), held.begin() + kScreenSlotSize));

        // Changed here, then the panel's screens replace the change.
        typeInto(caption, QStringLiteral("Inny"));
        // The local change makes the block differ, so the read below has something to replace.
        QVERIFY(block(*w, 1) != sent);
        {
            RequestWatch done(*w, rq::ReadScreens);
            read->click();
            QTRY_VERIFY_WITH_TIMEOUT(done.result != 0, 20000);
            QCOMPARE(done.result, int(rw::OkChar));
        }
        // The read puts the panel's screens back in the block and in the caption box.
        QCOMPARE(block(*w, 1), sent);
        QCOMPARE(caption->text(), QStringLiteral("Zdarzenia źródło"));
        // The read is one step: undo brings the local change back.
        w->editing().undo();
        QCOMPARE(screens::captionOf(widget(*w, 1, 7).subspan(7, 30)), std::string("Inny"));
        QCOMPARE(caption->text(), QStringLiteral("Inny"));
    }

    void aFailedReadChangesNothing()
    {
        auto w = makeWindow();
        auto* page = open(*w);
        connectDemo(*w);
        page->selectTile(0);
        pick(child<QComboBox>(page, "widget_typeM"), 29);
        const std::vector<uint8_t> before = block(*w, 0);
        const QString undoBefore = w->editing().undoLabel();
        // The panel goes silent: the read gets no answer.
        w->demoPanel()->stop();
        RequestWatch done(*w, rq::ReadScreens);
        child<QPushButton>(page, "readscreens")->click();
        QTRY_VERIFY_WITH_TIMEOUT(done.result != 0 || !w->isConnected(), 30000);
        QVERIFY(done.result != int(rw::OkChar));
        QCOMPARE(block(*w, 0), before);
        // An unchanged undo label shows that the failed read recorded no step.
        QCOMPARE(w->editing().undoLabel(), undoBefore);
    }

    void sendingWithoutAPanelSendsNothing()
    {
        auto w = makeWindow();
        auto* page = open(*w);
        const std::vector<uint8_t> before = block(*w, 0);
        page->sendScreens();
        page->readScreens();
        page->restartPanels();
        // With no link task, the three calls must return without sending anything and without
        // editing.
        QVERIFY(!w->task());
        QCOMPARE(block(*w, 0), before);
    }

    void widgetsTakeThePlaceOfTheirTile_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("screen");
        // Each row gives the source and target tiles, then the x, y and screen byte the target
        // must hold. Tiles 15 to 29 are on the second screen, whose byte is 1.
        QTest::newRow("7 on screen 1") << 2 << 7 << 204 << 95 << 0;
        QTest::newRow("15 first of screen 2") << 3 << 15 << 28 << 18 << 1;
        QTest::newRow("29 last") << 0 << 29 << 380 << 172 << 1;
    }
    void widgetsTakeThePlaceOfTheirTile()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, screen);
        auto w = makeWindow();
        auto* page = open(*w);
        // A file's places that do not fit the tiles.
        w->editing().apply(QStringLiteral("setup"), [&](WorkingRecords& r) {
            // The source gets type 9 and 0x55 in bytes 2 to 6, a place that matches no tile, and
            // the target is emptied. The expected x, y and screen therefore come from the target
            // tile alone.
            const auto a = screens::touchWidget(r, 0, from);
            a[0] = 9;
            a[2] = a[3] = a[4] = a[5] = a[6] = 0x55;
            screens::putCaption(a.subspan(7, 30), "Salon");
            screens::touchWidget(r, 0, to)[0] = 0;
        });
        const std::vector<uint8_t> before = block(*w, 0);
        const std::vector<uint8_t> moved = bytes(widget(*w, 0, from));
        // Dragged with the mouse onto the other tile, of either screen.
        QWidget* source = lists(page, from)->viewport();
        QWidget* target = lists(page, to)->viewport();
        // Both points are centres of list items. A tile's row is tile % 15, so tile 29 is row 14
        // of the second list.
        const QPoint a = lists(page, from)->visualItemRect(lists(page, from)->item(from % 15)).center();
        // The release is sent to the source viewport, so the target point is mapped into source
        // coordinates through global coordinates.
        const QPoint b = source->mapFromGlobal(
            target->mapToGlobal(lists(page, to)->visualItemRect(lists(page, to)->item(to % 15)).center()));
        QTest::mousePress(source, Qt::LeftButton, {}, a);
        // A short first move passes the drag threshold before the move to the target.
        QTest::mouseMove(source, a + QPoint(12, 12));
        QTest::mouseMove(source, b);
        QTest::mouseRelease(source, Qt::LeftButton, {}, b);
        const auto now = widget(*w, 0, to);
        QCOMPARE(int(now[0]), 9);
        // x and y are 16-bit little-endian: low byte first, high byte shifted by 8.
        QCOMPARE(now[2] | now[3] << 8, x);
        QCOMPARE(now[4] | now[5] << 8, y);
        QCOMPARE(int(now[6]), screen);
        QCOMPARE(screens::captionOf(now.subspan(7, 30)), std::string("Salon"));
        // Everything from byte 7 on, caption included, moves unchanged. Only the place bytes are
        // rewritten.
        QVERIFY(std::equal(moved.begin() + 7, moved.end(), now.begin() + 7));
        QCOMPARE(int(widget(*w, 0, from)[0]), 0);
        QCOMPARE(page->selectedTile(), to);
        QCOMPARE(lists(page, to)->currentRow(), to % 15);
        QCOMPARE(lists(page, to)->currentItem()->text(), QStringLiteral("Salon"));
        w->editing().undo();
        // The whole drag is one step: a single undo restores the block.
        QCOMPARE(block(*w, 0), before);
    }

    void deleteEmptiesTheSelectedTile()
    {
        auto w = makeWindow();
        auto* page = open(*w);
        // Default screens give tile 1 type 3, which the undo must bring back.
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) { screens::defaultTouchScreens(r, 0); });
        page->selectTile(1);
        auto* list = child<TouchTileList>(page, "ekrany");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(int(widget(*w, 0, 1)[0]), 0);
        QCOMPARE(child<QComboBox>(page, "widget_typeM")->currentIndex(), 0);
        // An emptied tile shows type 0 and the empty properties page.
        QCOMPARE(child<QStackedWidget>(page, "widget_props")->currentWidget()->objectName(), QStringLiteral("props_pusta_page"));
        w->editing().undo();
        QCOMPARE(int(widget(*w, 0, 1)[0]), 3);
    }

    void armAndDisarmKeepOnePartition_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("zone1");
        QTest::addColumn<QString>("zone2");
        QTest::newRow("arm full") << 1 << "s1_check" << "s2_check";
        QTest::newRow("arm night") << 2 << "s1_check" << "s2_check";
        QTest::newRow("disarm") << 3 << "ds1_check" << "ds2_check";
    }
    void armAndDisarmKeepOnePartition()
    {
        QFETCH(int, type);
        QFETCH(QString, zone1);
        QFETCH(QString, zone2);
        auto w = makeWindow();
        auto* page = open(*w);
        page->selectTile(20);
        pick(child<QComboBox>(page, "widget_typeM"), type);
        // A new arm widget starts on partition 1.
        QCOMPARE(widget(*w, 0, 20)[37] & 0x03, 0x01);
        auto* s1 = child<QCheckBox>(page, zone1);
        auto* s2 = child<QCheckBox>(page, zone2);
        QVERIFY(s1->isChecked() && !s2->isChecked());
        s2->click();
        QCOMPARE(widget(*w, 0, 20)[37] & 0x03, 0x03);
        s1->click();
        QCOMPARE(widget(*w, 0, 20)[37] & 0x03, 0x02);
        // Clearing the last partition is refused: partition 1 is stored and shown instead of none.
        s2->click(); // none left: partition 1 is stored and shown
        QCOMPARE(widget(*w, 0, 20)[37] & 0x03, 0x01);
        QVERIFY(s1->isChecked() && !s2->isChecked());
        // Clicking another tile and back shows what is stored.
        page->selectTile(21);
        page->selectTile(20);
        QVERIFY(s1->isChecked());
        w->editing().undo();
        // The undo reverses only that last click, which turned 0x02 into 0x01.
        QCOMPARE(widget(*w, 0, 20)[37] & 0x03, 0x02);
        QVERIFY(!s1->isChecked() && s2->isChecked());
    }

    void shutterListOnlyWithTheShutterScreen()
    {
        auto w = makeWindow();
        auto* page = open(*w);
        page->selectTile(10);
        pick(child<QComboBox>(page, "widget_typeM"), 41);
        QCOMPARE(child<QStackedWidget>(page, "widget_props")->currentWidget()->objectName(), QStringLiteral("props_outs"));
        pick(child<QComboBox>(page, "outfunction"), 1);
        auto* screen = child<QCheckBox>(page, "showshutterscreen");
        auto* list = child<QListWidget>(page, "shutterslist");
        // The list is hidden until the screen box is ticked.
        QVERIFY(!list->isVisible() && !screen->isChecked());
        pick(child<QComboBox>(page, "shutterfunction"), 2); // stop
        QCOMPARE(int(widget(*w, 0, 10)[41]), 1);
        QCOMPARE(int(widget(*w, 0, 10)[44]), 5);
        screen->click();
        QVERIFY(list->isVisible());
        list->item(2)->setCheckState(Qt::Checked);
        list->item(15)->setCheckState(Qt::Checked);
        const auto now = widget(*w, 0, 10);
        QCOMPARE(int(now[42]), 3);
        // Bytes 37 to 40 form a 32-bit little-endian mask; checking items 2 and 15 sets bits 2 and
        // 15.
        QCOMPARE(uint32_t(now[37] | now[38] << 8 | now[39] << 16 | now[40] << 24), (1u << 2) | (1u << 15));
    }

    void aNeverFilledRecordIsInitialisedWhenOpened()
    {
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            // Zeroing M_DXT2 leaves slot 1's settings record never filled.
            std::ranges::fill(r[Sec::M_DXT2], uint8_t{0});
        });
        auto* page = open(*w, 0);
        const QString stepBefore = w->editing().undoLabel();
        // Selecting the slot fills the record: byte 120 is 32, bytes 72 to 103 hold 1 to 32, and
        // further defaults follow.
        page->selectSlot(1);
        const std::vector<uint8_t> r = record(*w, 1);
        QCOMPARE(int(r[120]), 32);
        for (int i = 0; i < 32; ++i)
            QCOMPARE(int(r[72 + i]), i + 1);
        QCOMPARE(int(r[61]), 2);
        QCOMPARE(int(r[62]), 2);
        for (int flag : {24, 25, 26, 28})
            QCOMPARE(int(r[flag]), 1);
        QCOMPARE(int(r[64] | r[65] << 8), 500);
        QVERIFY(child<QCheckBox>(page, "s2_status")->isChecked());
        QVERIFY(child<QCheckBox>(page, "dxt_option_1")->isChecked());
        // One step; opening a filled record again makes none.
        QVERIFY(w->editing().undoLabel() != stepBefore);
        const QString initStep = w->editing().undoLabel();
        page->selectSlot(0);
        page->selectSlot(1);
        QCOMPARE(w->editing().undoLabel(), initStep);
        w->editing().undo();
        // Undoing that step zeroes the record again.
        QCOMPARE(int(record(*w, 1)[72]), 0);
    }

    void settingsEditsRefreshTheCopiesAndTheTamperBit()
    {
        auto w = makeWindow();
        auto* page = open(*w, 2);
        child<QTabWidget>(page, "dxt_tabs")->setCurrentIndex(0);
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            const auto in = r[Sec::INPUT];
            // The first 21 bytes of INPUT are cleared before "Hall" is written, so the name is
            // zero-terminated where the copy is read.
            std::ranges::fill(in.subspan(0, 21), uint8_t{0});
            std::memcpy(in.data(), "Hall", 4);
        });
        const uint8_t optBefore = w->config().records()[Sec::OPT][92];
        child<QCheckBox>(page, "dxt_option_4")->click(); // 3 wrong codes = tamper
        // The option is written both to the slot's record, byte 27, and to bit 0x04 of OPT byte
        // 92.
        QCOMPARE(int(record(*w, 2)[27]), 1);
        QCOMPARE(w->config().records()[Sec::OPT][92] & 0x04, 0x04);
        // The record keeps its own copy of the input name from byte 121, ending at the zero after
        // "Hall".
        QCOMPARE(std::string(reinterpret_cast<const char*>(record(*w, 2).data() + 121)), std::string("Hall"));
        auto* gong = child<QListWidget>(page, "gong_mask");
        QCOMPARE(gong->item(0)->text(), QStringLiteral("1. Hall"));
        gong->item(31)->setCheckState(Qt::Checked);
        // Checking item 31 sets bit 7 of byte 47.
        QCOMPARE(int(record(*w, 2)[47]), 0x80);
        pick(child<QComboBox>(page, "dxt_tamper_strefa"), 2);
        QCOMPARE(screens::tamperZone(w->config().records(), 2), 2);
        // Three undos reverse the three edits, the tamper zone, the gong bit and the option, which
        // restores the OPT byte.
        w->editing().undo();
        w->editing().undo();
        w->editing().undo();
        QCOMPARE(w->config().records()[Sec::OPT][92], optBefore);
        QVERIFY(!child<QCheckBox>(page, "dxt_option_4")->isChecked());
    }

    void copyAndPasteBetweenSlots()
    {
        auto w = makeWindow();
        auto* page = open(*w, 0);
        auto* paste = child<QPushButton>(page, "pastedxt");
        // Paste stays disabled until something has been copied.
        QVERIFY(!paste->isEnabled());
        child<QPushButton>(page, "defaultscreens")->click();
        page->selectTile(16);
        pick(child<QComboBox>(page, "widget_typeM"), 35);
        typeInto(child<QLineEdit>(page, "widget_text"), QStringLiteral("Ogród"));
        child<QTabWidget>(page, "dxt_tabs")->setCurrentIndex(0);
        typeInto(child<QLineEdit>(page, "dxt_name"), QStringLiteral("Parter"));
        child<QPushButton>(page, "copydxt")->click();
        QVERIFY(paste->isEnabled());

        page->selectSlot(3);
        const std::vector<uint8_t> before3 = block(*w, 3);
        const std::vector<uint8_t> record3 = record(*w, 3);
        paste->click();
        // Paste copies both the settings record and the screens block of slot 0 into slot 3.
        QCOMPARE(record(*w, 3), record(*w, 0));
        QCOMPARE(block(*w, 3), block(*w, 0));
        QCOMPARE(child<QLineEdit>(page, "dxt_name")->text(), QStringLiteral("Parter"));
        // Both copies form one step, so one undo restores the block and the record.
        w->editing().undo(); // one step
        QCOMPARE(block(*w, 3), before3);
        QCOMPARE(record(*w, 3), record3);
    }

    void aKeypadSlotShowsOnlyItsTamperPartition()
    {
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            const auto dev = r[Sec::DEV];
            // These DEV entry bytes are what the page reads as a keypad in slot 1.
            dev[layout::dev::EntrySize * 1 + layout::dev::Present] = 1;
            dev[layout::dev::EntrySize * 1 + 6] = '2';
            dev[layout::dev::EntrySize * 1 + 1] = 0;
        });
        auto* page = open(*w, 1);
        QVERIFY(page->keypadShown());
        auto* combo = child<QComboBox>(page, "lpx3_tamper_combo");
        QVERIFY(combo->isVisible());
        QVERIFY(!child<QTabWidget>(page, "dxt_tabs")->isVisible());
        // A keypad shows only its tamper partition: no screen tabs, and copying is disabled.
        QVERIFY(!child<QPushButton>(page, "copydxt")->isEnabled());
        QVERIFY(child<QComboBox>(page, "dxt_slot")->itemText(1).contains(QStringLiteral("LPX3")));
        pick(combo, 1);
        QCOMPARE(screens::tamperZone(w->config().records(), 1), 1);
        page->selectSlot(0);
        page->selectSlot(1);
        // Leaving the slot and coming back shows the stored zone, not a value held in the widget.
        QCOMPARE(combo->currentIndex(), 1);
        w->editing().undo();
        QCOMPARE(screens::tamperZone(w->config().records(), 1), 0);
        QCOMPARE(combo->currentIndex(), 0);
        // The other slots stay touch panels.
        page->selectSlot(2);
        QVERIFY(child<QTabWidget>(page, "dxt_tabs")->isVisible());
    }

    void theStatusGridShowsThePanel()
    {
        auto w = makeWindow();
        auto* page = open(*w, 0);
        auto* grid = child<QTableWidget>(page, "lcdonline");
        PanelStatus s;
        // Row 0 shows the link, row 1 the software in tenths, rows 2 and 3 the loop values, row 4
        // the supply in hundredths and row 5 the tamper state. For example, 1372 shows as 13.7.
        screens::putTouchPanelStatus(s.touchPanels, 0,
                                     {.connected = true, .softwareTenths = 12, .loopOhms = {12000, 40},
                                      .supplyCentivolts = 1372, .tamperOpen = true});
        page->showStatus(s);
        auto cell = [grid](int r) { return grid->item(r, 1)->text(); };
        QCOMPARE(cell(0), QStringLiteral("Jest"));
        QCOMPARE(cell(1), QStringLiteral("1.2"));
        QCOMPARE(cell(2), QStringLiteral("przerwa"));
        QCOMPARE(cell(3), QStringLiteral("zwarcie"));
        QCOMPARE(cell(4), QStringLiteral("13.7"));
        QCOMPARE(cell(5), QStringLiteral("Otwarty"));
        screens::putTouchPanelStatus(s.touchPanels, 0, {.connected = true, .loopOhms = {4700, 51}});
        page->showStatus(s);
        // Loop values in range show in thousandths to one decimal: 4700 shows as 4.7 and 51 as
        // 0.1. The earlier 12000 and 40 showed as words instead.
        QCOMPARE(cell(2), QStringLiteral("4.7"));
        QCOMPARE(cell(3), QStringLiteral("0.1"));
        QCOMPARE(cell(5), QStringLiteral("Zamknięty"));
        // Selecting another slot refills the grid for that slot, which has no panel on line.
        page->selectSlot(1); // nothing on line there
        QCOMPARE(cell(0), QStringLiteral("Brak"));
        QCOMPARE(cell(1), QStringLiteral("–"));
    }

    void theVirtualPanelReportsItsTouchPanels()
    {
        auto w = makeWindow();
        auto* page = open(*w, 2);
        connectDemo(*w);
        // A touch panel configured in slot 3 of the panel.
        VirtualPanel& panel = w->demoPanel()->panel();
        ConfigDatabase image = panel.image();
        std::vector<uint8_t> dev(layout::dev::TableSize);
        QVERIFY(image.getSection("DEV", dev));
        dev[layout::dev::EntrySize * 2 + layout::dev::Present] = 1;
        // The DEV entry at index 2 marks a panel present in slot 2. The CRC is written after the
        // change, and then the panel gets the image.
        QVERIFY(image.putSection("DEV", dev));
        image.writeCrc();
        panel.setImage(image);
        auto* grid = child<QTableWidget>(page, "lcdonline");
        // The grid fills from the panel's status reports, which can take several exchanges, hence
        // the 20 s wait.
        QTRY_COMPARE_WITH_TIMEOUT(grid->item(0, 1)->text(), QStringLiteral("Jest"), 20000);
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("1.2"));
        QCOMPARE(grid->item(5, 1)->text(), QStringLiteral("Zamknięty"));
        page->selectSlot(3);
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Brak"));
    }

    void aPlanTileShowsItsPictureBehindThePreview()
    {
        auto w = makeWindow();
        auto* page = open(*w);
        QImage plan(screens::kPanelWidth, screens::kPanelHeight, QImage::Format_RGB32);
        plan.fill(QColor(10, 200, 30));
        const QString path = dir_.filePath(QStringLiteral("plan2.png"));
        QVERIFY(plan.save(path));
        // The picture for plan 2 is found through this settings key.
        w->settings().raw().setValue(QStringLiteral("TouchPreview/Plan2"), path);
        auto* preview = child<QWidget>(page, "touch_preview");
        // The pixel at (2, 2), near the corner, tells whether the plan picture is drawn behind the
        // preview.
        const auto corner = [preview] { return preview->grab().toImage().pixelColor(2, 2); };
        page->selectTile(22);
        pick(child<QComboBox>(page, "widget_typeM"), 8);
        QVERIFY(corner() != QColor(10, 200, 30)); // plan 1 has no picture
        child<QRadioButton>(page, "planradio_2")->click();
        // Plan 2 is stored as 1 in byte 37.
        QCOMPARE(int(widget(*w, 0, 22)[37]), 1);
        QCOMPARE(corner(), QColor(10, 200, 30));
        // The picture shows only while the plan tile is selected.
        page->selectTile(0); // another tile: the screen alone
        QVERIFY(corner() != QColor(10, 200, 30));
    }

    void theModulePageOpensThePanelsScreens()
    {
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("modules"), [](WorkingRecords& r) { modules::addModule(r, 2); });
        auto* modulesPage = openPage<ModulesPage>(*w, "modules.list");
        modulesPage->selectSlot(2);
        auto* button = child<QPushButton>(modulesPage, "module_touch_screens");
        QTRY_VERIFY(button->isVisible());
        button->click();
        auto* touch = qobject_cast<TouchPanelPage*>(w->page("screens.touch"));
        QTRY_VERIFY(touch->isVisible());
        // The module page opens the touch page on the same slot. Labels count slots from 1, so
        // slot 2 is DXT:3.
        QCOMPARE(touch->slot(), 2);
        QCOMPARE(child<QLabel>(touch, "touch_heading")->text(), QStringLiteral("Panel dotykowy DXT:3"));
        QCOMPARE(child<QComboBox>(touch, "dxt_slot")->itemText(2), QStringLiteral("DXT:3"));
        // Slot 1 has no module added, which its list entry says.
        QCOMPARE(child<QComboBox>(touch, "dxt_slot")->itemText(1), QStringLiteral("DXT:2 (brak modułu)"));
    }

private:
    static QListWidget* lists(TouchPanelPage* page, int tile)
    {
        // Tiles 0 to 14 are in the first screen's list and tiles 15 to 29 in the second's.
        return child<TouchTileList>(page, tile < 15 ? "ekrany" : "ekrany_2");
    }
};

QTEST_MAIN(TestTouchPanel)
#include "tst_touchpanel.moc"
