// The logic simulator page: runs driven by an injected clock, pause, end,
// the number question, errors, and the window closing mid-run.
#include "PageTestSupport.h"

#include "app/logic/InterpreterTask.h"
#include "app/pages/SimulatorPage.h"
#include "app/shell/ConfigEditing.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <algorithm>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

void setScript(MainWindow& w, const std::string& script)
{
    // This is one undoable step. The whole LOGTXT section is zeroed first, so nothing of a longer
    // earlier script remains past the new text, and the zero after the text ends it.
    w.editing().apply(QStringLiteral("script"), [&](WorkingRecords& r) {
        std::span<uint8_t> logtxt = r[Sec::LOGTXT];
        std::fill(logtxt.begin(), logtxt.end(), uint8_t{0});
        std::copy(script.begin(), script.end(), logtxt.begin());
    });
}

// A lamp is read from the cell's UserRole flag, not from its text.
bool lamp(QTableWidget* grid, int row, int column) { return grid->item(row, column)->data(Qt::UserRole).toBool(); }

} // namespace

class TestSimulator : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> w_;
    SimulatorPage* page_ = nullptr;

    QPushButton* button(const char* name) { return child<QPushButton>(page_, name); }
    // Starts the text script on a clock only the test moves.
    void startScript(const std::string& script)
    {
        setScript(*w_, script);
        // The manual clock is set before the start click, so no tick passes until the test calls
        // advance().
        page_->task().setManualClock(true);
        button("Button2")->click();
        QVERIFY(page_->simulationActive());
    }
    // Waits until the run has caught up with the clock at `ticks`.
    void settleAt(int64_t ticks)
    {
        // The check polls until both hold. The tick count alone can match while the run is still
        // working through that tick.
        QTRY_VERIFY(page_->task().view().caughtUp && page_->task().view().ticks == ticks);
    }

private slots:
    void init()
    {
        // init runs before each test function, so every test starts with a fresh window and
        // simulator page and with no run left from the previous test.
        w_ = makePageWindow(dir_);
        page_ = openPage<SimulatorPage>(*w_, "logic.simulator");
        QVERIFY(page_);
    }
    void cleanup()
    {
        // Destroying the window also destroys the page, so page_ is cleared with it.
        w_.reset();
        page_ = nullptr;
    }

    void aTimeRelaySwitchesItsLampAtTheRightMoment()
    {
        auto* speed = child<QComboBox>(page_, "speed");
        // The speed is picked by its item data, 60, not by its position in the list.
        speed->setCurrentIndex(speed->findData(60));
        QCOMPARE(page_->task().speed(), 60);
        // Input row 1 is the input the script reads with geti(2). Checking it before the start
        // makes m1 equal to 1 from the first pass.
        child<QTableWidget>(page_, "inputs")->item(1, 1)->setCheckState(Qt::Checked);
        startScript("int m1, l1;\rmain()\r{\rwhile(1)\r{\rm1=geti(2);\rl1=tond(0,m1,0,2);\rseto(3,l1);\r}\r}\r");
        auto* outputs = child<QTableWidget>(page_, "outputs");
        auto* markers = child<QTableWidget>(page_, "markers");
        QVERIFY(!button("Button2")->isEnabled());
        QVERIFY(button("endsimulation")->isEnabled());
        QVERIFY(child<QProgressBar>(page_, "progress")->isVisible());

        // The opening brace is main's first paced statement: the relay
        // starts at the first tick.
        settleAt(0);
        // At tick 0 the relay is not counting yet; the first advance starts it.
        QVERIFY(!page_->engine().relay(0).counting);
        page_->task().advance(1);
        settleAt(1);
        QVERIFY(page_->engine().relay(0).counting);
        // 2 s on delay: still off 20 ticks later, on at the 21st.
        page_->task().advance(20);
        settleAt(21);
        // Marker row 0 is m1, which is lit from the input before the relay fires.
        QVERIFY(lamp(markers, 0, 1));
        QVERIFY(!lamp(outputs, 2, 2));
        QCOMPARE(child<QTableWidget>(page_, "intgrid")->item(0, 1)->text(), QStringLiteral("0"));
        page_->task().advance(1);
        QTRY_VERIFY(lamp(outputs, 2, 2));
        QCOMPARE(page_->task().view().ticks, 22);
        QTRY_COMPARE(child<QTableWidget>(page_, "intgrid")->item(0, 1)->text(), QStringLiteral("1"));
        // The time label shows 2 at tick 22.
        QCOMPARE(child<QLabel>(page_, "timelabel")->text(), ui("DM_UI_SIM_TIME") + QStringLiteral("2"));

        // The input dropping switches it off at once.
        child<QTableWidget>(page_, "inputs")->item(1, 1)->setCheckState(Qt::Unchecked);
        page_->task().advance(1);
        QTRY_VERIFY(!lamp(outputs, 2, 2));
        // Ending re-enables start and disables the pause button.
        button("endsimulation")->click();
        QVERIFY(!page_->simulationActive());
        QVERIFY(button("Button2")->isEnabled());
        QVERIFY(!button("stopbutton")->isEnabled());
    }

    void endReturnsPromptlyWhilePausedOrWaitingAndRunsNeverOverlap()
    {
        const std::string waiting = "main()\r{\rwhile(1)\r{\rwait(60000);\r}\r}\r";
        // The spy counts each change of simulationActive, so a second run starting would show up
        // as an extra emission.
        QSignalSpy active(page_, &SimulatorPage::simulationActiveChanged);
        startScript(waiting);
        settleAt(0);
        // A second start while one runs does nothing.
        QVERIFY(!page_->task().start(waiting));
        button("Button2")->click();
        QCOMPARE(active.count(), 1);
        QElapsedTimer t;
        t.start();
        button("endsimulation")->click();
        QVERIFY(!page_->simulationActive());
        // The script sits in wait(60000). Ending must not wait that out, and has to return within
        // a second.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(active.count(), 2);
        QCOMPARE(active.last().at(0).toBool(), false);

        // Paused, then ended.
        startScript("int m1;\rmain()\r{\rwhile(1)\r{\rm1=1-m1;\r}\r}\r");
        auto* stop = button("stopbutton");
        // Pausing swaps the button's text and hides the progress bar.
        stop->click();
        QCOMPARE(stop->text(), ui("IDS_688"));
        QVERIFY(!child<QProgressBar>(page_, "progress")->isVisible());
        const int64_t before = page_->engine().ticks();
        // Real time now runs, but the tick count must stay fixed while the run is paused.
        page_->task().setManualClock(false); // a paused run's clock stands still
        QTest::qWait(50);
        QCOMPARE(page_->engine().ticks(), before);
        t.restart();
        button("endsimulation")->click();
        QVERIFY(!page_->simulationActive());
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        // After the end, the pause button shows its first text again.
        QCOMPARE(stop->text(), ui("IDS_682"));
    }

    void aRunawayLoopIsPausedAndResumes()
    {
        // With a slice of 5000, a run that makes 5000 steps without reaching a paced point is
        // paused. The inner while(1) never leaves, so the pause always comes.
        page_->task().setStepSlice(5000);
        startScript("int l1;\rmain()\r{\rwhile(1)\r{\rwhile(1)\r{\rl1=l1+1;\r}\r}\r}\r");
        page_->task().advance(1);
        auto* status = child<QLabel>(page_, "simstatus");
        QTRY_VERIFY(page_->task().paused());
        // The status text carries the slice size.
        QTRY_COMPARE(status->text(), ui("DM_UI_SIM_RUNAWAY").arg(5000));
        QTRY_VERIFY(status->isVisible());
        QCOMPARE(button("stopbutton")->text(), ui("IDS_688"));
        const QString shown = child<QTableWidget>(page_, "intgrid")->item(0, 1)->text();
        // l1 has grown before the pause. Each resume grants one more slice, so l1 must grow past
        // the value shown now.
        QVERIFY(shown.toInt() > 0);
        button("stopbutton")->click(); // resume: another slice, paused again
        QVERIFY(!status->isVisible());
        QTRY_VERIFY(page_->task().paused());
        QTRY_VERIFY(child<QTableWidget>(page_, "intgrid")->item(0, 1)->text().toInt() > shown.toInt());
        button("endsimulation")->click();
        QVERIFY(!page_->simulationActive());
    }

    void iboxAsksTheWindow()
    {
        // The script asks once, with 5 as the default, and then ends, so each case finishes its
        // run.
        const std::string asking = "int l1;\rmain()\r{\rl1=ibox(\"Ile?\",5);\r}\r";
        struct Case {
            QString typed;
            bool accept;
            QString shown;
        } cases[] = {{QStringLiteral("12"), true, QStringLiteral("12")},
                     {QStringLiteral("abc"), true, QStringLiteral("5")},
                     {QStringLiteral("7"), false, QStringLiteral("5")}};
        for (const Case& c : cases) {
            startScript(asking);
            page_->task().advance(1);
            QInputDialog* ask = nullptr;
            // The assignment inside the retry keeps the dialog once it appears.
            QTRY_VERIFY((ask = page_->findChild<QInputDialog*>(QStringLiteral("asknumber"))));
            QCOMPARE(ask->windowTitle(), QStringLiteral("Wprowadź wartość "));
            QCOMPARE(ask->labelText(), QStringLiteral("Ile?"));
            QCOMPARE(ask->textValue(), QStringLiteral("5"));
            ask->setTextValue(c.typed);
            c.accept ? ask->accept() : ask->reject();
            QTRY_VERIFY(!page_->simulationActive());
            QCOMPARE(child<QTableWidget>(page_, "intgrid")->item(0, 1)->text(), c.shown);
            // The question must be gone before the next case starts its run.
            QTRY_VERIFY(!page_->findChild<QInputDialog*>(QStringLiteral("asknumber")));
        }
        // Ending the run closes the question.
        startScript(asking);
        page_->task().advance(1);
        QTRY_VERIFY(page_->findChild<QInputDialog*>(QStringLiteral("asknumber")));
        button("endsimulation")->click();
        QVERIFY(!page_->simulationActive());
        QTRY_VERIFY(!page_->findChild<QInputDialog*>(QStringLiteral("asknumber")));
    }

    void scriptErrorsAndOversizedScriptsAreReported()
    {
        QStringList boxes;
        // Every 20 ms the timer records any modal message box as title|text and accepts it, so the
        // error boxes do not block the test.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
            }
        });
        closer.start(20);
        // Alarm commands are no built-ins here.
        startScript("main()\r{\rint x;\rSMS(\"alarm\");\r}\r");
        page_->task().advance(10);
        QTRY_COMPARE(boxes.size(), 1);
        QVERIFY(!page_->simulationActive());
        QVERIFY2(boxes[0].startsWith(ui("IDS_4") + QLatin1Char('|') + ui("IDS_903")), qPrintable(boxes[0]));
        // The SMS call sits on the fourth line of the script, and the message is expected to carry
        // ": 4".
        QVERIFY2(boxes[0].contains(QStringLiteral(": 4")), qPrintable(boxes[0]));

        // More than 2047 characters: refused before anything runs.
        page_->setScriptSources({}, [] { return std::optional<std::string>(std::string(2048, ' ')); });
        button("Button2")->click();
        QTRY_COMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1], ui("IDS_4") + QLatin1Char('|') + ui("IDS_813"));
        QVERIFY(!page_->simulationActive());
        // A source that cannot give a script starts nothing.
        page_->setScriptSources([] { return std::optional<std::string>(); }, {});
        button("Uruchom")->click();
        QVERIFY(!page_->simulationActive());
    }

    void closingTheWindowEndsTheRun()
    {
        startScript("int m1;\rmain()\r{\rwhile(1)\r{\rm1=1-m1;\r}\r}\r");
        // The real clock is switched on so that ticks advance without advance().
        page_->task().setManualClock(false);
        QTRY_VERIFY(page_->engine().ticks() > 0);
        // close() must succeed with a run active and end that run.
        QVERIFY(w_->close());
        QVERIFY(!page_->simulationActive());
    }
};

QTEST_MAIN(TestSimulator)
#include "tst_simulator.moc"
