#include "link/net/Discovery.h"
#include "link/session/Settings.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using namespace dm;

namespace {

PortEntry port(const char* name, quint16 vendor, quint16 product, bool hasIds = true)
{
    // The port's location is "/dev/" plus its name. hasIds false stands for a port whose vendor
    // and product are unknown.
    return {QString::fromLatin1(name), QStringLiteral("/dev/") + QString::fromLatin1(name), hasIds, vendor, product};
}

QStringList names(const QList<PortEntry>& ports)
{
    QStringList out;
    for (const PortEntry& p : ports)
        out << p.name;
    return out;
}

const QHostAddress Loopback(QStringLiteral("127.0.0.1"));

} // namespace

// ------------------------------------------------------------------ USB

TEST(DiscoveryUsb, ChoosesOnlyThePanelsPortsFirstInOrder)
{
    struct Case {
        const char* what;
        QList<PortEntry> ports;
        QString chosen;
        QStringList listed;
    };
    // Only ports with known ids of vendor 0x04D8 and product 0x000A count as the panel. In the
    // last case, ttyACM2 comes before ttyACM10 even though the system lists them the other way
    // round, so names are ordered by their number and not as plain strings.
    const Case cases[] = {
        {"another device alone", {port("ttyACM0", 0x2341, 0x0043)}, {}, {}},
        {"panel ids swapped / other product", {port("ttyACM0", 0x000A, 0x04D8), port("ttyACM1", 0x04D8, 0x000B)}, {}, {}},
        {"no ids known", {port("ttyACM0", 0x04D8, 0x000A, false)}, {}, {}},
        {"panel beside another device",
         {port("ttyACM0", 0x0403, 0x6001), port("ttyACM1", 0x04D8, 0x000A)},
         QStringLiteral("ttyACM1"),
         {QStringLiteral("ttyACM1")}},
        {"two panels, system lists them out of order",
         {port("ttyACM10", 0x04D8, 0x000A), port("ttyUSB0", 0x0403, 0x6001), port("ttyACM2", 0x04D8, 0x000A)},
         QStringLiteral("ttyACM2"),
         {QStringLiteral("ttyACM2"), QStringLiteral("ttyACM10")}},
    };
    for (const Case& c : cases) {
        // Starting the flag at the opposite value proves that discover() itself writes it.
        std::atomic<bool> ready{c.chosen.isEmpty()}; // the opposite of what is expected
        UsbDiscovery usb(ready, [&] { return c.ports; });
        EXPECT_EQ(usb.discover(true), c.chosen) << c.what;
        EXPECT_EQ(ready.load(), !c.chosen.isEmpty()) << c.what;
        EXPECT_EQ(names(usb.portList()), c.listed) << c.what;
        // The list is shown only when there are two or more panels to choose between.
        EXPECT_EQ(usb.listVisible(), c.listed.size() >= 2) << c.what;
        if (!c.chosen.isEmpty()) {
            EXPECT_EQ(usb.portLocation(), QStringLiteral("/dev/") + c.chosen) << c.what;
        }
    }
}

TEST(DiscoveryUsb, TickReportsChangesAndFillsTheListUntilFirstSeen)
{
    QList<PortEntry> now;
    // Begins true, so the first tick that finds nothing must clear it.
    std::atomic<bool> ready{true}; // the task's initial value must not count as a sighting
    UsbDiscovery usb(ready, [&] { return now; });

    EXPECT_EQ(usb.tick(false, true), UsbChange::None);
    EXPECT_FALSE(ready);
    EXPECT_TRUE(usb.fillList());

    now = {port("ttyACM0", 0x04D8, 0x000A), port("ttyACM1", 0x04D8, 0x000A)};
    // Calls with the panel connected, or with USB retries off, do not look at the ports, so the
    // new ports stay unseen.
    EXPECT_EQ(usb.tick(true, true), UsbChange::None) << "connected: no look";
    EXPECT_EQ(usb.tick(false, false), UsbChange::None) << "no USB retry: no look";
    EXPECT_FALSE(ready);
    // Of two panels, the first in order, ttyACM0, is taken.
    EXPECT_EQ(usb.tick(false, true), UsbChange::Appeared);
    EXPECT_TRUE(ready);
    EXPECT_EQ(usb.portName(), QStringLiteral("ttyACM0"));
    // The list is filled only until the panel is first seen; later ticks leave it as it was.
    EXPECT_FALSE(usb.fillList());
    EXPECT_EQ(usb.tick(false, true), UsbChange::None);

    // Unplugged: the flag drops, the list stays as first filled.
    now.clear();
    EXPECT_EQ(usb.tick(false, true), UsbChange::Gone);
    EXPECT_FALSE(ready);
    EXPECT_TRUE(usb.portName().isEmpty());
    EXPECT_EQ(usb.portList().size(), 2);

    now = {port("ttyACM1", 0x04D8, 0x000A)};
    // When the panel comes back on ttyACM1 alone, that port is taken.
    EXPECT_EQ(usb.tick(false, true), UsbChange::Appeared);
    EXPECT_EQ(usb.portName(), QStringLiteral("ttyACM1"));
}

// ------------------------------------------------------------- board ID

TEST(DiscoveryBoardId, AskedOncePerRunEvenWhenCancelled)
{
    BoardIdQuestion q;
    EXPECT_FALSE(q.shouldAsk(true));
    // Only an invalid ID (false) is asked about, and the first such call already marks the
    // question as asked.
    EXPECT_TRUE(q.shouldAsk(false));
    // Cancelled; a later connection with an invalid ID again: no second question.
    EXPECT_EQ(BoardIdQuestion::run([](BoardIdStep) { return std::nullopt; }).kind, BoardIdOutcome::Cancelled);
    EXPECT_FALSE(q.shouldAsk(false));
    EXPECT_FALSE(q.shouldAsk(false));
}

TEST(DiscoveryBoardId, TwoMatchingEntriesStoreTheId)
{
    struct Case {
        const char* what;
        std::optional<QString> first, second;
        BoardIdOutcome::Kind kind;
        const char* message;
        int asks;
    };
    // Sixteen letters and digits; the cases below show that 15 or 17 characters, or any other
    // character, are refused.
    const QString id = QStringLiteral("A1B2C3D4E5F60718");
    const Case cases[] = {
        {"confirmed", id, id, BoardIdOutcome::Stored, nullptr, 2},
        {"first cancelled", std::nullopt, id, BoardIdOutcome::Cancelled, BoardIdCancelled, 1},
        {"first too short", id.left(15), id.left(15), BoardIdOutcome::Cancelled, BoardIdCancelled, 1},
        {"first too long", id + QLatin1Char('9'), id, BoardIdOutcome::Cancelled, BoardIdCancelled, 1},
        {"not letters and digits", QStringLiteral("A1B2C3D4E5F6071-"), std::nullopt, BoardIdOutcome::Cancelled,
         BoardIdCancelled, 1},
        {"second differs", id, QStringLiteral("A1B2C3D4E5F60719"), BoardIdOutcome::Mismatch, BoardIdMismatch, 2},
        {"second cancelled", id, std::nullopt, BoardIdOutcome::Mismatch, BoardIdMismatch, 2},
    };
    for (const Case& c : cases) {
        QList<BoardIdStep> steps;
        const BoardIdOutcome r = BoardIdQuestion::run([&](BoardIdStep s) {
            steps << s;
            return s == BoardIdStep::First ? c.first : c.second;
        });
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(steps.size(), c.asks) << c.what;
        if (c.message) {
            EXPECT_STREQ(r.message, c.message) << c.what;
        }
        // boardId is filled only when both entries matched and the ID was stored.
        EXPECT_EQ(r.boardId, c.kind == BoardIdOutcome::Stored ? id : QString()) << c.what;
    }
}

// ------------------------------------------------------------------ LAN

namespace {

// A stand-in panel on its own thread: `serve` gets the promise of its port
// (kept once it listens) and the place for what came in.
class Responder {
public:
    // Joins the thread, so a test can finish without calling finish() itself.
    ~Responder() { finish(); }

    quint16 port() const { return port_; }
    // What came in (after the responder has finished).
    QByteArray finish()
    {
        if (thread_.joinable())
            thread_.join();
        // Read only after the join, so the thread's write to it is complete.
        return received_;
    }

protected:
    void start(std::function<void(std::promise<quint16>&, QByteArray&)> serve)
    {
        std::promise<quint16> listening;
        auto port = listening.get_future();
        thread_ = std::thread([this, serve = std::move(serve), listening = std::move(listening)]() mutable {
            serve(listening, received_);
        });
        // Blocks until serve has set its port, so port() is valid as soon as the constructor
        // returns.
        port_ = port.get();
    }

private:
    std::thread thread_;
    quint16 port_ = 0;
    QByteArray received_;
};

// Answers the first datagram it gets at once with `replies`, the way a
// panel answers the discovery datagram.
class UdpResponder : public Responder {
public:
    explicit UdpResponder(QList<QByteArray> replies)
    {
        start([replies](std::promise<quint16>& bound, QByteArray& received) {
            QUdpSocket s;
            // Port 0 lets the system pick a free port, which is passed back through the promise.
            s.bind(Loopback, 0);
            bound.set_value(s.localPort());
            // Gives up after five seconds without a datagram, so finish() cannot hang.
            if (!s.waitForReadyRead(5000))
                return;
            const QNetworkDatagram d = s.receiveDatagram();
            received = d.data();
            for (const QByteArray& r : replies)
                s.writeDatagram(r, d.senderAddress(), static_cast<quint16>(d.senderPort()));
        });
    }
};

LanDiscoveryOptions loopbackOptions(quint16 udpPort, int windowMs)
{
    LanDiscoveryOptions o;
    o.enabled = true;
    o.targets = {Loopback};
    o.udpPort = udpPort;
    // Port 0 makes the discovering socket take any free port instead of the default 30303.
    o.bindPort = 0;
    o.answerWindowMs = windowMs;
    return o;
}

} // namespace

TEST(DiscoveryLan, QuickUdpAnswerIsFound)
{
    UdpResponder panel({QByteArrayLiteral("IP:127.0.0.1 Dravalon\r\n")});
    QElapsedTimer t;
    t.start();
    const auto found = udpDiscover(loopbackOptions(panel.port(), 5000));
    ASSERT_TRUE(found);
    // The window is five seconds, so finishing well inside it shows that the first valid answer
    // ends the wait.
    EXPECT_LT(t.elapsed(), 2500) << "the first answer ends the wait";
    EXPECT_EQ(found->address, Loopback);
    // The trailing "\r\n" is removed from the answer.
    EXPECT_EQ(found->answer, QStringLiteral("IP:127.0.0.1 Dravalon"));
    // The discovery datagram is "Dravalon\n" followed by a zero byte: 8 + 1 + 1 = 10 bytes.
    EXPECT_EQ(panel.finish(), QByteArray("Dravalon\n", 10)) << "the text with its zero byte";
}

TEST(DiscoveryLan, DatagramsNotStartingWithIpAreSkipped)
{
    // Our own datagram echoed back, then noise, then the answer (with markup
    // and a control character that must stay plain text).
    UdpResponder panel({QByteArray("Dravalon\n", 10), QByteArrayLiteral("ip:lowercase"), QByteArrayLiteral("hello"),
                        QByteArrayLiteral("IP:10.0.0.9 <b>x</b>\x07y")});
    const auto found = udpDiscover(loopbackOptions(panel.port(), 3000));
    ASSERT_TRUE(found);
    // Only datagrams starting with uppercase "IP:" count. The markup is kept as text, and the
    // control character becomes a space.
    EXPECT_EQ(found->answer, QStringLiteral("IP:10.0.0.9 <b>x</b> y"));
    EXPECT_EQ(found->address, Loopback) << "the sender, not what the text claims";

    UdpResponder echoOnly({QByteArray("Dravalon\n", 10), QByteArrayLiteral("no")});
    // Nothing valid arrives within 300 ms, so discovery finds nothing.
    EXPECT_FALSE(udpDiscover(loopbackOptions(echoOnly.port(), 300)));
}

TEST(DiscoveryLan, OffOrWithoutTargetsNothingIsSent)
{
    QTemporaryDir dir;
    Settings s(dir.filePath(QStringLiteral("config.ini")));
    LanDiscoveryOptions o = LanDiscoveryOptions::fromSettings(s);
    EXPECT_FALSE(o.enabled);
    EXPECT_TRUE(o.targets.isEmpty());
    // With an empty config, discovery is off, has no targets and uses these default ports.
    EXPECT_EQ(o.udpPort, 30303);
    EXPECT_EQ(o.bindPort, 30303);
    EXPECT_EQ(o.probePort, 7000);

    s.raw().setValue(QStringLiteral("Discovery/Lan"), true);
    s.raw().setValue(QStringLiteral("Discovery/Targets"), QStringLiteral("127.0.0.1, nonsense,127.0.0.2"));
    QStringList problems;
    o = LanDiscoveryOptions::fromSettings(s, &problems);
    EXPECT_TRUE(o.enabled);
    // The list is split on commas with spaces trimmed. "nonsense" is dropped and reported as one
    // problem.
    EXPECT_EQ(o.targets, (QList<QHostAddress>{Loopback, QHostAddress(QStringLiteral("127.0.0.2"))}));
    EXPECT_EQ(problems.size(), 1);

    // Switched off: the responder hears nothing.
    UdpResponder panel({QByteArrayLiteral("IP:127.0.0.1")});
    LanDiscoveryOptions off = loopbackOptions(panel.port(), 200);
    off.enabled = false;
    EXPECT_FALSE(lanDiscover(off));
    // Unblock the responder with a datagram of our own to see what it got first.
    QUdpSocket poke;
    // Wakes the responder, which would otherwise wait five seconds. Its first datagram being
    // "poke" proves that nothing was sent while discovery was off.
    poke.writeDatagram(QByteArrayLiteral("poke"), Loopback, panel.port());
    EXPECT_EQ(panel.finish(), QByteArrayLiteral("poke"));
}

namespace {

// Accepts one connection, reads a line and answers with `reply`.
class TcpResponder : public Responder {
public:
    explicit TcpResponder(QByteArray reply)
    {
        start([reply](std::promise<quint16>& listening, QByteArray& received) {
            QTcpServer server;
            server.listen(Loopback, 0);
            listening.set_value(server.serverPort());
            if (!server.waitForNewConnection(5000))
                return;
            QTcpSocket* c = server.nextPendingConnection();
            // Reads until a whole line has arrived or three seconds pass with nothing more.
            while (!c->canReadLine() && c->waitForReadyRead(3000)) {
            }
            received = c->readLine();
            // An empty reply sends nothing, which is the "silence" case below.
            if (!reply.isEmpty()) {
                c->write(reply);
                c->waitForBytesWritten(3000);
            }
            // Waits for the prober to hang up before the server goes away.
            c->waitForDisconnected(3000);
        });
    }
};

} // namespace

TEST(DiscoveryLan, TcpProbeFindsThePanel)
{
    TcpResponder panel(QByteArrayLiteral("IP:127.0.0.1 ready\r\n"));
    const auto found = probePanel(Loopback, panel.port(), 1000, 2000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->address, Loopback);
    EXPECT_EQ(found->answer, QStringLiteral("IP:127.0.0.1 ready"));
    // The probe sends "Dravalon\r\n" and takes the answer without its line end.
    EXPECT_EQ(panel.finish(), QByteArrayLiteral("Dravalon\r\n"));
}

TEST(DiscoveryLan, TcpProbeRejectsWhatIsNotAPanel)
{
    struct Case {
        const char* what;
        QByteArray reply;
    };
    const Case cases[] = {
        {"other answer", QByteArrayLiteral("HELLO\r\n")},
        {"line over 64 bytes", QByteArrayLiteral("IP:") + QByteArray(62, 'x') + "\r\n"},
        {"endless line", QByteArrayLiteral("IP:") + QByteArray(500, 'x')},
        {"silence", {}},
    };
    for (const Case& c : cases) {
        TcpResponder peer(c.reply);
        EXPECT_FALSE(probePanel(Loopback, peer.port(), 1000, 300)) << c.what;
    }
    // A line of exactly 64 bytes is still an answer.
    TcpResponder edge(QByteArrayLiteral("IP:") + QByteArray(61, 'x') + "\n");
    EXPECT_TRUE(probePanel(Loopback, edge.port(), 1000, 2000));

    // Nobody listening.
    quint16 closed = 0;
    {
        QTcpServer s;
        s.listen(Loopback, 0);
        // The server is destroyed at the end of the block, so nothing listens on this port and the
        // connection is refused.
        closed = s.serverPort();
    }
    EXPECT_FALSE(probePanel(Loopback, closed, 200, 200));
}

TEST(DiscoveryLan, LanDiscoveryFallsBackToTheTcpProbe)
{
    TcpResponder panel(QByteArrayLiteral("IP:127.0.0.1 tcp\n"));
    // A UDP port with no one behind it.
    quint16 silentUdp = 0;
    // Bound but never read, so datagrams sent to this port get no answer.
    QUdpSocket silent;
    silent.bind(Loopback, 0);
    silentUdp = silent.localPort();

    // Only 200 ms for UDP before the TCP probe on probePort is tried.
    LanDiscoveryOptions o = loopbackOptions(silentUdp, 200);
    o.probePort = panel.port();
    o.connectTimeoutMs = 1000;
    const auto found = lanDiscover(o);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->answer, QStringLiteral("IP:127.0.0.1 tcp"));
}

// ------------------------------------------------------------------ CLI

TEST(DiscoveryCli, LanRefusedWhileSwitchedOff)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    QProcess p;
    // Runs the built executable with a new, empty config, so LAN discovery is off.
    p.start(QStringLiteral(DRAVALON_EXE), {QStringLiteral("--config"), config, QStringLiteral("discover"),
                                           QStringLiteral("--lan")});
    ASSERT_TRUE(p.waitForFinished(20000));
    // Exit code 1, with the reason on standard error.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("LAN discovery is off"));

    // An unexpected extra argument is a usage error, which gives exit code 2.
    p.start(QStringLiteral(DRAVALON_EXE), {QStringLiteral("discover"), QStringLiteral("extra")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
}
