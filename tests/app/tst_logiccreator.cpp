// The logic creator page driven through its grids: what a cell, a row and
// a rule change write into LOGBIN, undo, the limits of the grids and of the
// texts, and the rule chosen.
#include "app/pages/LogicCreatorPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"

#include "core/config/Fields.h"
#include "core/logic/Creator.h"

#include "PageTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;
using logic::Grid;

namespace {

// Picks `item` (a list item such as "I3") in a cell's list, or types `text`
// into an editable one, as a user does; the page stores it after the editor closes.
void pick(QTableWidget* grid, int row, int column, const QString& item)
{
    // Item delegates delete their closed editors with `deleteLater`; flushing those deletions
    // first means `findChild` finds only the combo opened next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto* combo = grid->findChild<QComboBox*>(QStringLiteral("logiccombo"));
    QVERIFY(combo);
    // Looks up the item's data, such as "I3". When it is not in the list, the text is typed into
    // the combo, which must then be editable.
    const int i = combo->findData(item);
    if (i >= 0) {
        combo->setCurrentIndex(i);
        // `setCurrentIndex` alone does not emit `activated`, which is what a user's pick sends.
        emit combo->activated(i);
    } else {
        QVERIFY(combo->isEditable());
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), item);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    // Two rounds of events let the editor close and the page store the value before the caller
    // reads the records.
    QCoreApplication::processEvents();
}

// Types a rule's comment into its cell, as a user does.
void setComment(QTableWidget* rules, int row, const char* text)
{
    // Column 1 of the rules grid holds the comment, and its editor is named "logicedit".
    typeIntoCell(rules, row, 1, QString::fromUtf8(text), QStringLiteral("logicedit"));
    QCoreApplication::processEvents();
}

QToolButton* button(QTableWidget* grid, int row, bool add)
{
    // Buttons are named after the grid, the action and the row counted from one; for example, row
    // 0 of grid "G" with add is "G_add_1".
    return grid->findChild<QToolButton*>(QStringLiteral("%1_%2_%3").arg(grid->objectName(), add ? "add" : "remove").arg(row + 1));
}

void click(QToolButton* b)
{
    QVERIFY(b);
    b->click();
    QCoreApplication::processEvents();
}

QStringList rowTexts(QTableWidget* grid, int row)
{
    QStringList out;
    // The first column and the last two are skipped; the ten-cell start row shows that a grid has
    // ten text columns between them.
    for (int c = 1; c < grid->columnCount() - 2; ++c)
        out << grid->item(row, c)->text();
    return out;
}

// The window's error messages, kept instead of shown.
class ErrorWindow : public DiscardingWindow {
public:
    using DiscardingWindow::DiscardingWindow;
    QStringList errors;

protected:
    // The text is collected instead of being shown, so nothing blocks and the messages can be
    // compared in order.
    void showError(const QString&, const QString& text) override { errors << text; }
};

} // namespace

class TestLogicCreator : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<DiscardingWindow> makeWindow() { return makePageWindow<DiscardingWindow>(dir_); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void aRuleEditedThroughItsGridsAndUndone()
    {
        auto w = makeWindow();
        auto* page = openPage<LogicCreatorPage>(*w, "logic.creator");
        QVERIFY(page);
        // Input 3 is named through one editing step, so the argument list built afterwards shows
        // "I3 — Drzwi".
        w->editing().apply(QStringLiteral("name"), [](WorkingRecords& r) {
            fields::setValue(r, field("inputs[3].name"), std::string("Drzwi"));
        });
        QTableWidget* conditions = page->grid(Grid::Conditions);
        QTableWidget* then = page->grid(Grid::Then);

        // The list names the inputs as the configuration does.
        conditions->editItem(conditions->item(0, 1));
        auto* combo = conditions->findChild<QComboBox*>(QStringLiteral("logiccombo"));
        QVERIFY(combo);
        QCOMPARE(combo->itemText(combo->findData(QStringLiteral("I3"))), QStringLiteral("I3 — Drzwi"));
        // The argument list is fixed, so nothing can be typed into it; Escape then closes the
        // editor without a choice.
        QVERIFY(!combo->isEditable());
        QTest::keyClick(combo, Qt::Key_Escape);
        QCoreApplication::processEvents();

        pick(conditions, 0, 1, QStringLiteral("I3"));
        pick(conditions, 0, 2, QStringLiteral("=="));
        pick(conditions, 0, 3, QStringLiteral("-5"));
        pick(then, 0, 1, QStringLiteral("O1"));
        pick(then, 0, 2, QStringLiteral("="));
        pick(then, 0, 3, QStringLiteral("1"));
        QCOMPARE(number(*w, "logbin.rules[1].condition_1_a1"), 4); // "----", "Zawsze", I1, I2, I3
        QCOMPARE(number(*w, "logbin.rules[1].condition_1_function"), 1);
        QCOMPARE(number(*w, "logbin.rules[1].condition_1_a2"), -1005);
        QCOMPARE(number(*w, "logbin.rules[1].then[1].result"), 1);
        QCOMPARE(number(*w, "logbin.rules[1].then[1].a1"), 1001);
        // Columns not picked keep "----".
        QCOMPARE(rowTexts(conditions, 0), (QStringList{"I3", "==", "-5", "----"}));
        // The script is generated from the LOGBIN record, with CR line ends.
        const auto script = logic::generateScript(w->config().records()[Sec::LOGBIN], logic::vocabulary());
        QVERIFY(script.text.find("if(I3==-5){\rO1=1;\r};\r") != std::string::npos);

        // Each cell was a step of its own.
        w->editing().undo();
        QCOMPARE(number(*w, "logbin.rules[1].then[1].a1"), 0);
        QCOMPARE(then->item(0, 3)->text(), QStringLiteral("----"));
        QCOMPARE(number(*w, "logbin.rules[1].condition_1_a2"), -1005);

        // A relay time that is no number: the message, and nothing stored.
        QTableWidget* relays = page->grid(Grid::Relays);
        // The text is set straight into the item. The message box opens only in the event loop
        // that follows, so the handler set up after this line still catches it.
        relays->item(0, 5)->setText(QStringLiteral("10s"));
        QString shown;
        onModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->reject();
        });
        QCoreApplication::processEvents();
        QCOMPARE(shown, ui("IDS_815"));
        // The cell goes back to "0", and the record is left as it was.
        QCOMPARE(relays->item(0, 5)->text(), QStringLiteral("0"));
        QCOMPARE(number(*w, "logbin.relays[1].time_s"), 0);
    }

    void rowsAndRulesWithinTheirLimits()
    {
        auto w = makeWindow();
        auto* page = openPage<LogicCreatorPage>(*w, "logic.creator");
        QTableWidget* conditions = page->grid(Grid::Conditions);
        for (int i = 0; i < 3; ++i)
            click(button(conditions, 0, true));
        // Three adds give four condition rows. That is the most allowed, so the add button is
        // disabled.
        QCOMPARE(conditions->rowCount(), 4);
        QCOMPARE(number(*w, "logbin.rules[1].condition_rows"), 4);
        QVERIFY(!button(conditions, 0, true)->isEnabled()); // a fifth condition is not offered

        // "-" on the only row leaves one row of "----".
        QTableWidget* start = page->grid(Grid::Start);
        pick(start, 0, 1, QStringLiteral("M1"));
        // Removing the only row clears it instead, leaving ten "----" cells and a zero result.
        click(button(start, 0, false));
        QCOMPARE(start->rowCount(), 1);
        QCOMPARE(rowTexts(start, 0), QStringList(10, QStringLiteral("----")));
        QCOMPARE(number(*w, "logbin.start[1].result"), 0);

        // Rules: ten at most; the rule clicked stays shown.
        QTableWidget* rules = page->rulesGrid();
        for (int i = 0; i < 9; ++i)
            click(button(rules, 0, true));
        // Nine adds give ten rules, and the last row's add button is disabled.
        QCOMPARE(rules->rowCount(), 10);
        QCOMPARE(number(*w, "logbin.rule_count"), 10);
        QVERIFY(!button(rules, 9, true)->isEnabled());
        // Adding rules leaves the shown rule unchanged.
        QCOMPARE(page->currentRule(), 0);
        // Choosing a rule (here by typing its comment) shows its own grids;
        // the arrow keys walk the rules.
        setComment(rules, 1, "drugi");
        auto* label = page->findChild<QLabel*>(QStringLiteral("rulelabel"));
        // Typing into row 1 selects rule 1. Its comment is stored at the one-based index 2, and
        // the label reads "2.drugi".
        QCOMPARE(page->currentRule(), 1);
        QCOMPARE(text(*w, "logbin.comments[2].text"), std::string("drugi"));
        QCOMPARE(label->text(), QStringLiteral("2.drugi"));
        // The new rule has its own single condition row, while rule 0 keeps its four.
        QCOMPARE(conditions->rowCount(), 1);
        QTest::keyClick(rules, Qt::Key_Up);
        QCoreApplication::processEvents();
        QCOMPARE(page->currentRule(), 0);
        // Rule 0 has no comment, so its label shows "----".
        QCOMPARE(label->text(), QStringLiteral("1.----"));
        QCOMPARE(conditions->rowCount(), 4);
        QTest::keyClick(rules, Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(page->currentRule(), 1);
        // Removing rule row 1 moves the rules below it up. The selection stays on row 1, and the
        // count drops to 9.
        click(button(rules, 1, false));
        QCOMPARE(rules->item(1, 1)->text(), QStringLiteral("----"));
        QCOMPARE(page->currentRule(), 1);
        QCOMPARE(number(*w, "logbin.rule_count"), 9);
        page->selectRule(5);
        w->newConfiguration();
        // A new configuration goes back to the first rule and a single rule row.
        QCOMPARE(page->currentRule(), 0);
        QCOMPARE(rules->rowCount(), 1);
    }

    void theTenthTextIsRefused()
    {
        auto w = makeWindow();
        auto* page = openPage<LogicCreatorPage>(*w, "logic.creator");
        // Nine texts in the start values and the first rule.
        w->editing().apply(QStringLiteral("texts"), [](WorkingRecords& r) {
            const auto bin = r[Sec::LOGBIN];
            // Each start row is inserted at row i before its cells are set, so every row gets its
            // own PRINT text. With the SMS text below, nine texts are used.
            for (int i = 0; i < 8; ++i) {
                logic::insertRow(bin, Grid::Start, 0, i);
                logic::setCell(bin, Grid::Start, 0, i, 1, "PRINT", logic::vocabulary());
                logic::setCell(bin, Grid::Start, 0, i, 2, "tekst " + std::to_string(i + 1), logic::vocabulary());
            }
            logic::setCell(bin, Grid::Then, 0, 0, 1, "SMS", logic::vocabulary());
            logic::setCell(bin, Grid::Then, 0, 0, 2, "dziewiąty", logic::vocabulary());
        });
        QTableWidget* then = page->grid(Grid::Then);
        QCOMPARE(then->item(0, 3)->text(), QStringLiteral("dziewiąty"));
        click(button(then, 0, true));
        // SMS is chosen as the function of the new second row, so its third cell needs a text
        // slot.
        pick(then, 1, 2, QStringLiteral("SMS"));
        const QByteArray before(reinterpret_cast<const char*>(w->config().records()[Sec::LOGBIN].data()), 6216);
        // A tenth text is set. It is refused with the message, the stored texts are left unchanged
        // and the cell goes back to "----".
        then->item(1, 3)->setText(QStringLiteral("tenth"));
        QString shown;
        onModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        QCoreApplication::processEvents();
        QCOMPARE(shown, ui("IDS_791"));
        const QByteArray after(reinterpret_cast<const char*>(w->config().records()[Sec::LOGBIN].data()), 6216);
        QCOMPARE(after.mid(5528), before.mid(5528)); // texts, comments, relays
        QCOMPARE(then->item(1, 3)->text(), QStringLiteral("----"));
        // A deleted row gives its text slot back.
        click(button(then, 0, false));
        pick(then, 0, 3, QStringLiteral("tenth"));
        QCOMPARE(then->item(0, 3)->text(), QStringLiteral("tenth"));
    }

    void missingListFilesAreSaidAtStart()
    {
        QTemporaryDir empty;
        MainWindowOptions o = pageWindowOptions(dir_, {});
        // The list files are looked for in an empty directory.
        o.logicListsDir = empty.path();
        ErrorWindow w(o);
        w.setCloseWithoutAsking(true);
        w.show();
        // The error comes out of the event loop after `show`, so the check waits for it.
        QTRY_VERIFY(!w.errors.isEmpty());
        QCoreApplication::processEvents();
        // Exactly one message appears for the missing lists.
        QCOMPARE(w.errors, QStringList{ui("IDS_807")});
        // The creator goes on with lists of "----" only.
        auto* page = openPage<LogicCreatorPage>(w, "logic.creator");
        QCOMPARE(page->grid(Grid::Conditions)->item(0, 1)->text(), QStringLiteral("----"));
        // The vocabulary is shared through `logic::vocabulary()` and now holds only "----".
        QCOMPARE(logic::vocabulary().arguments, std::vector<std::string>{"----"});
        // The lists are reloaded from the application's data directory so the shared vocabulary is
        // full again.
        logic::setVocabulary(logic::loadVocabulary(QCoreApplication::applicationDirPath().toStdString() + "/data").lists);
    }
};

// `QTEST_MAIN` runs the private slots in order in a QApplication.
QTEST_MAIN(TestLogicCreator)
#include "tst_logiccreator.moc"
