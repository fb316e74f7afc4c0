// The thermostat, humidity, shutter, clock and note pages driven through
// their widgets: what a change writes into the records, undo through the
// window's editing hub, and the pages showing again afterwards.
#include "app/pages/HumidityPage.h"
#include "app/pages/InstallerNotePage.h"
#include "app/pages/OutputConfigPage.h"
#include "app/pages/ShuttersPage.h"
#include "app/pages/ThermostatPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/NotificationDialog.h"

#include "core/config/Fields.h"

#include "PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// The 12 bytes of a day of the schedule, Sunday first.
QByteArray day(MainWindow& w, int d)
{
    // The schedule starts at TERMOST byte 60 with 12 bytes per day, so d = 1 (Monday) reads bytes
    // 72 to 83.
    const auto t = w.config().records()[Sec::TERMOST];
    return QByteArray(reinterpret_cast<const char*>(t.data()) + 60 + 12 * d, 12);
}

} // namespace

class TestHomePages : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<DiscardingWindow> makeWindow() { return makePageWindow<DiscardingWindow>(dir_, {.linkTimeScale = 0.1}); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void thermostatLevelsScheduleAndCopyToAllDays()
    {
        auto w = makeWindow();
        auto* page = openPage<ThermostatPage>(*w, "automation.thermostat");
        QVERIFY(page);
        ConfigEditing& e = w->editing();

        // Checking the group sets thermostat.active to 1.
        child<QGroupBox>(page, QStringLiteral("termostatgroup"))->setChecked(true);
        QCOMPARE(number(*w, "thermostat.active"), 1);

        // A level lands on the half degree and the box shows what was stored.
        auto* t2 = child<QDoubleSpinBox>(page, QStringLiteral("termo_t2"));
        // 21.3 is stored as 21.5, the nearest half degree (0.2 away, against 0.3 for 21.0), and
        // the box then shows 21.5.
        t2->setValue(21.3);
        QCOMPARE(std::get<double>(value(*w, "thermostat.t2_c")), 21.5);
        QCOMPARE(t2->value(), 21.5);
        child<QDoubleSpinBox>(page, QStringLiteral("termo_t4"))->setValue(19.0);
        float t4;
        // T4 is a 4-byte float at TERMOST byte 52; memcpy reads it without relying on the
        // alignment of that byte.
        std::memcpy(&t4, w->config().records()[Sec::TERMOST].data() + 52, 4);
        QCOMPARE(t4, 19.0f);

        // Monday shown, its wake-up moved: only Monday changes.
        const QByteArray sunday = day(*w, 0);
        auto* days = child<QComboBox>(page, QStringLiteral("combo_day"));
        QCOMPARE(days->itemText(0), QStringLiteral("Niedziela"));
        QCOMPARE(days->itemText(6), QStringLiteral("Sobota"));
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // test emits it itself to make the page switch to Monday.
        days->setCurrentIndex(1);
        emit days->activated(1);
        QCOMPARE(page->day(), 1);
        auto* wake = child<QTimeEdit>(page, QStringLiteral("termo_wakeup_time"));
        wake->setTime(QTime(5, 45));
        auto* nightLevel = child<QComboBox>(page, QStringLiteral("termo_night_list"));
        nightLevel->setCurrentIndex(4);
        emit nightLevel->activated(4);
        QCOMPARE(number(*w, "thermostat.monday.wake_up.hour"), 5);
        QCOMPARE(number(*w, "thermostat.monday.wake_up.minute"), 45);
        QCOMPARE(number(*w, "thermostat.monday.night.level"), 4);
        // Sunday's 12 bytes are untouched by Monday's edits.
        QCOMPARE(day(*w, 0), sunday);
        const QByteArray monday = day(*w, 1);

        // The touch panels carry the first 32 bytes.
        for (Sec p : {Sec::M_DXT1, Sec::M_DXT4})
            QVERIFY(std::memcmp(w->config().records()[p].data() + 2457, w->config().records()[Sec::TERMOST].data(), 32) == 0);

        // After the copy, all seven days hold Monday's bytes.
        child<QPushButton>(page, QStringLiteral("copytoalldays"))->click();
        for (int d = 0; d < 7; ++d)
            QCOMPARE(day(*w, d), monday);

        // Undo takes the copy back as one step; the page still shows Monday.
        e.undo();
        QCOMPARE(day(*w, 0), sunday);
        QCOMPARE(day(*w, 1), monday);
        QCOMPARE(page->day(), 1);
        QCOMPARE(wake->time(), QTime(5, 45));
        // Undoing the night level and the wake-up brings back the 6:00 default.
        e.undo(); // the night level
        e.undo(); // the wake-up
        QCOMPARE(number(*w, "thermostat.monday.wake_up.hour"), 6);
        QCOMPARE(wake->time(), QTime(6, 0));
        // Undoing T4 and then T2 returns T2 to 21.0, in the record and in the box.
        e.undo(); // T4
        e.undo(); // T2
        QCOMPARE(std::get<double>(value(*w, "thermostat.t2_c")), 21.0);
        QCOMPARE(t2->value(), 21.0);
    }

    void humiditySensorOptionsAndItsNotificationDialog()
    {
        auto w = makeWindow();
        auto* page = openPage<HumidityPage>(*w, "automation.humidity");
        QVERIFY(page);
        auto* select = child<QComboBox>(page, QStringLiteral("humsensor_select"));
        // Index 1 selects sensor 2, since sensors are numbered from 1.
        select->setCurrentIndex(1);
        emit select->activated(1);
        QCOMPARE(page->sensor(), 2);

        // Sensor 1's interval is saved to show that the edits below land only on sensor 2.
        const int64_t before1 = number(*w, "humidity_sensors[1].log_interval_min");
        child<QCheckBox>(page, QStringLiteral("hum_log_value"))->setChecked(true);
        QVERIFY(flag(*w, "humidity_sensors[2].log_humidity"));
        QVERIFY(!flag(*w, "humidity_sensors[1].log_humidity"));
        child<QSpinBox>(page, QStringLiteral("save_interwal"))->setValue(90);
        QCOMPARE(number(*w, "humidity_sensors[2].log_interval_min"), 90);
        QCOMPARE(number(*w, "humidity_sensors[1].log_interval_min"), before1);
        auto* name = child<QLineEdit>(page, QStringLiteral("humsensor_name"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Piwnica"));
        QCOMPARE(text(*w, "humidity_sensors[2].name"), std::string("Piwnica"));

        // The failure button opens the one notification dialog on sensor 2's record.
        std::string record;
        QString caption;
        // The handler keeps the dialog's record name and its caption (the title plus the first
        // label's text), then rejects so nothing is written.
        onModal<NotificationDialog>([&](NotificationDialog* d) {
            record = d->record();
            caption = d->windowTitle() + d->findChild<QLabel*>()->text();
            d->reject();
        });
        child<QPushButton>(page, QStringLiteral("humnotify_failure"))->click();
        QCOMPARE(record, std::string("humidity_sensors[2].failure_notification"));
        QVERIFY2(caption.contains(QStringLiteral("Piwnica")), qPrintable(caption));

        ConfigEditing& e = w->editing();
        // The typed name is one undo step and goes back to "czujnik 2"; the next two undos reverse
        // the interval and then the log flag.
        e.undo(); // the name, all of it
        QCOMPARE(name->text(), QStringLiteral("czujnik 2"));
        e.undo();
        e.undo();
        QVERIFY(!flag(*w, "humidity_sensors[2].log_humidity"));
        QVERIFY(!child<QCheckBox>(page, QStringLiteral("hum_log_value"))->isChecked());
    }

    void aKrltSShutterMarksItsOutputAndTheOutputsPageShowsIt()
    {
        auto w = makeWindow();
        // Output 5 is selected on the outputs page before anything changes, so its checkbox shows
        // output 5's mark throughout.
        auto* page = qobject_cast<ShuttersPage*>(w->page("automation.shutters"));
        auto* outputs = qobject_cast<OutputConfigPage*>(w->page("config.outputs"));
        QVERIFY(page && outputs);
        outputs->selectOutput(5);
        auto* mark = child<QCheckBox>(outputs, QStringLiteral("out_shutter_module"));
        QVERIFY(!mark->isChecked());
        w->showPage(page->objectName());

        auto* module = child<QComboBox>(page, QStringLiteral("shutter_module_3"));
        auto* id = child<QSpinBox>(page, QStringLiteral("shutter_output_3"));
        // The output id is enabled only once the module is KRLT-S.
        QVERIFY(!id->isEnabled()); // only a KRLT-S has an output
        QCOMPARE(module->itemText(1), QStringLiteral("KRLT-S"));
        module->setCurrentIndex(1);
        emit module->activated(1);
        QVERIFY(id->isEnabled());
        QCOMPARE(id->maximum(), 24);
        // Row 3 starts with output 3, and outputs[3] is marked at once.
        QCOMPARE(id->value(), 3); // a new configuration numbers the rows
        QVERIFY(flag(*w, "outputs[3].shutter_module"));
        // Each id change moves the mark: going through 4 to 5 leaves only outputs[5] marked.
        id->setValue(4);
        id->setValue(5);
        // Ids passed on the way leave no mark.
        QVERIFY(!flag(*w, "outputs[3].shutter_module"));
        QVERIFY(!flag(*w, "outputs[4].shutter_module"));
        QCOMPARE(number(*w, "shutters.shutters[3].module"), 1);
        QCOMPARE(number(*w, "shutters.shutters[3].output"), 5);
        QVERIFY(flag(*w, "outputs[5].shutter_module"));
        QVERIFY(number(*w, "shutters.shutters_in_use") >= 3);
        // The outputs page was not reselected; the shell refreshed its checkbox.
        QVERIFY(mark->isChecked()); // shown again by the shell

        // The group shown goes into its own record.
        page->tabs()->setCurrentIndex(1);
        auto* group = child<QComboBox>(page, QStringLiteral("shuttergroup_select"));
        // Index 2 selects group 3.
        group->setCurrentIndex(2);
        emit group->activated(2);
        QCOMPARE(page->group(), 3);
        // member_3 sets bit 0x0004 and signalup_5 sets bit 0x10, both in group 3's record only.
        child<QCheckBox>(page, QStringLiteral("member_3"))->setChecked(true);
        child<QCheckBox>(page, QStringLiteral("signalup_5"))->setChecked(true); // timer 1
        QCOMPARE(number(*w, "shutters.groups[3].members"), 0x0004);
        QCOMPARE(number(*w, "shutters.groups[3].raise_events"), 0x10);
        QCOMPARE(number(*w, "shutters.groups[1].raise_events"), 0);

        ConfigEditing& e = w->editing();
        // Undo runs back in reverse: the two group boxes, then id 5 (the spin shows 4 and output 5
        // loses its mark), then id 4 (outputs[3] is marked again), then the module (back to index
        // 0, no mark, spin disabled).
        e.undo();
        e.undo();
        QVERIFY(!child<QCheckBox>(page, QStringLiteral("member_3"))->isChecked());
        e.undo(); // id 5
        QVERIFY(!flag(*w, "outputs[5].shutter_module"));
        QVERIFY(!mark->isChecked());
        QCOMPARE(id->value(), 4);
        e.undo(); // id 4
        QVERIFY(flag(*w, "outputs[3].shutter_module"));
        e.undo(); // the module
        QCOMPARE(number(*w, "shutters.shutters[3].module"), 0);
        QVERIFY(!flag(*w, "outputs[3].shutter_module"));
        QCOMPARE(module->currentIndex(), 0);
        QVERIFY(!id->isEnabled());
    }

    void clockOptionsAndTheNtpHost()
    {
        auto w = makeWindow();
        QWidget* page = openPage<QWidget>(*w, "system.clock");
        // A negative offset is stored and read back as -3.
        child<QSpinBox>(page, QStringLiteral("gmtvalue"))->setValue(-3);
        QCOMPARE(number(*w, "options.gmt_offset_h"), -3);
        auto* ntp = child<QGroupBox>(page, QStringLiteral("NTPsychroExt"));
        QVERIFY(ntp->isChecked()); // the factory's
        ntp->setChecked(false);
        QVERIFY(!flag(*w, "options.ntp_sync"));
        ntp->setChecked(true);
        QVERIFY(flag(*w, "options.ntp_sync"));
        auto* host = child<QLineEdit>(page, QStringLiteral("ntpserverURL"));
        const std::string before = text(*w, "texts.ntp_host");
        host->setFocus();
        host->selectAll();
        // The host is stored both as texts.ntp_host and as NUL-terminated bytes in the records'
        // ntpHost, and both are checked.
        QTest::keyClicks(host, QStringLiteral("time.example.net"));
        QCOMPARE(text(*w, "texts.ntp_host"), std::string("time.example.net"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(w->config().records().ntpHost().data())),
                 QByteArray("time.example.net"));
        // One undo restores the whole typed host, in the record and in the field.
        w->editing().undo();
        QCOMPARE(text(*w, "texts.ntp_host"), before);
        QCOMPARE(host->text(), QString::fromStdString(before));
    }

    void theNoteHoldsAt512CharactersOfTheCodePage()
    {
        auto w = makeWindow();
        auto* page = openPage<InstallerNotePage>(*w, "system.note");
        auto* memo = page->editor();
        auto* count = child<QLabel>(page, QStringLiteral("notecount"));
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("Szafa"));
        // The count counts characters, so "Szafaż" shows 6.
        QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QStringLiteral("ż"), Qt::NoModifier);
        QCOMPARE(text(*w, "texts.installer_note"), std::string("Szafaż"));
        QCOMPARE(count->text(), QStringLiteral("6 / 512"));
        // A letter the code page lacks is refused.
        QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QStringLiteral("Ж"), Qt::NoModifier);
        QCOMPARE(memo->toPlainText(), QStringLiteral("Szafaż"));

        // Up to 512 and not one more; the bytes after the note stay.
        const auto napis = w->config().records()[Sec::NAPIS];
        const QByteArray after(reinterpret_cast<const char*>(napis.data()) + 513, 100);
        // With 510 characters in place, only "ab" of the four typed fits, which brings the note to
        // exactly 512.
        memo->setPlainText(QString(510, QLatin1Char('n')));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("abcd"));
        QCOMPARE(memo->toPlainText().size(), 512);
        QCOMPARE(count->text(), QStringLiteral("512 / 512"));
        QCOMPARE(text(*w, "texts.installer_note").size(), 512u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(napis.data()) + 513, 100), after);

        ConfigEditing& e = w->editing();
        // Undoing every step brings back an empty note, field and a count of 0.
        while (e.canUndo())
            e.undo();
        QCOMPARE(text(*w, "texts.installer_note"), std::string());
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(count->text(), QStringLiteral("0 / 512"));
    }
};

QTEST_MAIN(TestHomePages)
#include "tst_homepages.moc"
