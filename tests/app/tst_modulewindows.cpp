// The module list window, the numbering windows and the wired input
// detection window driven through their widgets: what they write into the
// module table and the input records, one undo step each, and the same
// windows in the main window against the built-in virtual panel.
#include "app/dialogs/LineDetectionWindow.h"
#include "app/dialogs/ModulesWindow.h"
#include "app/dialogs/NumberingWindow.h"
#include "app/pages/InputEditorPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/DemoPanel.h"
#include "app/shell/MainWindow.h"

#include "core/config/Configuration.h"
#include "core/config/Fields.h"
#include "core/config/Modules.h"
#include "core/protocol/Requests.h"

#include "PageTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <deque>
#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// Fixed size of one module's record, the same in the DEV section and in the panel's module list;
// slot n starts at byte n * 17.
constexpr int kEntry = 17; // one module's entry in DEV and in the panel's list
// Slot numbers of the modules these tests use, so slot 11 starts at byte 187 in both layouts.
constexpr int KIM8 = 4, QPS = 6, KIM8R1 = 8, KOM8R1 = 10, KOM8R2 = 11;

// One module in either layout; each count and start is written as a single byte, so only values
// 0..255 survive the cast.
struct Module {
    int slot;
    int inputs, firstInput, outputs, firstOutput;
};

// The panel's module list: these modules detected, with their ranges.
QByteArray moduleList(std::initializer_list<Module> modules)
{
    // Fourteen zeroed entries, slots 0 to 13, so 238 bytes; slots left out of the argument keep
    // all-zero entries.
    QByteArray list(14 * kEntry, '\0');
    for (const Module& m : modules) {
        // The ranges go into bytes 2 to 5 of the slot's entry; a start of 8 is shown by the
        // windows as input 9, so a module with 8 inputs from 8 covers 9 to 16.
        char* e = list.data() + m.slot * kEntry;
        e[2] = static_cast<char>(m.inputs);
        e[3] = static_cast<char>(m.firstInput);
        e[4] = static_cast<char>(m.outputs);
        e[5] = static_cast<char>(m.firstOutput);
        // The panel's list marks a listed module at byte 10, unlike the configuration's byte 9
        // written by putModules.
        e[10] = 1;
    }
    return list;
}

// These modules present in the configuration, with their ranges.
void putModules(WorkingRecords& r, std::initializer_list<Module> modules)
{
    // Writes straight into the DEV section of the records it is given; callers pass it inside
    // editing().apply so the change lands as one undo step.
    auto dev = r[Sec::DEV];
    for (const Module& m : modules) {
        uint8_t* e = dev.data() + m.slot * kEntry;
        e[2] = static_cast<uint8_t>(m.inputs);
        e[3] = static_cast<uint8_t>(m.firstInput);
        e[4] = static_cast<uint8_t>(m.outputs);
        e[5] = static_cast<uint8_t>(m.firstOutput);
        // Byte 9 set to 1 is what makes the slot count as present, as the supervised list and
        // modules::presentSlots show in the tests below.
        e[9] = 1;
    }
}

// Copies the whole DEV section, so two snapshots can be compared byte for byte to prove nothing
// was stored.
QByteArray devBytes(MainWindow& w)
{
    const auto dev = w.config().records()[Sec::DEV];
    return QByteArray(reinterpret_cast<const char*>(dev.data()), static_cast<qsizetype>(dev.size()));
}

// Reads one byte of a slot's entry; offset 3 is the input start, 4 the output count and 5 the
// output start, as putModules writes them.
uint8_t devByte(MainWindow& w, int slot, int offset) { return w.config().records()[Sec::DEV][slot * kEntry + offset]; }

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The lists show Polish names unless the language is switched, so items are looked up by this
// text.
QString name(int slot) { return QString::fromStdString(modules::slotName(slot, Lang::Polish)); }

// Makes the last row with the slot's name current; with no match the current row stays as it was,
// so the button click acts on the earlier selection.
void select(QListWidget* list, int slot)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name(slot))
            list->setCurrentRow(i);
}

// Reads every column of one row; an empty cell without an item would dereference null, so the grid
// must fill every cell.
QStringList row(const QTableWidget* grid, int r)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << grid->item(r, c)->text();
    return out;
}

// The window whose yes/no questions the test answers.
class AnsweringWindow : public DiscardingWindow {
public:
    using DiscardingWindow::DiscardingWindow;
    // Popped from the front one per question; when the deque is empty every question is answered
    // yes, so clearing it answers everything yes.
    std::deque<bool> answers; // none left: yes
    // Every question text is kept in order, whatever the answer, so a test can check that a
    // question was put.
    QStringList questions;
    QStringList errors;

protected:
    bool askYesNo(const QString&, const QString& text) override
    {
        questions << text;
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void showError(const QString&, const QString& text) override { errors << text; }
    // Any review list is accepted at once, so no review ever blocks a test.
    bool askReview(const ReviewList&) override { return true; }
};

// Looks the wiring field up by its key for one input, giving the section and byte offset the two
// helpers below use.
fields::FieldRef wiringField(int input) { return field(fields::itemKey("inputs", input, "wiring")); }

// Returns a reference, so assigning through it edits the records in place, keeping or replacing
// the upper bits as the caller chooses.
uint8_t& wiringByte(WorkingRecords& r, int input)
{
    const fields::FieldRef f = wiringField(input);
    return r[f.section][f.offset];
}

int wiring(const WorkingRecords& r, int input)
{
    const fields::FieldRef f = wiringField(input);
    // Only the low three bits count as the wiring; the upper bits of the same byte are left out of
    // the value.
    return r[f.section][f.offset] & 7;
}

} // namespace

class TestModuleWindows : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Every test here uses the default 0.1, passed to the window as its link time scale.
    std::unique_ptr<AnsweringWindow> makeWindow(double scale = 0.1)
    {
        return makePageWindow<AnsweringWindow>(dir_, {.linkTimeScale = scale});
    }

    static void connectDemo(MainWindow& w)
    {
        // The connection must already be in demo mode, else the test fails before any connection
        // is tried.
        QCOMPARE(w.connectionPage()->mode(), Mode::Demo);
        w.connectCommand();
        // Waits up to 15 seconds while events keep running, since the connection comes up
        // asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 15000);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // Each test starts without the settings file from the test before it.
    void init() { QFile::remove(dir_.filePath(QStringLiteral("config.ini"))); }

    // ---- the module list window ------------------------------------------------

    void movingNamesBetweenTheListsFollowsTheRefusals()
    {
        // The configuration holds only KIM8, so the supervised list starts with it alone, while
        // the panel reports KIM8 and QPS.
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) { putModules(r, {{KIM8, 8, 8, 0, 0}}); });
        ModulesWindow win(w->editing(), w.get());
        QSignalSpy notices(&win, &ModulesWindow::notice);
        win.setModuleList(moduleList({{KIM8, 8, 8, 0, 0}, {QPS, 0, 0, 0, 0}}));
        win.show();
        QCOMPARE(texts(win.detectedList()), (QStringList{name(KIM8), name(QPS)}));
        QCOMPARE(texts(win.supervisedList()), QStringList{name(KIM8)});

        // Already supervised: refused with the notice, nothing moves.
        select(win.detectedList(), KIM8);
        win.toRightButton()->click();
        QCOMPARE(notices.size(), 1);
        // Moving a module already on the right is refused with exactly one notice and leaves both
        // lists as they were.
        QCOMPARE(notices.first().first().toString(), QStringLiteral("To urządzenie jest już na liście"));
        QCOMPARE(texts(win.detectedList()), (QStringList{name(KIM8), name(QPS)}));
        QCOMPARE(texts(win.supervisedList()), QStringList{name(KIM8)});

        // A double click moves it over.
        QListWidget* left = win.detectedList();
        // Row 1 is QPS, as the order of the detected list checked above shows.
        QListWidgetItem* qps = left->item(1);
        // Mouse clicks need a shown, mapped viewport; the single click makes the item current
        // before the double click moves it.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualItemRect(qps).center());
        QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, left->visualItemRect(qps).center());
        QCOMPARE(texts(left), QStringList{name(KIM8)});
        QCOMPARE(texts(win.supervisedList()), (QStringList{name(KIM8), name(QPS)}));

        // Back to the left while the left list has it: it only leaves the right.
        select(win.supervisedList(), KIM8);
        // KIM8 is still on the left, so it only leaves the right list and no second copy appears.
        win.toLeftButton()->click();
        QCOMPARE(texts(left), QStringList{name(KIM8)});
        QCOMPARE(texts(win.supervisedList()), QStringList{name(QPS)});
        // Not on the left: it moves there.
        select(win.supervisedList(), QPS);
        win.toLeftButton()->click();
        QCOMPARE(texts(left), (QStringList{name(KIM8), name(QPS)}));
        QVERIFY(texts(win.supervisedList()).isEmpty());
        // Neither move back to the left raised a notice; the count is still the one from the
        // refusal.
        QCOMPARE(notices.size(), 1);

        // The lists name the modules in the language of the moment.
        w->switchLanguage(Lang::English);
        // Texts are checked after retranslate for each language in turn, English and then Polish
        // again.
        win.retranslate();
        QCOMPARE(win.adoptButton()->text(), QStringLiteral("&Adopt modules"));
        QCOMPARE(win.windowTitle(), QStringLiteral("Detected modules and panels"));
        w->switchLanguage(Lang::Polish);
        win.retranslate();
        QCOMPARE(win.windowTitle(), QStringLiteral("Lista wykrytych modułów/paneli"));
        QCOMPARE(win.adoptButton()->toolTip(), QStringLiteral("Przepisuje urządzenia z zielonej listy do ustawień"));
    }

    void adoptingAnEmptyListLeavesNoModuleAndStillAsksAboutWriting()
    {
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) { putModules(r, {{KIM8, 8, 8, 0, 0}}); });
        const QByteArray before = devBytes(*w);
        ModulesWindow win(w->editing(), w.get());
        QStringList asked;
        // Every question is recorded as title and text and answered no, so the write question is
        // refused.
        win.ask = [&](const QString& title, const QString& text) {
            asked << title + QLatin1Char('|') + text;
            return false;
        };
        QSignalSpy rewrites(&win, &ModulesWindow::rewriteModulesRequested);
        QSignalSpy writes(&win, &ModulesWindow::writeRequested);
        win.setModuleList(moduleList({{KIM8, 8, 8, 0, 0}}));
        win.show();
        select(win.supervisedList(), KIM8);
        // The supervised list is now empty, so adopting it removes every present module from the
        // configuration.
        win.toLeftButton()->click();
        QVERIFY(texts(win.supervisedList()).isEmpty());

        win.adoptButton()->click();
        QVERIFY(modules::presentSlots(w->config().records()[Sec::DEV]).empty());
        // The rewrite is still requested once even though nothing is adopted, and the write
        // question is still asked.
        QCOMPARE(rewrites.size(), 1);
        QCOMPARE(asked, QStringList{QStringLiteral("Pytanie|Czy zapisać ustawienia do pamięci centrali ?")});
        QCOMPARE(writes.size(), 0); // answered no
        QVERIFY(!win.isVisible());
        QCOMPARE(w->editing().undoLabel(), QStringLiteral("Przepisz moduły"));
        // The adopt was one undo step, so a single undo restores the DEV bytes exactly.
        w->editing().undo();
        QCOMPARE(devBytes(*w), before);

        // Cancel empties the supervised list and changes nothing.
        win.setModuleList(moduleList({{KIM8, 8, 8, 0, 0}}));
        win.show();
        win.cancelButton()->click();
        QVERIFY(!win.isVisible());
        QVERIFY(texts(win.supervisedList()).isEmpty());
        QCOMPARE(devBytes(*w), before);
    }

    void adoptingClashingModulesOpensTheInputNumberingWindow()
    {
        auto w = makeWindow();
        ModulesWindow win(w->editing(), w.get());
        // Every question is answered yes, so the adopt ends with a write request.
        win.ask = [](const QString&, const QString&) { return true; };
        QSignalSpy writes(&win, &ModulesWindow::writeRequested);
        // Two input expanders that both number from input 9, and an output
        // expander; the panel's ranges come with them.
        win.setModuleList(moduleList({{KIM8, 8, 8, 0, 0}, {KIM8R1, 8, 8, 2, 8}, {KOM8R1, 0, 0, 8, 10}}));
        win.show();
        for (int slot : {KIM8, KIM8R1, KOM8R1}) {
            select(win.detectedList(), slot);
            win.toRightButton()->click();
        }
        QStringList opened;
        QString reason;
        // Handles the numbering window when it opens modally inside the adopt click, renumbering
        // and saving it so the click can return.
        onModal<NumberingWindow>([&](NumberingWindow* n) {
            opened << n->objectName();
            reason = n->findChild<QLabel*>(QStringLiteral("numberingReason"))->text();
            n->renumberButton()->click();
            n->saveButton()->click();
        });
        win.adoptButton()->click();
        QCOMPARE(opened, QStringList{QStringLiteral("Tinp_window")}); // the outputs do not clash
        QCOMPARE(reason, QStringLiteral("Nakładające się zakresy wejść modułów"));
        QCOMPARE(modules::presentSlots(w->config().records()[Sec::DEV]), (std::vector<int>{KIM8, KIM8R1, KOM8R1}));
        QCOMPARE(devByte(*w, KIM8, 3), 8);
        // Renumbering puts KIM8R1 right after KIM8: start 8 plus 8 inputs gives 16, shown as 17 to
        // 24.
        QCOMPARE(devByte(*w, KIM8R1, 3), 16);
        QCOMPARE(devByte(*w, KOM8R1, 5), 10); // as the panel said
        QCOMPARE(writes.size(), 1);
        // Adopt and the numbering are a step each.
        w->editing().undo();
        QCOMPARE(devByte(*w, KIM8R1, 3), 8);
        w->editing().undo();
        QVERIFY(modules::presentSlots(w->config().records()[Sec::DEV]).empty());
    }

    // ---- the numbering windows ---------------------------------------------------

    void renumberingAndSavingNumbersTheModulesFromInput9()
    {
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            putModules(r, {{KIM8, 8, 8, 0, 0}, {KIM8R1, 8, 8, 0, 0}});
        });
        const QByteArray before = devBytes(*w);
        // Kept so the test can prove Save adds exactly one step and Cancel adds none.
        const QString undoBefore = w->editing().undoLabel();
        NumberingWindow win(w->editing(), RangeKind::Inputs, w.get());
        win.show();
        QCOMPARE(win.objectName(), QStringLiteral("Tinp_window"));
        QTableWidget* grid = win.grid();
        QCOMPARE(grid->objectName(), QStringLiteral("i_mapgrid"));
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{QString(), QStringLiteral("Moduł"), QStringLiteral("Początek"),
                                       QStringLiteral("Koniec"), QStringLiteral("Ilość wejść")}));
        // Start 8 with 8 inputs is shown as 9 to 16; both rows show it, hence the orange marks on
        // their start and end cells.
        QCOMPARE(row(grid, 0), (QStringList{"1", name(KIM8), "9", "16", "8"}));
        QCOMPARE(row(grid, 1), (QStringList{"2", name(KIM8R1), "9", "16", "8"}));
        const QColor orange(255, 165, 0);
        QCOMPARE(grid->item(0, 2)->background().color(), orange);
        QCOMPARE(grid->item(1, 3)->background().color(), orange);

        // Up on the first row and down on the last change nothing.
        grid->selectRow(0);
        // Up on row 0 and down on the last row are no-ops, so neither the rows nor their numbers
        // change.
        win.upButton()->click();
        grid->selectRow(1);
        win.downButton()->click();
        QCOMPARE(row(grid, 0), (QStringList{"1", name(KIM8), "9", "16", "8"}));
        QCOMPARE(row(grid, 1), (QStringList{"2", name(KIM8R1), "9", "16", "8"}));

        // Renumber: one after the other from input 9; the marks go at once.
        win.renumberButton()->click();
        QCOMPARE(row(grid, 0), (QStringList{"1", name(KIM8), "9", "16", "8"}));
        // Renumbering chains the ranges: 9 plus 8 inputs gives 17 to 24 for the second row.
        QCOMPARE(row(grid, 1), (QStringList{"2", name(KIM8R1), "17", "24", "8"}));
        QCOMPARE(grid->item(0, 2)->background().style(), Qt::NoBrush);
        QCOMPARE(devBytes(*w), before); // nothing stored before Save
        // A real move: the modules swap, the numbers follow one another.
        grid->selectRow(1);
        // Moving a row recomputes the numbers in the new order, and the current row follows the
        // moved module to row 0.
        win.upButton()->click();
        QCOMPARE(row(grid, 0), (QStringList{"1", name(KIM8R1), "9", "16", "8"}));
        QCOMPARE(row(grid, 1), (QStringList{"2", name(KIM8), "17", "24", "8"}));
        QCOMPARE(grid->currentRow(), 0);
        win.downButton()->click();
        QCOMPARE(row(grid, 1), (QStringList{"2", name(KIM8R1), "17", "24", "8"}));

        win.saveButton()->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(devByte(*w, KIM8, 3), 8);
        // Shown starts 9 and 17 are stored as 8 and 16, one less than the numbers in the grid.
        QCOMPARE(devByte(*w, KIM8R1, 3), 16);
        QCOMPARE(w->editing().undoLabel(), QStringLiteral("Edycja kolejności przypisania wejść"));
        w->editing().undo();
        QCOMPARE(devBytes(*w), before);
        QCOMPARE(w->editing().undoLabel(), undoBefore);

        // Cancel keeps the table as it was.
        NumberingWindow again(w->editing(), RangeKind::Inputs, w.get());
        again.show();
        again.renumberButton()->click();
        // Renumbered in the grid but cancelled: nothing reaches the configuration and no undo step
        // appears.
        again.cancelButton()->click();
        QCOMPARE(devBytes(*w), before);
        QCOMPARE(w->editing().undoLabel(), undoBefore);
    }

    void theOutputWindowMarksNumbersPastTheOutputsAndSavesCounts()
    {
        auto w = makeWindow();
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            // The first module shows outputs 9 to 16; the second, stored from 20, shows 21 to 28.
            putModules(r, {{KOM8R1, 0, 0, 8, 8}, {KOM8R2, 0, 0, 8, 20}});
        });
        NumberingWindow win(w->editing(), RangeKind::Outputs, w.get());
        win.show();
        QCOMPARE(win.objectName(), QStringLiteral("Tout_window"));
        QTableWidget* grid = win.grid();
        QCOMPARE(grid->objectName(), QStringLiteral("o_mapgrid"));
        QCOMPARE(grid->horizontalHeaderItem(4)->text(), QStringLiteral("Ilość wyjść"));
        QCOMPARE(win.saveButton()->text(), QStringLiteral("Zatwierdź"));
        // Outputs 21..28: the end is past the panel's 24, the start is not.
        QCOMPARE(row(grid, 1), (QStringList{"2", name(KOM8R2), "21", "28", "8"}));
        // Only the cell past the limit is marked: the end 28 is above 24 and turns yellow, while
        // the start 21 and the first row stay unmarked.
        QCOMPARE(grid->item(1, 3)->background().color(), QColor(255, 255, 0));
        QCOMPARE(grid->item(1, 2)->background().style(), Qt::NoBrush);
        QCOMPARE(grid->item(0, 3)->background().style(), Qt::NoBrush);

        // Swapping the two keeps each module's count with it.
        grid->selectRow(1);
        // No renumber is clicked; the move alone chains the ranges from 9, so KOM8R2 gets 9 to 16
        // and KOM8R1 17 to 24.
        win.upButton()->click();
        QCOMPARE(row(grid, 0), (QStringList{"1", name(KOM8R2), "9", "16", "8"}));
        win.saveButton()->click();
        QCOMPARE(devByte(*w, KOM8R2, 5), 8);
        QCOMPARE(devByte(*w, KOM8R1, 5), 16);
        // Each module keeps its own output count of 8 at byte 4 while only the starts change.
        QCOMPARE(devByte(*w, KOM8R1, 4), 8);
    }

    // ---- the wired input detection ----------------------------------------------

    void lineMeasurementsAreClassifiedAtTheBoundaries()
    {
        auto w = makeWindow();
        LineDetectionWindow win(w->editing(), w.get());
        std::array<uint16_t, 32> lines{};
        // Every input not set below reads 65535, which is shown as an open line.
        lines.fill(65535);
        // Each boundary and its neighbour: readings from 801 to 1599 and from 1801 to 2699 count
        // as a line, while 800, 1600, 1800 and 2700 do not.
        const std::array<std::pair<uint16_t, bool>, 8> cases{{{800, false}, {801, true}, {1599, true}, {1600, false},
                                                              {1800, false}, {1801, true}, {2699, true}, {2700, false}}};
        for (std::size_t i = 0; i < cases.size(); ++i)
            lines[i] = cases[i].first;
        lines[8] = 20;
        win.setMeasurements(lines);
        QListWidget* list = win.sensorList();
        QCOMPARE(list->objectName(), QStringLiteral("sensorList"));
        QCOMPARE(list->count(), 32);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const QListWidgetItem* item = list->item(static_cast<int>(i));
            const bool in = cases[i].second;
            // A reading outside both bands gives a disabled, unchecked item; one inside gives an
            // enabled, checked item.
            QVERIFY2(bool(item->flags() & Qt::ItemIsEnabled) == in, qPrintable(item->text()));
            QCOMPARE(item->checkState(), in ? Qt::Checked : Qt::Unchecked);
        }
        const QString name2 = qtext(*w, "inputs[2].name");
        // List row 1 is input 2; the row's text uses the input's configured name, read from the
        // same configuration.
        QCOMPARE(list->item(1)->text(), QStringLiteral("2 Centrala->%1 [0.801] [OK] 2EOLNC").arg(name2));
        QVERIFY(list->item(5)->text().endsWith(QStringLiteral(" [1.80] [naruszony] 2EOLNC")));
        QVERIFY(list->item(3)->text().endsWith(QStringLiteral(" [1.60] [Poza zakresem]")));
        // Without a module the place is empty; a short and an open line in words.
        QCOMPARE(list->item(8)->text(),
                 QStringLiteral("9 ->%1 [zwarcie] [Poza zakresem]").arg(qtext(*w, "inputs[9].name")));
        QVERIFY(list->item(9)->text().endsWith(QStringLiteral(" [przerwa] [Poza zakresem]")));
        QCOMPARE(win.findChild<QLabel*>(QStringLiteral("lineWarning"))->text(),
                 QStringLiteral("Uwaga: procedura może dawać niepoprawne wyniki,\n gdy występują błędy montażowe, lub są "
                                "podłączone czujki EOL!"));

        // A module's input is named by the module and its own number.
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) { putModules(r, {{KIM8, 8, 8, 0, 0}}); });
        win.setMeasurements(lines);
        // With KIM8 starting at 8, input 11 is the module's third input, since 11 minus 8 is 3.
        QVERIFY(list->item(10)->text().startsWith(QStringLiteral("11 KIM-8 I3->")));
    }

    void adoptingTheProposalRewiresOnlyWhatItShould()
    {
        auto w = makeWindow();
        // Input 1 was 2EOL/NC and measures out of range; input 2 is "NC" with
        // other bits set and measures a quiet line; input 3 measures a line
        // but the installer unchecks it; input 4 keeps its wiring.
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            // Only the low three bits are replaced; the rest of the wiring byte keeps what the
            // configuration held.
            wiringByte(r, 1) = static_cast<uint8_t>((wiringByte(r, 1) & ~7) | 3);
            // 0xA8 | 1 is 0xA9: wiring 1 with other bits set above it, which the adopt must keep.
            wiringByte(r, 2) = static_cast<uint8_t>(0xA8 | 1);
            wiringByte(r, 3) = static_cast<uint8_t>((wiringByte(r, 3) & ~7) | 2);
            wiringByte(r, 4) = static_cast<uint8_t>((wiringByte(r, 4) & ~7) | 3);
        });
        // A full copy of the records taken before the window is opened, compared against after
        // each adopt and the undo.
        WorkingRecords before = w->config().records();
        std::array<uint16_t, 32> lines{};
        lines.fill(65535);
        // Input 1 reads 2700, outside both bands; inputs 2, 3 and 4 read inside a band.
        lines[0] = 2700;
        lines[1] = 1100;
        lines[2] = 2200;
        lines[3] = 2100;
        LineDetectionWindow win(w->editing(), w.get());
        QStringList asked;
        // The first adopt is answered no, the second yes; one question per click, so two are asked
        // in total.
        std::deque<bool> answers{false, true};
        win.ask = [&](const QString& title, const QString& text) {
            asked << title + QLatin1Char('|') + text;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        QSignalSpy adopted(&win, &LineDetectionWindow::adopted);
        win.setMeasurements(lines);
        win.show();
        // No: nothing changes, the window goes.
        win.adoptButton()->click();
        QVERIFY(!win.isVisible());
        QVERIFY(w->config().records() == before);
        QCOMPARE(adopted.size(), 0);

        win.setMeasurements(lines);
        win.show();
        // Row 2 is input 3; unchecking it keeps input 3's wiring despite its in-band reading.
        win.sensorList()->item(2)->setCheckState(Qt::Unchecked);
        win.adoptButton()->click();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last(), QStringLiteral("Pytanie|Czy przepisać nowo wykryte ustawienia wejść do programu?"));
        QCOMPARE(adopted.size(), 1);
        QCOMPARE(adopted.first().first().toString(), QStringLiteral("Zmieniono, pamiętaj o przesłaniu ustawień do centrali."));
        QVERIFY(!win.isVisible());
        WorkingRecords& now = w->config().records();
        // Input 1 was wiring 3 and is out of range now, so it becomes 6; input 2 in range becomes
        // 3, giving 0xAB.
        QCOMPARE(wiringByte(now, 1) & 7, 6);
        QCOMPARE(wiringByte(now, 2), 0xA8 | 3); // the other bits of the byte stay
        QCOMPARE(wiringByte(now, 3) & 7, 2);
        QCOMPARE(wiringByte(now, 4) & 7, 3);
        // Inputs 5 to 32 read 65535 and none was set to 3, so their whole bytes stay the same.
        for (int n = 5; n <= 32; ++n)
            QCOMPARE(wiringByte(now, n), wiringByte(before, n));
        // One step takes it all back.
        w->editing().undo();
        QVERIFY(w->config().records() == before);
    }

    // ---- in the main window, against the virtual panel ----------------------------

    void detectedModulesAdoptedRenumberedAndWrittenToThePanel()
    {
        auto w = makeWindow();
        connectDemo(*w);
        // Two input expanders on the panel's bus, numbering from the same input.
        VirtualPanel& panel = w->demoPanel()->panel();
        {
            // The panel's DEV section is read out, the two expanders are added to it and it is
            // written back before the CRC is recomputed to cover it.
            ConfigDatabase image = panel.image();
            WorkingRecords staged;
            std::vector<uint8_t> dev(staged[Sec::DEV].size());
            QVERIFY(image.getSection("DEV", dev));
            std::ranges::copy(dev, staged[Sec::DEV].begin());
            putModules(staged, {{KIM8, 8, 8, 0, 0}, {KIM8R1, 8, 8, 0, 0}});
            QVERIFY(image.putSection("DEV", staged[Sec::DEV]));
            image.writeCrc();
            panel.setImage(image);
            // QPS is reported too but left out of the configuration, so only the two expanders are
            // moved across below.
            panel.setDetectedModules({KIM8, QPS, KIM8R1});
        }
        w->detectModules();
        QCOMPARE(w->statusText(), QStringLiteral("Odczyt listy modułów..."));
        QTRY_VERIFY_WITH_TIMEOUT(w->modulesWindow() && w->modulesWindow()->isVisible(), 30000);
        ModulesWindow* win = w->modulesWindow();
        QVERIFY(texts(win->detectedList()).contains(name(KIM8)));
        QVERIFY(texts(win->detectedList()).contains(name(KIM8R1)));
        // The supervised list follows the working configuration, which was not read from the
        // panel, so it starts empty.
        QVERIFY(texts(win->supervisedList()).isEmpty());
        for (int slot : {KIM8, KIM8R1}) {
            select(win->detectedList(), slot);
            win->toRightButton()->click();
        }
        int written = -1;
        connect(&w->session(), &SessionController::configurationWritten, this, [&](int r) { written = r; });
        onModal<NumberingWindow>([](NumberingWindow* n) {
            n->renumberButton()->click();
            n->saveButton()->click();
        });
        // An empty deque answers every question yes, the write question included.
        w->answers = {}; // yes to writing, yes to "not read yet"
        win->adoptButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(written, int(rw::Ok), 30000);
        QVERIFY(w->questions.contains(QStringLiteral("Czy zapisać ustawienia do pamięci centrali ?")));
        WorkingRecords held;
        // The panel's stored image is read back, so the checks cover what was written to it.
        QVERIFY(unpackInto(panel.image(), held));
        const auto dev = held[Sec::DEV];
        QCOMPARE(modules::presentSlots(dev), (std::vector<int>{KIM8, KIM8R1}));
        QCOMPARE(modules::range(dev, KIM8, RangeKind::Inputs), (modules::Range{8, 8}));
        // The panel now holds KIM8 from 8 and KIM8R1 from 16, each with 8 inputs, as renumbering
        // chained them.
        QCOMPARE(modules::range(dev, KIM8R1, RangeKind::Inputs), (modules::Range{16, 8}));
    }

    void theWriteCommandOpensTheNumberingWindowOfAClash()
    {
        auto w = makeWindow();
        connectDemo(*w);
        w->editing().apply(QStringLiteral("setup"), [](WorkingRecords& r) {
            // Both output expanders start at 8, so the write command finds overlapping output
            // ranges.
            putModules(r, {{KOM8R1, 0, 0, 8, 8}, {KOM8R2, 0, 0, 8, 8}});
        });
        int written = -1;
        connect(&w->session(), &SessionController::configurationWritten, this, [&](int r) { written = r; });
        // Cancelled: nothing is sent and no error comes.
        QString opened;
        onModal<NumberingWindow>([&](NumberingWindow* n) {
            opened = n->objectName();
            n->cancelButton()->click();
        });
        // Cancelling the numbering window stops the write without an error.
        w->writeCommand();
        QCOMPARE(opened, QStringLiteral("Tout_window"));
        QVERIFY(w->errors.isEmpty());
        // Saved as it was: still clashing, so the error and nothing sent.
        onModal<NumberingWindow>([](NumberingWindow* n) { n->saveButton()->click(); });
        w->writeCommand();
        // Saving without renumbering leaves the overlap, so the write is refused with the overlap
        // error.
        QCOMPARE(w->errors, QStringList{QStringLiteral("Nakładające się zakresy wyjść modułów")});
        // Renumbered: the write goes.
        onModal<NumberingWindow>([](NumberingWindow* n) {
            n->renumberButton()->click();
            n->saveButton()->click();
        });
        w->writeCommand();
        QTRY_COMPARE_WITH_TIMEOUT(written, int(rw::Ok), 30000);
        // After renumbering KOM8R2 follows KOM8R1: 8 plus 8 outputs gives 16, and the write
        // completes.
        QCOMPARE(devByte(*w, KOM8R2, 5), 16);
    }

    void wiredInputsDetectedInTheDemoAndAdopted()
    {
        auto w = makeWindow();
        auto* inputs = openPage<InputEditorPage>(*w, "config.inputs");
        QVERIFY(inputs);
        QPushButton* button = inputs->lineDetectionButton();
        QCOMPARE(button->objectName(), QStringLiteral("searchInputTypeButton"));
        QCOMPARE(button->text(), QStringLiteral("Identyfikacja typu wejść"));
        // Both the button and its action stay disabled while no panel is connected.
        QVERIFY(!button->isEnabled() && !inputs->lineDetectionAction()->isEnabled());
        connectDemo(*w);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 15000);
        QVERIFY(inputs->lineDetectionAction()->isEnabled());

        button->click();
        LineDetectionWindow* win = w->lineDetectionWindow();
        QVERIFY(win && win->isVisible());
        const std::array<uint16_t, 32> lines = win->measurements();
        // The demo panel must have sent real readings; an all-zero array would mean none arrived.
        QVERIFY(std::ranges::any_of(lines, [](uint16_t m) { return m != 0; }));
        const WorkingRecords before = w->config().records();
        win->adoptButton()->click();
        QCOMPARE(w->statusText(), QStringLiteral("Zmieniono, pamiętaj o przesłaniu ustawień do centrali."));
        WorkingRecords& now = w->config().records();
        for (int n = 1; n <= 32; ++n) {
            const int was = wiring(before, n);
            const bool line = modules::classifyLine(lines[static_cast<std::size_t>(n - 1)]) != modules::LineClass::OutOfRange;
            // A line in range becomes 3; an input out of range that was 3 becomes 6; any other
            // input keeps its wiring.
            const int expected = line ? 3 : was == 3 ? 6 : was;
            QCOMPARE(wiring(now, n), expected);
        }
        // The demo board: inputs 1-4 are 2EOL lines, input 5 is shorted.
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(wiring(now, n), 3);
        QVERIFY(wiring(now, 5) != 3);
        // The inputs page shows the input again.
        QCOMPARE(inputs->wiringBox()->currentData().toLongLong(), int64_t(wiring(now, inputs->currentInput())));

        // Without the panel the button is off again.
        w->connectCommand();
        QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 15000);
        QVERIFY(!button->isEnabled());
    }
};

QTEST_MAIN(TestModuleWindows)
#include "tst_modulewindows.moc"
