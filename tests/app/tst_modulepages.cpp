// The module page driven through its widgets: the module tree with its pick
// dialog and keys, the wiring reset of a removed module, the keyfob buttons
// of the radio modules, and the page following undo, redo and a loaded file.
#include "app/pages/ModulesPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"

#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"
#include "core/config/Layout.h"
#include "core/config/Modules.h"

#include "PageTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

QString slotText(int slot) { return QString::fromStdString(modules::slotName(slot, language())); }

// The tree's captions, top to bottom.
QStringList treeItems(ModulesPage* page)
{
    QStringList out;
    // The tree is looked up by object name, and only the top-level items are read, from column 0.
    // Callers compare the result with lists built from slotText, so the comparison also checks the
    // order of the rows.
    auto* tree = child<QTreeWidget>(page, "listamoduly");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Picks `slot` in the pick dialog once it is up (after checking it starts
// with nothing chosen); a negative slot cancels it.
void pickInDialog(int slot, QStringList* offered = nullptr)
{
    // The handler has to be in place before the click or key that opens the dialog. Every caller
    // here sets it up first and then triggers the dialog.
    onModal<QDialog>([slot, offered](QDialog* d) {
        QCOMPARE(d->objectName(), QStringLiteral("device_dialog"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Dodaj moduł"));
        auto* list = d->findChild<QListWidget*>(QStringLiteral("device_list"));
        QVERIFY(list);
        QVERIFY(list->selectedItems().isEmpty());
        QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        // The captions are collected before the dialog is cancelled or a slot is picked. This lets
        // the callers count what is offered and check what is missing.
        if (offered)
            for (int i = 0; i < list->count(); ++i)
                *offered << list->item(i)->text();
        if (slot < 0) {
            d->reject();
            return;
        }
        // The caption must match exactly one item. Two slots with the same caption would fail the
        // comparison on the next line.
        const auto found = list->findItems(slotText(slot), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.front()->setSelected(true);
        QVERIFY(ok->isEnabled());
        ok->click();
    });
}

// Chooses the item holding `raw`, as the user does.
void choose(QComboBox* box, qlonglong raw)
{
    // The item is found by its data, which holds the raw value written to the record, and not by
    // its visible text.
    const int i = box->findData(QVariant::fromValue(raw));
    QVERIFY(i >= 0);
    box->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, because Qt emits it only on user interaction. The
    // signal is emitted by hand so that a page that stores values on activated reacts as it would
    // to a user.
    emit box->activated(i);
}

// Copies a record's bytes so that a snapshot taken before an edit can be compared with the record
// after it.
QByteArray bytes(std::span<const uint8_t> b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// The offsets at which two byte blocks differ.
QList<int> differences(const QByteArray& a, const QByteArray& b)
{
    QList<int> out;
    // Compares position by position over the length of a. Callers always pass two snapshots of the
    // same record, taken before and after an edit.
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out << i;
    return out;
}

} // namespace

class TestModulePages : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Each test builds its own window over the shared temporary directory.
    std::unique_ptr<DiscardingWindow> makeWindow() { return makePageWindow<DiscardingWindow>(dir_, {.linkTimeScale = 0.1}); }

private slots:
    // The directory has to exist before any test creates a window over it.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void theEditMenuAddsAndRemovesModulesOnTheModulesPage()
    {
        auto w = makeWindow();
        auto* page = qobject_cast<ModulesPage*>(w->page("modules.list"));
        QVERIFY(page);
        // The window starts on another page, so the test can check that the menu action itself
        // brings the modules page up.
        w->showPage(QStringLiteral("connectionpage"));
        auto* add = w->findChild<QAction*>(QStringLiteral("addModuleAction"));
        auto* remove = w->findChild<QAction*>(QStringLiteral("removeModuleAction"));
        QVERIFY(add && remove);
        QVERIFY(!add->text().isEmpty());

        pickInDialog(7); // RQ-4
        add->trigger();
        QVERIFY(page->isVisible());
        // A slot's record sits one index higher than the slot number: slot 7 is modules[8], and
        // slot 4 below is modules[5].
        QCOMPARE(number(*w, "modules[8].present"), 1);
        QCOMPARE(page->selectedSlot(), 7);
        // Remove acts on the selected slot, which is the one just added.
        remove->trigger();
        QCOMPARE(number(*w, "modules[8].present"), 0);
        QVERIFY(treeItems(page).isEmpty());
    }

    void addThroughThePickDialogRemoveWithDeleteAndUndo()
    {
        auto w = makeWindow();
        auto* page = openPage<ModulesPage>(*w, "modules.list");
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        auto* tree = child<QTreeWidget>(page, "listamoduly");
        auto* empty = child<QLabel>(page, "module_empty");

        // A new configuration supervises nothing: the empty page explains.
        QVERIFY(treeItems(page).isEmpty());
        QVERIFY(empty->isVisible());
        QCOMPARE(page->selectedSlot(), -1);
        // With no module in the tree, the read button is disabled.
        QVERIFY(!child<QPushButton>(page, "readmodules")->isEnabled());

        // Cancelled: nothing happens.
        QStringList offered;
        pickInDialog(-1, &offered);
        child<QPushButton>(page, "module_add")->click();
        QCOMPARE(offered.size(), 13); // every slot but the empty one
        // A cancelled pick leaves no undo step behind.
        QVERIFY(!e.canUndo());

        // KIM-8 (slot 4) added: present, in the tree, selected, its page shown.
        pickInDialog(4);
        child<QPushButton>(page, "module_add")->click();
        QCOMPARE(number(*w, "modules[5].present"), 1);
        QCOMPARE(treeItems(page), QStringList{slotText(4)});
        QCOMPARE(page->selectedSlot(), 4);
        QCOMPARE(tree->currentItem()->text(0), slotText(4));
        QVERIFY(!empty->isVisible());
        // Slot 4 covers inputs 17 to 24 and has no outputs, so the outputs label shows a dash.
        QCOMPARE(child<QLabel>(page, "module_inputs")->text(), QStringLiteral("17–24"));
        QCOMPARE(child<QLabel>(page, "module_outputs")->text(), QStringLiteral("—"));
        QVERIFY(child<QComboBox>(page, "module_tamper_zone")->isVisible());
        QVERIFY(w->statusText().contains(slotText(4)));

        // The name has left the pick dialog; Insert in the tree opens it too.
        offered.clear();
        pickInDialog(-1, &offered);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Insert);
        QVERIFY(!offered.contains(slotText(4)));
        // After one module is added, 13 slots minus 1 leaves 12 on offer.
        QCOMPARE(offered.size(), 12);

        // The tamper zone is stored in the module's record.
        auto* tamper = child<QComboBox>(page, "module_tamper_zone");
        choose(tamper, 2);
        QCOMPARE(number(*w, "modules[5].tamper_zone"), 2);

        // Inputs 16 to 25 wired other than NO, named.
        e.apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            for (int n = 16; n <= 25; ++n) {
                fields::setValue(r, field(fields::itemKey("inputs", n, "wiring")), int64_t{3});
                fields::setValue(r, field(fields::itemKey("inputs", n, "name")), std::string("Czujka ") + std::to_string(n));
            }
        });
        // This snapshot is taken after the setup and before the removal, so undo must restore
        // exactly these bytes.
        const QByteArray inputsBefore = bytes(w->config().records()[Sec::INPUT]);

        // Delete in the tree removes it: inputs 17-24 wired NO, the rest kept.
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(number(*w, "modules[5].present"), 0);
        for (int n = 16; n <= 25; ++n) {
            // Only 17 to 24 return to 0; 16 and 25 keep the value 3, and every name is kept.
            QCOMPARE(number(*w, fields::itemKey("inputs", n, "wiring")), (n >= 17 && n <= 24) ? 0 : 3);
            QCOMPARE(qtext(*w, fields::itemKey("inputs", n, "name")), QStringLiteral("Czujka %1").arg(n));
        }
        const QByteArray inputsAfter = bytes(w->config().records()[Sec::INPUT]);
        // Each changed offset, taken modulo the record size, must fall on the Type field. Any
        // change to a name or another field would land elsewhere and fail.
        for (int at : differences(inputsBefore, inputsAfter))
            QCOMPARE(at % int(layout::input::RecordSize), int(layout::input::Type)); // the wiring's byte alone
        QVERIFY(treeItems(page).isEmpty());
        QVERIFY(empty->isVisible());
        // The status line reports the range of inputs that were reset.
        QVERIFY(w->statusText().contains(QStringLiteral("17–24")));

        // Undo brings the module and its wiring back, and the page shows it.
        e.undo();
        // A single undo brings back both the present flag and the wiring, so the removal and its
        // wiring reset form one undo step.
        QCOMPARE(number(*w, "modules[5].present"), 1);
        QCOMPARE(bytes(w->config().records()[Sec::INPUT]), inputsBefore);
        QCOMPARE(treeItems(page), QStringList{slotText(4)});
        QCOMPARE(page->selectedSlot(), 4);
        QVERIFY(!empty->isVisible());
        e.redo();
        QVERIFY(treeItems(page).isEmpty());
        // Redo removes the module again, and the selection returns to -1.
        QCOMPARE(page->selectedSlot(), -1);
    }

    void keyfobButtonsChangeOnlyTheirBytes()
    {
        auto w = makeWindow();
        auto* page = openPage<ModulesPage>(*w, "modules.list");
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        // All of these changes form one step labelled "phone book". The undo loop further down
        // stops at that label, so the modules and the name outlive it.
        e.apply(QStringLiteral("phone book"), [](WorkingRecords& r) {
            fields::setValue(r, field("texts.phone_book[3].name"), std::string("Marek"));
            modules::addModule(r, 5);  // NXx-Brisa
            modules::addModule(r, 7);  // RQ-4
            modules::addModule(r, 12); // NXm-Lin
        });
        QCOMPARE(treeItems(page), (QStringList{slotText(5), slotText(7), slotText(12)}));
        // With several modules present, the first one in the tree is selected.
        QCOMPARE(page->selectedSlot(), 5);

        // RQ-4, button b: function, zone 2, an SMS text.
        page->selectSlot(7);
        const QByteArray rq4 = bytes(w->config().records()[Sec::M_RQ4]);
        const QByteArray apcfg = bytes(w->config().records()[Sec::APCFG]);
        // Tab index 1 is button b, and its combo is only visible while that tab is current.
        child<QTabWidget>(page, "rq4_buttons")->setCurrentIndex(1);
        auto* function = child<QComboBox>(page, "rq4_function_b");
        QVERIFY(function->isVisibleTo(page));
        choose(function, 6);
        QVERIFY(!child<QCheckBox>(page, "rq4_zone2_b")->isChecked());
        child<QCheckBox>(page, "rq4_zone2_b")->click();
        QTest::keyClicks(child<QLineEdit>(page, "rq4_sms1_b"), "Napad");
        QCOMPARE(number(*w, "rq4.button_b.function"), 6);
        QVERIFY(flag(*w, "rq4.button_b.zone_2"));
        QCOMPARE(text(*w, "rq4.button_b.sms_1"), std::string("Napad"));
        // Only offset 64 and the six bytes from 66 may change. Any other offset fails, and
        // QVERIFY2 prints it.
        for (int at : differences(rq4, bytes(w->config().records()[Sec::M_RQ4])))
            QVERIFY2(at == 64 || (at >= 66 && at < 66 + 6), qPrintable(QString::number(at)));
        // The recipients carry the phone book's names.
        QCOMPARE(child<QCheckBox>(page, "rq4_smsto_3")->text(), QStringLiteral("3. Marek"));
        child<QCheckBox>(page, "rq4_smsto_3")->click();
        // Ticking recipient 3 sets bit 0x04 of byte 256 and leaves the other bits of that byte as
        // they were.
        QCOMPARE(w->config().records()[Sec::M_RQ4][256], rq4[256] | 0x04);

        // NXx-Brisa, button e: the status request, zone 2; the buzzer.
        QTest::mouseClick(child<QTreeWidget>(page, "listamoduly")->viewport(), Qt::LeftButton, {},
                          child<QTreeWidget>(page, "listamoduly")->visualItemRect(
                              child<QTreeWidget>(page, "listamoduly")->topLevelItem(0)).center());
        // Clicking the first row of the tree selects slot 5 the way a user would, rather than
        // through selectSlot.
        QCOMPARE(page->selectedSlot(), 5);
        child<QTabWidget>(page, "brisa_buttons")->setCurrentIndex(4);
        auto* brisa = child<QComboBox>(page, "brisa_function_e");
        QVERIFY(brisa->isVisibleTo(page));
        choose(brisa, 7);
        auto* zone = child<QComboBox>(page, "brisa_zone_e");
        choose(zone, 1);
        child<QCheckBox>(page, "brisa_buzzer")->click();
        QCOMPARE(number(*w, "wireless.button_e.function"), 7);
        QCOMPARE(number(*w, "wireless.button_e.zone"), 1);
        // Exactly two offsets of APCFG change, 256 and 321, even though three controls were
        // edited.
        QCOMPARE(differences(apcfg, bytes(w->config().records()[Sec::APCFG])), (QList<int>{256, 321}));

        // The radio controller's "Piloty" tab: button c sends a PUSH message.
        page->selectSlot(12);
        const QByteArray fobs = bytes(w->config().records().keyfobs());
        auto* lin = child<QTabWidget>(page, "lin_tabs");
        QVERIFY(lin->isVisibleTo(page));
        QCOMPARE(lin->tabText(0), QStringLiteral("Piloty"));
        child<QTabWidget>(page, "lin_buttons")->setCurrentIndex(2);
        QVERIFY(child<QCheckBox>(page, "lin_push_c")->isVisible());
        child<QCheckBox>(page, "lin_push_c")->click();
        child<QTabWidget>(page, "lin_buttons")->setCurrentIndex(0);
        auto* linFunction = child<QComboBox>(page, "lin_function_a");
        // The LIN function combo offers 8 choices, and value 7 is one of them.
        QCOMPARE(linFunction->count(), 8);
        choose(linFunction, 7);
        // The push flag and the function change only offsets 0 and 260 of the keyfob block.
        QCOMPARE(differences(fobs, bytes(w->config().records().keyfobs())), (QList<int>{0, 260}));

        // Undo, step by step, back to where the page started; the page shows it.
        while (e.undoLabel() != QStringLiteral("phone book"))
            e.undo();
        // The loop stops once the next undo would be "phone book". Every page edit is undone, but
        // the modules themselves remain.
        QCOMPARE(bytes(w->config().records()[Sec::M_RQ4]), rq4);
        QCOMPARE(bytes(w->config().records()[Sec::APCFG]), apcfg);
        QCOMPARE(bytes(w->config().records().keyfobs()), fobs);
        QVERIFY(!child<QCheckBox>(page, "lin_push_c")->isChecked());
        // The widgets follow the undone records: the push box is cleared and the function is back
        // to 0.
        QCOMPARE(linFunction->currentData().toLongLong(), 0ll);
        page->selectSlot(7);
        // Selecting slot 7 again shows the SMS text emptied by the undo.
        QCOMPARE(child<QLineEdit>(page, "rq4_sms1_b")->text(), QString());
    }

    void theTreeFollowsALoadedFileAndANewConfiguration()
    {
        Configuration other;
        ::dm::newConfiguration(other, {});
        modules::addModule(other.records(), 10); // KOM-8R:1
        modules::addModule(other.records(), 0);  // DXT:1
        const QString file = dir_.filePath(QStringLiteral("modules.rpn"));
        // The file is saved through the same configuration file code that the window opens it
        // with.
        QVERIFY(saveConfigurationFile(other, file.toStdString(), FileCrypto::builtin()).ok());

        auto w = makeWindow();
        auto* page = openPage<ModulesPage>(*w, "modules.list");
        QVERIFY(page);
        // Opening the file replaces the configuration, and the already open page has to refresh
        // its tree.
        w->openPath(file);
        QCOMPARE(treeItems(page), (QStringList{slotText(0), slotText(10)}));
        QCOMPARE(page->selectedSlot(), 0);
        // A touch panel has no tamper zone to choose.
        QVERIFY(!child<QComboBox>(page, "module_tamper_zone")->isVisibleTo(page));
        page->selectSlot(10);
        // Slot 10 covers outputs 9 to 16.
        QCOMPARE(child<QLabel>(page, "module_outputs")->text(), QStringLiteral("9–16"));
        QVERIFY(child<QComboBox>(page, "module_tamper_zone")->isVisibleTo(page));

        // The numbering buttons open the main window's numbering windows.
        QSignalSpy outputs(page, &ModulesPage::outputNumberingRequested);
        QString opened;
        // The handler records which numbering dialog opens and then closes it.
        onModal<QDialog>([&](QDialog* d) {
            opened = d->objectName();
            d->reject();
        });
        child<QPushButton>(page, "module_output_order")->click();
        QCOMPARE(outputs.size(), 1);
        QCOMPARE(opened, QStringLiteral("Tout_window"));
        // For slot 10 the input numbering button is disabled.
        QVERIFY(!child<QPushButton>(page, "module_input_order")->isEnabled());

        w->newConfiguration();
        // A new configuration empties the tree, and the explanation for an empty page comes back.
        QVERIFY(treeItems(page).isEmpty());
        QVERIFY(child<QLabel>(page, "module_empty")->isVisible());
    }
};

QTEST_MAIN(TestModulePages)
#include "tst_modulepages.moc"
