// The input and zone pages edited through their widgets, as a user would:
// the records change through the field tables, the list and the caption
// follow, undo takes it back and the pages show it.
#include "app/pages/InputEditorPage.h"
#include "app/pages/ZoneEditorPage.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationEditor.h"

#include "core/config/Fields.h"

#include "PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

class TestInputEditor : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Each test builds its own window over the same temporary directory `dir_`, with the window
    // active.
    std::unique_ptr<MainWindow> makeWindow() { return makePageWindow(dir_, {.size = QSize(), .active = true}); }

    static InputEditorPage* inputsPage(MainWindow& w)
    {
        // Opens the page by its key and hands it back, so each test drives the page's own widgets.
        return openPage<InputEditorPage>(w, "config.inputs");
    }

private slots:
    void typingANameUpdatesRecordListAndCaptionAndUndoTakesItBack()
    {
        auto w = makeWindow();
        InputEditorPage* page = inputsPage(*w);
        // The list starts with all 32 inputs.
        QCOMPARE(page->inputList()->count(), 32);
        // Both names are read before any editing, so the undos at the end can be checked against
        // them.
        const QString name3 = qtext(*w, "inputs[3].name");
        const QString name4 = qtext(*w, "inputs[4].name");

        // List rows count from zero and inputs from one, so row 2 is input 3.
        page->inputList()->setCurrentRow(2);
        QCOMPARE(page->currentInput(), 3);
        typeInto(page->nameEdit(), QStringLiteral("Drzwi wejściowe"));
        QCOMPARE(qtext(*w, "inputs[3].name"), QStringLiteral("Drzwi wejściowe"));
        // The violation text follows the typed name: the accented letter comes back as a plain one
        // and the input number is added in parentheses, as "Drzwi wejsciowe (3)" shows.
        QCOMPARE(qtext(*w, "inputs[3].violation.text"), QStringLiteral("Drzwi wejsciowe (3)"));
        QCOMPARE(page->violationEditor()->textEdit()->text(), QStringLiteral("Drzwi wejsciowe (3)"));
        // The list entry reads "3. name" and the caption reads "I3. name", both made from the
        // record just changed.
        QCOMPARE(page->inputList()->item(2)->text(), QStringLiteral("3. Drzwi wejściowe"));
        QCOMPARE(page->caption()->text(), QStringLiteral("I3. Drzwi wejściowe"));

        // Another input, then back: each keeps its own name.
        page->inputList()->setCurrentRow(3);
        // Moving to another row reloads the caption from that input's record.
        QCOMPARE(page->caption()->text(), QStringLiteral("I4. ") + name4);
        typeInto(page->nameEdit(), QStringLiteral("Okno"));
        page->inputList()->setCurrentRow(2);
        // Coming back reloads the edit from input 3's record, so the name typed there was kept
        // while input 4 was edited.
        QCOMPARE(page->nameEdit()->text(), QStringLiteral("Drzwi wejściowe"));
        QCOMPARE(page->inputList()->item(3)->text(), QStringLiteral("4. Okno"));
        QCOMPARE(qtext(*w, "inputs[4].name"), QStringLiteral("Okno"));

        // A name takes what its 20 bytes hold: ten Polish letters, not twenty.
        page->inputList()->setCurrentRow(4);
        // Twenty letters are typed, but each takes two of the name's 20 bytes, so only the first
        // ten reach the edit and the record.
        typeInto(page->nameEdit(), QStringLiteral("ŻÓŁĆĘŚĄŹŃżółćęśąźńŁÓ"));
        QCOMPARE(page->nameEdit()->text(), QStringLiteral("ŻÓŁĆĘŚĄŹŃż"));
        QCOMPARE(qtext(*w, "inputs[5].name"), QStringLiteral("ŻÓŁĆĘŚĄŹŃż"));
        // The long name is undone first, so the next undos reach the names of inputs 4 and 3.
        w->editing().undo();
        // Input 3 is shown again before its name is undone, so the edit and caption checks below
        // see the undo reach the page.
        page->inputList()->setCurrentRow(2);

        // Typing one name is one step, whatever its length.
        w->editing().undo();
        // All of "Okno" comes back with one undo, because each name's typing is merged into a
        // single step.
        QCOMPARE(qtext(*w, "inputs[4].name"), name4);
        QCOMPARE(page->inputList()->item(3)->text(), QStringLiteral("4. ") + name4);
        w->editing().undo();
        QCOMPARE(qtext(*w, "inputs[3].name"), name3);
        QCOMPARE(page->nameEdit()->text(), name3);
        QCOMPARE(page->caption()->text(), QStringLiteral("I3. ") + name3);
        QCOMPARE(page->violationEditor()->textEdit()->text(), qtext(*w, "inputs[3].violation.text"));
        // Three names typed made three steps; after three undos none is left.
        QVERIFY(!w->editing().canUndo());
    }

    void zonesWiringAndNotificationThroughTheWidgets()
    {
        auto w = makeWindow();
        InputEditorPage* page = inputsPage(*w);
        // `selectInput` takes the input number, not the list row.
        page->selectInput(5);
        // Both zones: the choice opens; neither: zone 1 again and closed.
        page->zoneBox(2)->click();
        // With both zones checked, the "active when" choice is enabled.
        QVERIFY(page->activeWhenBox()->isEnabled());
        QCOMPARE(number(*w, "inputs[5].zone_2"), 1);
        page->zoneBox(2)->click();
        // Zone 2 is off, so clicking zone 1 off would leave no zone; the page keeps zone 1 checked
        // and its field at 1, and the choice is disabled again.
        page->zoneBox(1)->click();
        QVERIFY(page->zoneBox(1)->isChecked());
        QVERIFY(!page->activeWhenBox()->isEnabled());
        QCOMPARE(number(*w, "inputs[5].zone_1"), 1);
        QCOMPARE(number(*w, "inputs[5].zone_2"), 0);

        // Driven by an output: its number in the field at 26.
        QVERIFY(!page->drivingOutputBox()->isVisibleTo(page));
        // Looks up the combo entry whose data is the wiring value 5, not its position in the list.
        const int driven = comboIndexOf(page->wiringBox(), 5);
        page->wiringBox()->setCurrentIndex(driven);
        // `setCurrentIndex` does not emit `activated`, so it is emitted by hand, as a user's
        // choice would emit it; the page reacts to that signal.
        emit page->wiringBox()->activated(driven);
        QVERIFY(page->drivingOutputBox()->isVisibleTo(page));
        QVERIFY(!page->sensitivityBox()->isVisibleTo(page));
        // In this wiring the output number goes into the `sensitivity_ms` field, so 7 is read back
        // from there.
        page->drivingOutputBox()->setValue(7);
        QCOMPARE(number(*w, "inputs[5].wiring"), 5);
        QCOMPARE(number(*w, "inputs[5].sensitivity_ms"), 7);

        // The restore notification: SMS to entry 8, speech messages as stored.
        NotificationEditor* restore = page->restoreEditor();
        page->tabs()->setCurrentIndex(2);
        restore->recipientBox(editors::Recipients::Sms, 8)->click();
        // Entry 8 is bit 7 of the recipient mask: 1 << 7 = 0x80.
        QCOMPARE(number(*w, "inputs[5].restore.sms_to"), 0x80);
        typeInto(restore->speechEdit(), QStringLiteral("1,2,3,4"));
        // Return commits the edit. Only "1,2,3" is kept: the record stores the digits without
        // commas, and the fourth number is dropped.
        QTest::keyClick(restore->speechEdit(), Qt::Key_Return);
        QCOMPARE(qtext(*w, "inputs[5].restore.speech_messages"), QStringLiteral("123"));
        QCOMPARE(restore->speechEdit()->text(), QStringLiteral("1,2,3"));
        restore->pushBox()->setChecked(true);
        QCOMPARE(number(*w, "inputs[5].restore.push"), 1);

        // Undo back to the start shows the start again.
        while (w->editing().canUndo())
            w->editing().undo();
        QVERIFY(!page->drivingOutputBox()->isVisibleTo(page));
        QVERIFY(!restore->recipientBox(editors::Recipients::Sms, 8)->isChecked());
        QVERIFY(!restore->pushBox()->isChecked());
        QCOMPARE(number(*w, "inputs[5].restore.sms_to"), 0);
    }

    void groupsAndTheNumberOfListedInputs()
    {
        auto w = makeWindow();
        InputEditorPage* page = inputsPage(*w);
        // Group 1, input 32 sets bit 31 of the group's field.
        page->groupBox(1, 32)->click();
        QCOMPARE(number(*w, "options.input_group_1"), int64_t{1} << 31);
        auto* listed = page->findChild<QSpinBox*>(QStringLiteral("inputsListed"));
        page->selectInput(12);
        // The list shrinks to eight inputs, so the chosen input 12 falls outside it and the page
        // moves to input 8, the last one listed.
        listed->setValue(8); // as after Enter: the spin box does not track typing
        QCOMPARE(page->inputList()->count(), 8);
        QCOMPARE(page->currentInput(), 8);
        w->editing().undo();
        QCOMPARE(page->inputList()->count(), 32);
        // Undoing the count brings back all 32 inputs, and the page remembers that input 12 was
        // chosen.
        QCOMPARE(page->currentInput(), 12); // the chosen input again
        w->editing().undo();
        // The second undo takes back the group click, so the box is unchecked.
        QVERIFY(!page->groupBox(1, 32)->isChecked());
    }

    void theShownInputStaysAcrossANewConfiguration()
    {
        auto w = makeWindow();
        InputEditorPage* page = inputsPage(*w);
        page->selectInput(17);
        // A new configuration replaces the records, but the page stays on input 17 and rebuilds
        // its caption from the new name.
        w->newConfiguration();
        QCOMPARE(page->currentInput(), 17);
        QCOMPARE(page->inputList()->currentRow(), 16);
        QCOMPARE(page->caption()->text(), QStringLiteral("I17. ") + qtext(*w, "inputs[17].name"));
    }

    void zonesPage()
    {
        auto w = makeWindow();
        auto* page = openPage<ZoneEditorPage>(*w, "config.zones");
        // Each click is a step of its own, unlike typing.
        page->fullTimerBox(1, 1)->click();
        page->fullTimerBox(1, 1)->click();
        w->editing().undo();
        QVERIFY(page->fullTimerBox(1, 1)->isChecked());
        w->editing().undo();
        QVERIFY(!page->fullTimerBox(1, 1)->isChecked());
        typeInto(page->nameEdit(2), QStringLiteral("Piętro"));
        page->exitTimeBox(2)->setValue(45);
        // Box 4 is bit 3, so the field reads 1 << 3 = 8; box 1 was clicked on and off and adds
        // nothing.
        page->fullTimerBox(1, 4)->click();
        // One click on the defer box sets the flag in both zones 1 and 2.
        page->deferBox()->click();
        QCOMPARE(qtext(*w, "zones[2].name"), QStringLiteral("Piętro"));
        QCOMPARE(number(*w, "zones[2].exit_time_s"), 45);
        QCOMPARE(number(*w, "zones[1].full_arming_timers"), 8);
        QCOMPARE(number(*w, "zones[1].defer_arming_not_ready"), 1);
        QCOMPARE(number(*w, "zones[2].defer_arming_not_ready"), 1);
        // Zone 1's name was never edited, so its text should be the same after all undos.
        const QString before = page->nameEdit(1)->text();
        while (w->editing().canUndo())
            w->editing().undo();
        QCOMPARE(page->nameEdit(1)->text(), before);
        QCOMPARE(page->nameEdit(2)->text(), qtext(*w, "zones[2].name"));
        QVERIFY(page->nameEdit(2)->text() != QStringLiteral("Piętro"));
        QVERIFY(!page->fullTimerBox(1, 4)->isChecked());
        QVERIFY(!page->deferBox()->isChecked());
    }

    void everyLanguage()
    {
        auto w = makeWindow();
        InputEditorPage* page = inputsPage(*w);
        QStringList seen;
        for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            w->switchLanguage(lang);
            // The tab title and the push box title are joined for each language; three distinct
            // strings after removing duplicates show that every switch changed the texts.
            seen << page->tabs()->tabText(1) + page->violationEditor()->pushBox()->title();
            QVERIFY(!page->tabs()->tabText(1).isEmpty());
            QVERIFY(page->wiringBox()->count() > 0);
            // After the wiring combo is rebuilt in the new language, it still selects the entry
            // for input 1's stored wiring.
            QCOMPARE(page->wiringBox()->currentIndex(), comboIndexOf(page->wiringBox(), number(*w, "inputs[1].wiring")));
        }
        seen.removeDuplicates();
        QCOMPARE(seen.size(), 3);
        w->switchLanguage(Lang::Polish);
    }
};

QTEST_MAIN(TestInputEditor)
#include "tst_inputeditor.moc"
