// The monitoring station, system events and test transmission pages driven
// through their widgets: the bytes a change writes, what is refused, the
// notification dialog opened from an event button, and undo.
#include "app/pages/MonitoringPage.h"
#include "app/pages/SystemEventsPage.h"
#include "app/pages/TestTransmissionPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/NotificationDialog.h"
#include "app/widgets/NotificationEditor.h"

#include "core/config/editors/Notification.h"

#include "PageTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <memory>
#include <vector>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// Copies one section's record into a new vector, so a snapshot taken before an edit can be
// compared with one taken after it.
std::vector<uint8_t> bytes(MainWindow& w, Sec s)
{
    const auto b = w.config().records()[s];
    return {b.begin(), b.end()};
}

// Accepts or rejects the notification dialog once it is up, after `edit`.
void onDialog(std::function<void(NotificationDialog*)> edit, bool accept)
{
    // edit and accept are captured by value because the handler runs later, once the dialog is up,
    // after onDialog has already returned.
    onModal<NotificationDialog>([edit, accept](NotificationDialog* d) {
        edit(d);
        if (accept)
            d->accept();
        else
            d->reject();
    });
}

} // namespace

class TestEventPages : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<MainWindow> makeWindow() { return makePageWindow(dir_, {.linkTimeScale = 0.1}); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // The alarm-start button opens the dialog on the group's first record:
    // OK changes bytes 0-40 of EVNT and nothing else, Cancel nothing, undo
    // puts it back.
    void alarmStartButtonEditsOnlyItsNotificationRecord()
    {
        auto w = makeWindow();
        auto* page = openPage<SystemEventsPage>(*w, "system.events");
        QVERIFY(page);
        // Buttons are looked up by their event id; a group that has a single button has no
        // "second" button at all.
        QPushButton* start = page->button("events.alarm.start");
        QVERIFY(start);
        QCOMPARE(start->text(), QStringLiteral("Alarm początek"));
        QVERIFY(!page->button("events.panic.second")); // groups 7-9: one button

        const std::vector<uint8_t> before = bytes(*w, Sec::EVNT);
        // The first pass makes the same edits as the accepted one below but cancels, so the whole
        // EVNT record must match the snapshot.
        onDialog([](NotificationDialog* d) {
            d->editor()->recipientBox(editors::Recipients::Sms, 2)->click();
            d->editor()->recipientBox(editors::Recipients::Email, 8)->click();
            QTest::keyClicks(d->editor()->textEdit(), "Alarm!");
        }, false);
        start->click();
        QCOMPARE(bytes(*w, Sec::EVNT), before); // Cancel

        // The accepted pass also requires the dialog to show a label. Afterwards only bytes 0 to
        // 40, the group's first record, may differ from the snapshot.
        onDialog([](NotificationDialog* d) {
            QVERIFY(d->findChild<QLabel*>() != nullptr);
            d->editor()->recipientBox(editors::Recipients::Sms, 2)->click();
            d->editor()->recipientBox(editors::Recipients::Email, 8)->click();
            QTest::keyClicks(d->editor()->textEdit(), "Alarm!");
        }, true);
        start->click();
        const std::vector<uint8_t> after = bytes(*w, Sec::EVNT);
        QVERIFY(after != before);
        for (std::size_t i = 41; i < after.size(); ++i)
            QVERIFY2(after[i] == before[i], qPrintable(QStringLiteral("byte %1 changed").arg(i)));

        // A single undo restores the whole record, so everything the accepted dialog changed
        // counts as one step.
        w->editing().undo();
        QCOMPARE(bytes(*w, Sec::EVNT), before);
    }

    void optionBoxesWriteTheirByteAndUndoShowsThemAgain()
    {
        auto w = makeWindow();
        QWidget* page = openPage<QWidget>(*w, "system.events");
        auto* zone2 = child<QCheckBox>(page, "arming_zone_2");
        auto* battery = child<QCheckBox>(page, "env_akutest");
        // zone2 is bit 0x02 of EVNT byte 182 (94 + 88), and env_akutest is bit 0x20 of OPT byte
        // 95. Each click toggles its bit, so the checks use XOR and hold for any starting value:
        // 0x05 becomes 0x07.
        const uint8_t zones = w->config().records()[Sec::EVNT][94 + 88];
        const uint8_t opt95 = w->config().records()[Sec::OPT][95];
        zone2->click();
        QCOMPARE(int(w->config().records()[Sec::EVNT][94 + 88]), zones ^ 0x02);
        battery->click();
        QCOMPARE(int(w->config().records()[Sec::OPT][95]), opt95 ^ 0x20);
        // Two undos reverse both clicks, the latest first, and each checkbox shows its restored
        // bit again.
        w->editing().undo();
        w->editing().undo();
        QCOMPARE(int(w->config().records()[Sec::EVNT][94 + 88]), int(zones));
        QCOMPARE(int(w->config().records()[Sec::OPT][95]), int(opt95));
        QCOMPARE(zone2->isChecked(), (zones & 0x02) != 0);
        QCOMPARE(battery->isChecked(), (opt95 & 0x20) != 0);
    }

    void testPageRaisesTheLastInputAndSwitchesModes()
    {
        auto w = makeWindow();
        QWidget* page = openPage<QWidget>(*w, "system.test");
        const auto test = [&w](std::size_t i) { return int(w->config().records()[Sec::TEST][i]); };

        auto* last = child<QSpinBox>(page, "inp_end");
        auto* first = child<QSpinBox>(page, "inp_start");
        // Last is set to 3 and then first to 7, which raises last: TEST bytes 26 and 27 both hold
        // 7, and the last spin shows the stored 7, not the 3 it was given.
        last->setValue(3);
        first->setValue(7);
        QCOMPARE(test(26), 7);
        QCOMPARE(test(27), 7);
        QCOMPARE(last->value(), 7); // shown as stored

        // Mode 0: the spins; 1: the time picker; 2: neither, the picker's time kept.
        auto* hours = child<QSpinBox>(page, "testhour");
        auto* time = child<QTimeEdit>(page, "testtime");
        // TEST byte 1 holds the mode. In mode 0 the hours go to byte 2; in mode 1 the hour and
        // minute go to bytes 2 and 3; in mode 2 those bytes keep the picker's last time.
        child<QRadioButton>(page, "testinterval_0")->click();
        QVERIFY(hours->isVisible());
        QVERIFY(!time->isVisible());
        hours->setValue(100);
        QCOMPARE(test(1), 0);
        QCOMPARE(test(2), 100);
        child<QRadioButton>(page, "testinterval_1")->click();
        QVERIFY(!hours->isVisible());
        QVERIFY(time->isVisible());
        time->setTime(QTime(6, 30));
        QCOMPARE(test(1), 1);
        QCOMPARE(test(2), 6);
        QCOMPARE(test(3), 30);
        child<QRadioButton>(page, "testinterval_2")->click();
        QVERIFY(!hours->isVisible());
        QVERIFY(!time->isVisible());
        QCOMPARE(test(1), 2);
        QCOMPARE(test(2), 6);
        QCOMPARE(test(3), 30);

        // testmask_8 sets bit 0x80 of TEST byte 4; it is the "recipient 8" step undone below.
        child<QCheckBox>(page, "testmask_8")->click();
        QCOMPARE(test(4) & 0x80, 0x80);
        auto* text = child<QLineEdit>(page, "testsms");
        const std::vector<uint8_t> beforeText = bytes(*w, Sec::TEST);
        // The window is made active and the field focused before typing, and selectAll makes the
        // typed text replace what was there.
        QVERIFY(activate(*w));
        text->setFocus();
        text->selectAll();
        QTest::keyClicks(text, "Test ok");
        // The text starts at TEST byte 5, so the seven characters of "Test ok" fill bytes 5 to 11:
        // 'T' at 5 and 'k' at 11.
        QCOMPARE(test(5), int('T'));
        QCOMPARE(test(11), int('k'));

        // Undo runs in reverse: the whole typed text is one step, then the recipient bit, then
        // mode 2, which brings back mode 1 with its picker shown.
        w->editing().undo(); // the text, typed as one step
        QCOMPARE(bytes(*w, Sec::TEST), beforeText);
        w->editing().undo(); // recipient 8
        w->editing().undo(); // mode 2
        QVERIFY(time->isVisible());
        QCOMPARE(child<QRadioButton>(page, "testinterval_1")->isChecked(), true);
    }

    void monitoringRefusesAWrongHexKeyAndStoresTheGrid()
    {
        auto w = makeWindow();
        auto* page = openPage<MonitoringPage>(*w, "comm.monitoring");
        QVERIFY(page);
        // mon takes a fresh GPRSCFG snapshot each call; keyBytes returns the first n bytes of the
        // key, which starts at byte 104.
        const auto mon = [&w] { return bytes(*w, Sec::GPRSCFG); };
        const auto keyBytes = [&mon](std::size_t n) {
            const std::vector<uint8_t> m = mon();
            return std::vector<uint8_t>(m.begin() + 104, m.begin() + 104 + static_cast<std::ptrdiff_t>(n));
        };

        auto* enabled = child<QGroupBox>(page, "gprsenabled");
        // The group is checked only when it is off, so that byte 0 reads 1 either way.
        if (!enabled->isChecked())
            enabled->setChecked(true);
        QCOMPARE(int(mon()[0]), 1);

        auto* key = child<QLineEdit>(page, "gprskey");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        // With keyhex on, byte 176 is 1 and the key field takes hex digits only.
        child<QCheckBox>(page, "keyhex")->click();
        QCOMPARE(int(mon()[176]), 1);
        const std::vector<uint8_t> keyBefore = keyBytes(18);

        QVERIFY(activate(*w));
        key->setFocus();
        key->selectAll();
        // The 'G' is dropped as it is typed. The ten digits that remain are kept in the field but
        // flagged as wrong input, and none of the 18 key bytes change.
        QTest::keyClicks(key, "0123456789G"); // "G" is no hex digit: not taken
        QCOMPARE(key->text(), QStringLiteral("0123456789"));
        QVERIFY(key->property("wrongInput").toBool()); // ten digits: not stored
        QCOMPARE(keyBytes(18), keyBefore);
        // Appending 22 more digits gives 32, which clears the flag; they are stored two digits per
        // byte, "01" becoming 0x01 and "ef" becoming 0xEF, filling 16 bytes.
        QTest::keyClicks(key, "abcdef0123456789abcdef");
        QVERIFY(!key->property("wrongInput").toBool());
        QCOMPARE(keyBytes(16), (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45,
                                               0x67, 0x89, 0xAB, 0xCD, 0xEF}));

        auto* ip = child<QLineEdit>(page, "stationip");
        ip->setFocus();
        ip->selectAll();
        // A partial address is flagged as wrong; once complete, it is stored as NUL-terminated
        // text from byte 122.
        QTest::keyClicks(ip, "192.168.1");
        QVERIFY(ip->property("wrongInput").toBool());
        QTest::keyClicks(ip, ".10");
        const std::vector<uint8_t> m = mon();
        QCOMPARE(std::string(reinterpret_cast<const char*>(m.data() + 122)), std::string("192.168.1.10"));

        // The object code: a number big-endian for Kronos NET, little-endian
        // for SIA-IP; Safestar keeps none and shows the board ID.
        auto* code = child<QLineEdit>(page, "objectcode");
        child<QRadioButton>(page, "protocol_1")->click();
        code->setFocus();
        code->selectAll();
        // 123456 is 0x0001E240. protocol_1 stores it in bytes 100 to 103 as 00 01 E2 40;
        // protocol_3 keeps the text and rewrites the same number as 40 E2 01 00.
        QTest::keyClicks(code, "123456");
        const auto code4 = [&mon] {
            const std::vector<uint8_t> m = mon();
            return std::vector<uint8_t>(m.begin() + 100, m.begin() + 104);
        };
        QCOMPARE(code4(), (std::vector<uint8_t>{0x00, 0x01, 0xE2, 0x40}));
        child<QRadioButton>(page, "protocol_3")->click();
        QCOMPARE(code->text(), QStringLiteral("123456"));
        QCOMPARE(code4(), (std::vector<uint8_t>{0x40, 0xE2, 0x01, 0x00}));
        // The board ID is filled with 'Q' before switching to protocol_2, so the read-only code it
        // then shows can be told apart.
        w->config().boardId().fill('Q');
        child<QRadioButton>(page, "protocol_2")->click();
        QVERIFY(code->isReadOnly());
        QVERIFY(code->text().startsWith(QStringLiteral("QQQQ")));
        // Byte 170 holds protocol index 2. Byte 100 still holds 0x40 from the little-endian code,
        // because this protocol writes no code of its own.
        QCOMPARE(int(mon()[170]), 2);
        QCOMPARE(int(mon()[100]), 0x40); // kept

        // "Sabotaż" for input 32: bit 31 of the u32 at 204.
        QTableWidget* grid = page->inputGrid();
        // Column 31 is input 32, and bit 31 of the little-endian u32 at byte 204 is bit 0x80 of
        // byte 207 (204 + 3).
        QTableWidgetItem* cell = grid->item(2, 31);
        const int tamper = mon()[207];
        QCOMPARE(cell->checkState() == Qt::Checked, (tamper & 0x80) != 0);
        cell->setCheckState(cell->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(int(mon()[207]), tamper ^ 0x80);
        // cid_service_mode is bit 0x80 of byte 230.
        const int system = mon()[230];
        auto* service = child<QCheckBox>(page, "cid_service_mode");
        service->click();
        QCOMPARE(int(mon()[230]), system ^ 0x80);

        // Two undos reverse the service box and then the grid cell, and both widgets show the
        // restored bits again.
        w->editing().undo();
        w->editing().undo();
        QCOMPARE(int(mon()[207]), tamper);
        QCOMPARE(cell->checkState() == Qt::Checked, (tamper & 0x80) != 0);
        QCOMPARE(int(mon()[230]), system);
        QCOMPARE(service->isChecked(), (system & 0x80) != 0);
    }
};

QTEST_MAIN(TestEventPages)
#include "tst_eventpages.moc"
