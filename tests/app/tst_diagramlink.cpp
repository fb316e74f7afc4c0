// The window and the diagram editor: a client on the window's socket does
// what the editor does, with and without the demo panel connected.
#include "app/pages/InputEditorPage.h"
#include "app/shell/DiagramEditorBridge.h"
#include "app/shell/MainWindow.h"
#include "app/shell/UiText.h"

#include "core/protocol/Requests.h"
#include "core/text/TextCodec.h"

#include "PageTestSupport.h"

#include <QFile>
#include <QListWidget>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// The window with every question of a write answered yes, keeping its pop-ups.
class AgreeingWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // Every text handed to popup is kept here in order and still passed on to the base class, so
    // the test can check which messages the window showed.
    QStringList popups;
    void popup(const QString& text) override
    {
        popups << text;
        MainWindow::popup(text);
    }

protected:
    // Answering yes without asking lets the write that SAVE starts go ahead with no modal question
    // waiting for a click.
    bool askYesNo(const QString&, const QString&) override { return true; }
    // The review of a write is likewise accepted at once, for the same reason as the yes/no
    // question above.
    bool askReview(const ReviewList&) override { return true; }
};

// A peer on the window's local socket that speaks messages ended by a NUL byte; received holds
// bytes read but not yet returned, which may be part of one reply or more than one.
struct Client {
    QLocalSocket socket;
    QByteArray received;

    explicit Client(const QString& path) { socket.connectToServer(path); }
    void send(const char* message)
    {
        // qstrlen plus one sends the terminating NUL too, which marks the end of the message: "ID"
        // goes out as three bytes.
        socket.write(message, qstrlen(message) + 1);
        socket.flush();
    }
    // Waits, up to QTest::qWaitFor's default timeout, for a NUL or a disconnect; gives back the
    // bytes before the first NUL and drops them with the NUL, or nullopt when no whole reply came.
    // With "OK\0NO" buffered it returns "OK" and keeps "NO" for the next call.
    std::optional<QByteArray> next()
    {
        (void)QTest::qWaitFor([&] {
            received += socket.readAll();
            return received.contains('\0') || socket.state() == QLocalSocket::UnconnectedState;
        });
        const qsizetype zero = received.indexOf('\0');
        if (zero < 0)
            return std::nullopt;
        const QByteArray reply = received.left(zero);
        received.remove(0, zero + 1);
        return reply;
    }
};

} // namespace

class TestDiagramLink : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void editorRequestsReachTheWindowAndThePanel()
    {
        auto w = makePageWindow<AgreeingWindow>(dir_, {.linkTimeScale = 0.1});
        QVERIFY(w->diagramEditor());
        const QString path = w->diagramEditor()->link().serverPath();
        QVERIFY(w->diagramEditor()->link().isListening());
        // Each diagramEditorConnected emission is kept with its bool argument; the count goes to 1
        // on the first ID, 2 on CLOSE and 3 on the ID sent once the panel is connected.
        QSignalSpy connected(w.get(), &MainWindow::diagramEditorConnected);
        QSignalSpy scripts(w.get(), &MainWindow::diagramScriptReceived);
        QList<int> written;
        // Each result code of configurationWritten is collected here, so the write that SAVE
        // starts can later be checked against rw::Ok.
        connect(&w->session(), &SessionController::configurationWritten, this, [&](int r) { written << r; });

        Client c(path);
        QVERIFY(c.socket.waitForConnected(2000));

        // No panel: the editor counts as connected, nothing is said.
        c.send("ID");
        QCOMPARE(c.next(), QByteArray("NOCOMM"));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        c.send("CLOSE");
        // CLOSE gets no reply, so its effect is waited for; the only popup by then is the closed
        // message, which shows the earlier NOCOMM answer raised none.
        QTRY_COMPARE(connected.size(), 2);
        QCOMPARE(w->popups, QStringList{ui("DM_UI_DIAGRAM_CLOSED")});

        // The lists are what the window's lists show.
        auto* inputs = openPage<InputEditorPage>(*w, "config.inputs");
        QVERIFY(inputs);
        QByteArray expected;
        // The expected reply is built from the rows of the input list: "3. name" becomes "I3
        // name;" in CP1250, entries are joined, and the first entry that would take the total past
        // 999 bytes ends the list. Rows "1. Door" and "2. Hall" give "I1 Door;I2 Hall;".
        for (int row = 0; row < inputs->inputList()->count(); ++row) {
            const QString shown = inputs->inputList()->item(row)->text(); // "3. name"
            const qsizetype dot = shown.indexOf(QStringLiteral(". "));
            const std::vector<uint8_t> entry =
                cp1250Encode((QLatin1Char('I') + shown.left(dot) + QLatin1Char(' ') + shown.mid(dot + 2) + QLatin1Char(';')).toStdString());
            if (expected.size() + qsizetype(entry.size()) > 999)
                break;
            expected.append(reinterpret_cast<const char*>(entry.data()), qsizetype(entry.size()));
        }
        c.send("INPUTSLIST");
        QCOMPARE(c.next(), expected);
        c.send("OUTSLIST");
        const std::optional<QByteArray> outs = c.next();
        // Only the shape of the outputs list is checked: it starts with output 1 and ends with a
        // semicolon.
        QVERIFY(outs && outs->startsWith("O1 ") && outs->endsWith(';'));

        // With the demo panel connected.
        QCOMPARE(w->connectionPage()->mode(), Mode::Demo);
        w->connectCommand();
        // The window is in Demo mode, so connectCommand connects to the demo panel; up to 15
        // seconds are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(w->isConnected(), 15000);
        c.send("ID");
        QCOMPARE(c.next(), QByteArray("Dravalon"));
        QVERIFY(w->popups.contains(ui("DM_UI_DIAGRAM_CONNECTED")));
        QCOMPARE(connected.size(), 3);

        // The script has carriage-return line breaks and a non-ASCII letter; it is sent as UTF-8
        // with its own NUL, and the text emitted by diagramScriptReceived must equal it exactly.
        const QString script = QStringLiteral("main(){\r seto(1,1); // światło\r}");
        c.socket.write(script.toUtf8() + '\0');
        QCOMPARE(c.next(), QByteArray("OK"));
        QCOMPARE(scripts.size(), 1);
        QCOMPARE(scripts.at(0).at(0).toString(), script);

        // SAVE: said at once, the window's write follows.
        c.send("SAVE");
        QCOMPARE(c.next(), QByteArray("OK"));
        QVERIFY(w->popups.contains(ui("DM_UI_DIAGRAM_SAVING")));
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 30000);
        QCOMPARE(written.first(), int(rw::Ok));

        // Closing the window ends the link and takes the socket away.
        QVERIFY(w->close());
        QVERIFY(!w->diagramEditor());
        QTRY_COMPARE(c.socket.state(), QLocalSocket::UnconnectedState);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestDiagramLink)
#include "tst_diagramlink.moc"
