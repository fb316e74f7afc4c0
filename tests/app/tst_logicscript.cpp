// The logic script page driven as a user would: typing with the live syntax
// check, what goes into LOGTXT and undo, script files, the method a loaded
// configuration starts with, the diagram editor's start, and a script that
// cannot be stored stopping a save and a write.
#include "app/pages/LogicScriptPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SessionController.h"
#include "app/widgets/ScriptEditor.h"

#include "core/config/ConfigFile.h"
#include "sim/VirtualPanel.h"
#include "app/shell/DemoPanel.h"
#include "core/config/Fields.h"
#include "core/logic/Creator.h"
#include "core/config/FactoryDefaults.h"
#include "core/logic/ScriptText.h"
#include "core/text/TextCodec.h"

#include "PageTestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// The window with its questions answered yes and the lists it shows kept.
class ScriptWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    QList<ReviewList> reviews;
    QString saveName;

protected:
    bool askYesNo(const QString&, const QString&) override { return true; }
    bool askReview(const ReviewList& review) override
    {
        reviews << review;
        return true;
    }
    QString askSaveFileName(const QString&) override { return saveName; }
    Unsaved askUnsaved(const QString&) override { return Unsaved::Discard; }
};

std::string logtxt(MainWindow& w) { return logic::scriptOf(w.config().records()[Sec::LOGTXT]); }

// The Windows-1250 bytes of a UTF-8 text.
std::string cp(const QString& utf8)
{
    const std::vector<uint8_t> b = cp1250Encode(utf8.toStdString());
    return std::string(b.begin(), b.end());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next file dialog with `path`.
void answerFileDialog(const QString& path)
{
    onModal<QFileDialog>([path](QFileDialog* d) {
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept(); // the dialog's own accept, as its button does
    });
}

// Closes the next message box, keeping its text in `text`.
void answerMessage(QString* text)
{
    onModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        box->accept();
    });
}

QRadioButton* methodButton(LogicScriptPage* page, int m)
{
    return child<QRadioButton>(page, QStringLiteral("scriptmethod%1").arg(m));
}

} // namespace

class TestLogicScript : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::unique_ptr<ScriptWindow> makeWindow(bool active = false)
    {
        return makePageWindow<ScriptWindow>(dir_, {.linkTimeScale = 0.1, .active = active});
    }
    static LogicScriptPage* scriptPage(MainWindow& w) { return openPage<LogicScriptPage>(w, "logic.script"); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Typing in the text method: the error and its line shown as it is
    // typed, then OK once fixed; LOGTXT holds the text with CR line ends,
    // one undo step for the typing; a change from elsewhere is shown with
    // the cursor left where it was.
    void typingChecksTheSyntaxAndStoresTheScript()
    {
        auto w = makeWindow(true);
        auto* page = scriptPage(*w);
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        auto* view = page->editor();
        QCOMPARE(page->method(), LogicScriptPage::Creator);
        QVERIFY(view->isReadOnly());

        methodButton(page, 1)->click();
        QCOMPARE(page->method(), LogicScriptPage::Text);
        QVERIFY(!view->isReadOnly());
        view->setFocus();
        for (const char* line : {"int a;", "main(){", "a=geti(1)", "seto(1,a);", "};"}) {
            QTest::keyClicks(view, QLatin1String(line));
            QTest::keyClick(view, Qt::Key_Return);
        }
        QTRY_VERIFY(page->errorLine() > 0);
        const int line = page->errorLine();
        QVERIFY2(line == 3 || line == 4, qPrintable(page->checkText()));
        QVERIFY2(page->checkText().endsWith(QStringLiteral("in line: %1").arg(line)), qPrintable(page->checkText()));
        QCOMPARE(view->extraSelections().size(), 1);
        QCOMPARE(view->extraSelections().constFirst().cursor.blockNumber(), line - 1);
        QCOMPARE(logtxt(*w), std::string("int a;\rmain(){\ra=geti(1)\rseto(1,a);\r};\r"));

        // The missing semicolon typed at the end of the third line.
        QTextCursor c(view->document()->findBlockByNumber(2));
        c.movePosition(QTextCursor::EndOfBlock);
        view->setTextCursor(c);
        QTest::keyClick(view, ';');
        QTRY_COMPARE(page->checkText(), ui("DM_UI_SCRIPT_SYNTAX_OK"));
        QCOMPARE(page->errorLine(), 0);
        QVERIFY(view->extraSelections().isEmpty());
        const std::string typed = "int a;\rmain(){\ra=geti(1);\rseto(1,a);\r};\r";
        QCOMPARE(logtxt(*w), typed);

        // Another page changes the script: shown, the cursor stays.
        const int at = view->textCursor().position();
        e.closeMerge();
        e.apply(QStringLiteral("other"), [](WorkingRecords& r) {
            logic::storeScript(r[Sec::LOGTXT], "int a;\rmain(){\ra=geti(2);\rseto(1,a);\r};\r");
        });
        QCOMPARE(view->toPlainText(), QStringLiteral("int a;\nmain(){\na=geti(2);\nseto(1,a);\n};\n"));
        QCOMPARE(view->textCursor().position(), at);
        e.undo();
        QCOMPARE(logtxt(*w), typed);
        QCOMPARE(view->textCursor().position(), at);
        // The typing was one step.
        e.undo();
        QCOMPARE(logtxt(*w), std::string());
        QCOMPARE(view->toPlainText(), QString());
        QVERIFY(!e.canUndo());
        e.redo();
        QCOMPARE(view->toPlainText(), QString::fromStdString(logic::scriptToUtf8(typed)));
        QCOMPARE(page->method(), LogicScriptPage::Text);

        // A character the panel's code page lacks is refused as typed.
        QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString::fromUtf8("\xE2\x9C\x93"), Qt::NoModifier);
        QCOMPARE(logtxt(*w), typed);
        QVERIFY(!view->toPlainText().contains(QString::fromUtf8("\xE2\x9C\x93")));
    }

    // Save and load through the file dialogs: Windows-1250 with CR line
    // ends; a load is one undo step in the text method; what is no script
    // is refused with nothing changed.
    void scriptFilesRoundTrip()
    {
        auto w = makeWindow();
        auto* page = scriptPage(*w);
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        methodButton(page, 1)->click();
        const QString text = QStringLiteral("main(){\nprint(\"Zażółć gęślą jaźń ĆŚ\");\n};\n");
        page->editor()->setPlainText(text);
        const std::string script = cp(QString(text).replace(QLatin1Char('\n'), QLatin1Char('\r')));
        QCOMPARE(logtxt(*w), script);

        const QString path = dir_.filePath(QStringLiteral("logika-pl.txt"));
        answerFileDialog(path);
        child<QPushButton>(page, "savescript")->click();
        QCOMPARE(fileBytes(path), QByteArray::fromStdString(script));

        // Back in the creator method with another script; the load brings the
        // file's script and the text method back, as one step.
        page->editor()->setPlainText(QStringLiteral("main(){\n};\n"));
        methodButton(page, 0)->click();
        const std::string before = logtxt(*w);
        answerFileDialog(path);
        child<QPushButton>(page, "loadscript")->click();
        QCOMPARE(page->method(), LogicScriptPage::Text);
        QCOMPARE(logtxt(*w), script);
        QCOMPARE(page->editor()->toPlainText(), text);
        e.undo();
        QCOMPARE(logtxt(*w), before);

        // A UTF-8 file with LF line ends is the same script.
        const QString utf8 = dir_.filePath(QStringLiteral("utf8.txt"));
        {
            QFile f(utf8);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        answerFileDialog(utf8);
        child<QPushButton>(page, "loadscript")->click();
        QCOMPARE(logtxt(*w), script);

        // Too long, binary: said, nothing changed.
        const struct {
            const char* name;
            QByteArray bytes;
            const char* key;
        } refused[] = {
            {"long.txt", "main(){\r" + QByteArray(2100, ' ') + "};\r", "IDS_813"},
            {"binary.txt", QByteArray("main(){\0};", 10), "DM_LOGIC_FILE_BINARY"},
        };
        for (const auto& r : refused) {
            const QString p = dir_.filePath(QLatin1String(r.name));
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(r.bytes);
            f.close();
            const std::string held = logtxt(*w);
            const QString shown = page->editor()->toPlainText();
            QString message;
            onModal<QFileDialog>([p, &message](QFileDialog* d) {
                answerMessage(&message);
                d->selectFile(p);
                static_cast<QDialog*>(d)->accept(); // the dialog's own accept, as its button does
            });
            child<QPushButton>(page, "loadscript")->click();
            QVERIFY2(message.startsWith(ui(r.key)), qPrintable(message));
            QCOMPARE(logtxt(*w), held);
            QCOMPARE(page->editor()->toPlainText(), shown);
        }
    }

    // The method a configuration starts with loses no script: the text
    // method when LOGTXT is not what the creator makes, the creator's when
    // it is (a new configuration).
    void loadedConfigurationsChooseTheMethod()
    {
        auto w = makeWindow();
        auto* page = scriptPage(*w);
        QVERIFY(page);
        Configuration c;
        newConfiguration(c, {});
        const std::string script = "int a;\rmain(){\ra=1;\r};\r";
        QVERIFY(logic::storeScript(c.records()[Sec::LOGTXT], script));
        const QString path = dir_.filePath(QStringLiteral("script.rpn"));
        QVERIFY(saveConfigurationFile(c, path.toStdString(), FileCrypto::builtin()).ok());

        w->openPath(path);
        QCOMPARE(page->method(), LogicScriptPage::Text);
        QVERIFY(methodButton(page, 1)->isChecked());
        QVERIFY(!page->editor()->isReadOnly());
        QCOMPARE(page->editor()->toPlainText(), QStringLiteral("int a;\nmain(){\na=1;\n};\n"));
        QTRY_COMPARE(page->checkText(), ui("DM_UI_SCRIPT_SYNTAX_OK"));
        // Saving it again keeps the script as it was.
        w->saveName = dir_.filePath(QStringLiteral("again.rpn"));
        QVERIFY(w->saveFileAs());
        Configuration again;
        QVERIFY(loadConfigurationFile(again, w->saveName.toStdString(), FileCrypto::builtin()).ok());
        QCOMPARE(logic::scriptOf(again.records()[Sec::LOGTXT]), script);

        w->newConfiguration();
        QCOMPARE(page->method(), LogicScriptPage::Creator);
        QVERIFY(page->editor()->isReadOnly());
        QCOMPARE(page->editor()->toPlainText(), QString());
    }

    // A script LOGTXT cannot hold stays in the editor, is said under it,
    // never reaches LOGTXT, and stops both a save and a write.
    void tooLongScriptStopsSaveAndWrite()
    {
        auto w = makeWindow();
        auto* page = scriptPage(*w);
        QVERIFY(page);
        methodButton(page, 1)->click();
        page->editor()->setPlainText(QStringLiteral("main(){\n};\n"));
        const std::string fits = logtxt(*w);
        page->editor()->setPlainText(QStringLiteral("main(){\n") + QString(2100, QLatin1Char(' ')) + QStringLiteral("};\n"));
        QCOMPARE(logtxt(*w), fits);
        QTRY_COMPARE(page->checkText(), ui("IDS_813"));
        QVERIFY(!page->scriptForRun());

        const auto stoppedWithTheScript = [&](const ReviewList& r) {
            return r.acceptText.isEmpty() && !r.rows.isEmpty() && r.rows.constFirst().cells.value(2) == ui("IDS_813")
                && r.rows.constFirst().cells.value(1).startsWith(ui("DM_F_SEC_LOGTXT"));
        };
        w->saveName = dir_.filePath(QStringLiteral("long.rpn"));
        QVERIFY(!w->saveFileAs());
        QCOMPARE(w->reviews.size(), 1);
        QVERIFY(stoppedWithTheScript(w->reviews.constLast()));
        QVERIFY(!QFile::exists(w->saveName));

        // Connected to the demo panel: the write stops at the same list and
        // nothing is sent.
        QList<int> written;
        connect(&w->session(), &SessionController::configurationWritten, this, [&](int r) { written << r; });
        w->connectCommand();
        QTRY_VERIFY_WITH_TIMEOUT(w->isConnected(), 15000);
        w->writeCommand();
        QCOMPARE(w->reviews.size(), 2);
        QVERIFY(stoppedWithTheScript(w->reviews.constLast()));
        QCOMPARE(logtxt(*w), fits);

        // Cut back to what fits: the write goes ahead.
        page->editor()->setPlainText(QStringLiteral("main(){\n};\n"));
        w->writeCommand();
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 60000);
        QCOMPARE(w->reviews.size(), 2);
    }

    // The creator's tables reach the panel as the script they make: a write
    // in the creator method puts the generated text in LOGTXT and marks the
    // output it drives as run by the logic processor.
    void creatorScriptIsWrittenToThePanel()
    {
        auto w = makeWindow();
        auto* page = scriptPage(*w);
        QVERIFY(page);
        QCOMPARE(page->method(), LogicScriptPage::Creator);
        w->editing().apply(QStringLiteral("rule"), [](WorkingRecords& r) {
            const auto bin = r[Sec::LOGBIN];
            const auto& lists = logic::vocabulary();
            for (const auto& [g, column, text] : {std::tuple{logic::Grid::Conditions, 0, "I1"},
                                                  {logic::Grid::Conditions, 1, "=="}, {logic::Grid::Conditions, 2, "1"},
                                                  {logic::Grid::Then, 0, "O1"}, {logic::Grid::Then, 1, "="},
                                                  {logic::Grid::Then, 2, "1"}})
                QVERIFY(!logic::setCell(bin, g, 0, 0, column, text, lists));
        });
        QList<int> written;
        connect(&w->session(), &SessionController::configurationWritten, this, [&](int r) { written << r; });
        w->connectCommand();
        QTRY_VERIFY_WITH_TIMEOUT(w->isConnected(), 15000);
        w->writeCommand();
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 60000);

        const std::string expected = logic::generateScript(w->config().records()[Sec::LOGBIN], logic::vocabulary()).text;
        QVERIFY(expected.find("if(I1==1){\rO1=1;\r};\r") != std::string::npos);
        QVERIFY(expected.find("seto(1,O1);\r") != std::string::npos);
        ConfigDatabase image = w->demoPanel()->panel().image();
        std::vector<uint8_t> logtxt(2048);
        QVERIFY(image.getSection("LOGTXT", logtxt));
        QCOMPARE(logic::scriptOf(logtxt), expected);
        std::vector<uint8_t> out(w->config().records()[Sec::OUT].size());
        QVERIFY(image.getSection("OUT", out));
        WorkingRecords panel;
        std::ranges::copy(out, panel[Sec::OUT].begin());
        for (int n : {1, 2}) {
            const auto ref = fields::findField(fields::itemKey("outputs", n, "logic_processor")).ref;
            QCOMPARE(fields::getValue(panel, *ref), fields::Value(n == 1));
        }
    }

    // The diagram editor: not startable is said and the method stays as it
    // was; started, method 2; its script is shown and stored as one step,
    // marking the method; while it is connected the method cannot change.
    // The creator's script is not made while a simulation runs.
    void diagramEditorAndTheCreatorsScript()
    {
        auto w = makeWindow();
        auto* page = scriptPage(*w);
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        QSignalSpy creator(page, &LogicScriptPage::creatorEnabledChanged);

        w->settings().raw().setValue(QStringLiteral("Logic/DiagramEditorPath"), dir_.filePath(QStringLiteral("none")));
        QString message;
        answerMessage(&message);
        methodButton(page, 2)->click();
        QVERIFY2(message.startsWith(ui("IDS_664")), qPrintable(message));
        QCOMPARE(page->method(), LogicScriptPage::Creator);
        QVERIFY(methodButton(page, 0)->isChecked());
        QCOMPARE(creator.count(), 0);

        w->settings().raw().setValue(QStringLiteral("Logic/DiagramEditorPath"), QStringLiteral("/bin/true"));
        methodButton(page, 2)->click();
        QCOMPARE(page->method(), LogicScriptPage::DiagramEditor);
        QVERIFY(page->editor()->isReadOnly());
        QCOMPARE(creator.count(), 1);
        QCOMPARE(creator.constLast().constFirst().toBool(), false);

        page->setExternalEditorConnected(true);
        QVERIFY(!methodButton(page, 0)->isEnabled());
        const bool couldUndo = e.canUndo();
        page->showExternalScript(QStringLiteral("main(){\nprint(\"żółw\");\n};"));
        QCOMPARE(logtxt(*w), cp(QStringLiteral("main(){\rprint(\"żółw\");\r};")));
        QCOMPARE(page->editor()->toPlainText(), QStringLiteral("main(){\nprint(\"żółw\");\n};"));
        e.undo();
        QCOMPARE(e.canUndo(), couldUndo);
        page->setExternalEditorConnected(false);
        QVERIFY(methodButton(page, 0)->isEnabled());

        // Back to the creator: while a simulation runs nothing is generated.
        methodButton(page, 0)->click();
        QCOMPARE(creator.constLast().constFirst().toBool(), true);
        page->setSimulationActive(true);
        e.apply(QStringLiteral("script"), [](WorkingRecords& r) { logic::storeScript(r[Sec::LOGTXT], "main(){\r};\r"); });
        child<QPushButton>(page, "generatescript")->click();
        QCOMPARE(w->statusText(), ui("IDS_686"));
        QCOMPARE(logtxt(*w), std::string("main(){\r};\r"));
    }
};

QTEST_MAIN(TestLogicScript)
#include "tst_logicscript.moc"
