// The dravalon-panel-sim program as the tool meets it: on a pseudo-terminal
// opened like the panel's USB port, on a loopback TCP port (raw, or after the
// login exchange), and behind its relay server.
#include "core/base/ByteOrder.h"
#include "core/protocol/Requests.h"
#include "core/protocol/Login.h"
#include "core/status/StatusRecord.h"
#include "core/protocol/Xmodem.h"
#include "link/serial/SerialChannel.h"
#include "link/net/TcpChannel.h"
#include "link/net/Discovery.h"
#include "link/serial/SerialPort.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

using namespace dm;

namespace {

// The program ended on its own accord (or on SIGTERM) with a clean exit.
void expectCleanExit(QProcess& p)
{
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// The program, with its first line of output read.
class SimProcess {
public:
    bool start(const QStringList& args)
    {
        process_.setProgram(QStringLiteral(PANEL_SIM_EXE));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!process_.canReadLine()) {
            if (std::chrono::steady_clock::now() > deadline || process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
        firstLine_ = process_.readLine().trimmed().toStdString();
        return true;
    }
    ~SimProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    const std::string& firstLine() const { return firstLine_; }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    std::string firstLine_;
};

int32_t resultWithin(Xmodem& xm, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        uint8_t b[4];
        if (xm.linkReceive(b) == 4)
            return resultWord(b);
        if (std::chrono::steady_clock::now() > deadline)
            return rw::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

IdentifyInfo identify(Xmodem& xm)
{
    const auto msg = messageBytes(makeRequest(rq::Identify));
    if (xm.linkSend(msg) < 1)
        return {};
    std::vector<uint8_t> reply(kIdentifyReplyCapacity);
    const int n = xm.linkReceive(reply);
    if (n < 1)
        return {};
    return parseIdentify(std::span(reply).first(static_cast<std::size_t>(n)));
}

// The tool's end of a virtual panel served on a pseudo-terminal: the port,
// opened, and a channel on it.
struct PtyLine {
    SerialPort port;
    std::atomic<bool> abort{false};
    std::optional<SerialChannel> channel;

    bool open(const std::string& path)
    {
        port.setPortName(QString::fromStdString(path));
        try {
            port.open();
        } catch (const std::exception&) {
            return false;
        }
        channel.emplace(port, &abort);
        return true;
    }
};

} // namespace

TEST(PanelProgram, ServesOnAPseudoTerminal)
{
    for (bool once : {false, true}) {
        SCOPED_TRACE(once);
        SimProcess sim;
        QStringList args{"--no-live", "--events", "30", "--board-id", "PTY0TEST0PANEL01"};
        if (once)
            args << "--once";
        ASSERT_TRUE(sim.start(args));
        ASSERT_EQ(sim.firstLine().rfind("/dev/", 0), 0u) << sim.firstLine();

        {
            PtyLine line;
            ASSERT_TRUE(line.open(sim.firstLine()));
            SerialChannel& channel = *line.channel;
            Xmodem xm(channel);
            xm.purgeInput();
            const IdentifyInfo info = identify(xm);
            EXPECT_TRUE(info.compatible());
            EXPECT_EQ(boardIdText(info.boardId), "PTY0TEST0PANEL01");

            ASSERT_GT(xm.linkSend(messageBytes(makeReadEvents(true))), 0);
            EXPECT_EQ(resultWithin(xm, 10), 30);
            std::vector<uint8_t> block(kEventBlockSize);
            EXPECT_EQ(xm.linkReceive(block), static_cast<int>(kEventBlockSize));
            line.port.close();
        }

        // With --once it ends when the port is closed; otherwise it stays
        // for the next connection until told to end.
        if (!once) {
            EXPECT_FALSE(sim.process().waitForFinished(300));
            sim.process().terminate();
        }
        expectCleanExit(sim.process());
    }
}

TEST(PanelProgram, AToolThatLetsGoMidReplyLeavesThePanelReady)
{
    // A command that ends while a status reply is still on its way closes
    // the port under the panel: the next one must find the panel asking for
    // a request, not still sending that reply into the void.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--no-live"}));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PtyLine line;
        ASSERT_TRUE(line.open(sim.firstLine()));
        SerialChannel& channel = *line.channel;
        Xmodem xm(channel);
        // The first request of the new connection is answered.
        EXPECT_TRUE(identify(xm).compatible());
        ASSERT_GT(xm.linkSend(messageBytes(makeRequest(rq::Status))), 0);
        xm.sendByte('C');
        for (int i = 0; i < 200 && channel.readByte(1000) >= 0; ++i) {
        }
        line.port.close();
    }
}

TEST(PanelProgram, AnIdlePanelAsksForARequestAtTheReceiversRhythm)
{
    // A receiver waiting for a block asks again after each 400 ms header
    // wait; a panel that asks only every second adds that much to every
    // connection.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--no-live"}));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstLine()));
    SerialChannel& channel = *line.channel;
    int asks = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2100);
    while (std::chrono::steady_clock::now() < until)
        if (channel.readByte(50) == 'C')
            ++asks;
    // 400 ms apart: five in 2.1 s; allow one lost to a slow machine.
    EXPECT_GE(asks, 4);
}

TEST(PanelProgram, StaysInStepWithTheToolsPollingRhythm)
{
    // The communication task pauses 200 ms after every exchange. The panel's
    // idle requests for a block must not keep crossing the task's next block
    // on the serial line: a crossing makes the task send it twice and lose
    // step with the panel.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--no-live"}));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstLine()));
    SerialChannel& channel = *line.channel;
    Xmodem xm(channel);
    xm.purgeInput();
    ASSERT_TRUE(identify(xm).compatible());
    int answered = 0;
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (xm.linkSend(messageBytes(makeRequest(rq::Status))) < 1)
            continue;
        std::vector<uint8_t> record(kStatusCapacity);
        if (statusLengthAccepted(static_cast<std::size_t>(std::max(0, xm.linkReceive(record)))))
            ++answered;
    }
    EXPECT_EQ(answered, 12);
}

TEST(PanelProgram, ServesOnLoopbackTcpScrambled)
{
    const char key[] = "k3y0f7h3p4n3l123";
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp-raw", "0", "--once", "--no-live", "--baud", "0", "--key", key, "--password", "s3cr3t"}));
    const std::string prefix = "tcp 127.0.0.1:";
    ASSERT_EQ(sim.firstLine().rfind(prefix, 0), 0u) << sim.firstLine();
    const int port = std::stoi(sim.firstLine().substr(prefix.size()));
    ASSERT_GT(port, 0);

    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
        ASSERT_TRUE(socket.waitForConnected(5000));
        TcpChannel channel(socket);
        Xmodem xm(channel);
        xm.directLink = true;
        VmpcKey k{};
        std::memcpy(k.data(), key, k.size());
        xm.setLinkKey(k);

        const IdentifyInfo info = identify(xm);
        EXPECT_TRUE(info.compatible());
        EXPECT_EQ(info.fastLink, 1);

        ASSERT_GT(xm.linkSend(messageBytes(makeReadConfig("s3cr3t"))), 0);
        ASSERT_EQ(resultWithin(xm, 10), rw::Ok);
        std::vector<uint8_t> reply(kConfigDatabaseSize);
        const int n = xm.linkReceive(reply);
        ASSERT_GT(n, 0);
        const auto image = parseConfigReply(std::span(reply).first(static_cast<std::size_t>(n)));
        ASSERT_TRUE(image);
        std::vector<uint8_t> comm(sectionDef(Sec::COMM).size);
        ASSERT_TRUE(image->getSection("COMM", comm));
        EXPECT_EQ(0, std::memcmp(&comm[13], key, 16));
        socket.disconnectFromHost();
    }

    // With --once it ends when its client has gone.
    expectCleanExit(sim.process());
}

TEST(PanelProgram, RejectsBadOptions)
{
    for (const QStringList& args : {QStringList{"--events", "1501"}, QStringList{"--key", "short"},
                                    QStringList{"--password", "toolong7"}, QStringList{"--bogus"},
                                    QStringList{"--modules", "4,13"}, QStringList{"--modules", "4,,5"},
                                    QStringList{"--modules", "4,4"}, QStringList{"--modules", ""},
                                    QStringList{"--modules", "-1"}, QStringList{"--modules"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.setProgram(QStringLiteral(PANEL_SIM_EXE));
        p.setArguments(args);
        p.start();
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

// ---------------------------------------------------------------- login

namespace {

const char kLinkKey[] = "k3y0f7h3p4n3l123";
const char kBoardId[] = "LOGIN0TEST0PANEL";

// One text line from the peer as it came, "" when none came.
std::string lineFrom(QTcpSocket& s)
{
    while (!s.canReadLine())
        if (!s.waitForReadyRead(6000))
            return {};
    return s.readLine().toStdString();
}

// The tool's side of the login exchange, blocking: the relay prefix (client
// kind and version) when asked, the board ID, the answer to the challenge.
// The peer's answer line as it came.
std::string toolLogin(QTcpSocket& s, int port, bool relayPrefix, std::string_view id,
                      const VmpcIv& iv = builtinAnswerIv())
{
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
    if (!s.waitForConnected(5000))
        return "<no connection>";
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    std::string out;
    if (relayPrefix)
        out = std::string(login::ClientKind) + std::string(login::ExchangeVersion);
    out += id;
    s.write(out.data(), static_cast<qint64>(out.size()));
    s.waitForBytesWritten(2000);
    while (s.bytesAvailable() < 8)
        if (!s.waitForReadyRead(6000))
            return "<no challenge>";
    uint8_t wire[8];
    s.read(reinterpret_cast<char*>(wire), 8);
    const uint64_t challenge = getU32(wire, 0) | (uint64_t{getU32(wire, 4)} << 32);
    const auto answer = loginAnswer(id, challenge, iv);
    s.write(reinterpret_cast<const char*>(answer.data()), static_cast<qint64>(answer.size()));
    s.waitForBytesWritten(2000);
    return lineFrom(s);
}

// The peer closes the connection after a refusing word.
bool closedByPeer(QTcpSocket& s)
{
    return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(5000);
}

VmpcKey linkKey()
{
    VmpcKey k{};
    std::memcpy(k.data(), kLinkKey, k.size());
    return k;
}

// The configuration read over an open link: the panel's COMM record carries
// the TCP/IP key it was given. Over a GPRS relay session no result word
// comes first (the tool does not wait for one there).
void readsConfiguration(Xmodem& xm, bool gprs = false)
{
    ASSERT_GT(xm.linkSend(messageBytes(makeReadConfig("640287"))), 0);
    if (!gprs) {
        ASSERT_EQ(resultWithin(xm, 10), rw::Ok);
    }
    std::vector<uint8_t> reply(kConfigDatabaseSize);
    const int n = xm.linkReceive(reply);
    ASSERT_GT(n, 0);
    const auto image = parseConfigReply(std::span(reply).first(static_cast<std::size_t>(n)));
    ASSERT_TRUE(image);
    std::vector<uint8_t> comm(sectionDef(Sec::COMM).size);
    ASSERT_TRUE(image->getSection("COMM", comm));
    EXPECT_EQ(0, std::memcmp(&comm[13], kLinkKey, 16));
}

struct RelayPorts {
    int relay = 0, registry = 0;
};

RelayPorts relayPorts(const std::string& firstLine)
{
    RelayPorts p;
    if (std::sscanf(firstLine.c_str(), "relay 127.0.0.1:%d registry 127.0.0.1:%d", &p.relay, &p.registry) != 2)
        return {};
    return p;
}

// The relay's device database: login as its client, then one ADD_DEVICE.
std::string registerId(int port, std::string_view id)
{
    QTcpSocket s;
    const std::string login = toolLogin(s, port, false, login::RegistryId);
    if (login != "OK\n")
        return "login: " + login;
    const std::string request = "ADD_DEVICE\r\n" + std::string(id) + "\r\n\x07";
    s.write(request.data(), static_cast<qint64>(request.size()));
    s.waitForBytesWritten(2000);
    return lineFrom(s);
}

} // namespace

TEST(PanelLogin, DirectLoginChecksBoardIdAndAnswerBeforeTheLink)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0", "--once", "--no-live", "--baud", "0", "--key", kLinkKey, "--board-id",
                           kBoardId}));
    const std::string prefix = "tcp 127.0.0.1:";
    ASSERT_EQ(sim.firstLine().rfind(prefix, 0), 0u) << sim.firstLine();
    const int port = std::stoi(sim.firstLine().substr(prefix.size()));

    // Refused logins: one word, then the panel closes; they are no session
    // for --once, so the program stays for the next client.
    const VmpcIv otherIv{1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        bool relayPrefix;
        std::string_view id;
        VmpcIv iv;
        const char* word;
    } cases[] = {
        {"another board ID", false, "OTHER0BOARD0ID00", builtinAnswerIv(), "BAD_DEVICE_ID\n"},
        {"wrong answer", false, kBoardId, otherIv, "BAD_TCP_KEY\n"},
        // A relay's prefix is no board ID: what the panel reads is another ID.
        {"relay prefix sent", true, kBoardId, builtinAnswerIv(), "BAD_DEVICE_ID\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpSocket s;
        EXPECT_EQ(toolLogin(s, port, c.relayPrefix, c.id, c.iv), c.word);
        EXPECT_TRUE(closedByPeer(s));
    }
    EXPECT_EQ(sim.process().state(), QProcess::Running);

    {
        QTcpSocket s;
        ASSERT_EQ(toolLogin(s, port, false, kBoardId), "OK\n");
        TcpChannel channel(s);
        Xmodem xm(channel);
        xm.directLink = true;
        xm.setLinkKey(linkKey());
        const IdentifyInfo info = identify(xm);
        EXPECT_TRUE(info.compatible());
        EXPECT_EQ(info.fastLink, 1);
        EXPECT_EQ(boardIdText(info.boardId), kBoardId);
        readsConfiguration(xm);
        s.disconnectFromHost();
    }
    expectCleanExit(sim.process());
}

TEST(PanelLogin, RelayPairsTheToolWithTheHostedPanel)
{
    for (bool gprs : {false, true}) {
        SCOPED_TRACE(gprs ? "GPRS" : "Wi-Fi");
        SimProcess sim;
        QStringList args{"--relay", "0", "--no-live", "--baud", "0", "--key", kLinkKey, "--board-id", kBoardId};
        if (gprs)
            args << "--gprs";
        ASSERT_TRUE(sim.start(args));
        const RelayPorts ports = relayPorts(sim.firstLine());
        ASSERT_GT(ports.relay, 0) << sim.firstLine();
        ASSERT_GT(ports.registry, 0);

        {
            QTcpSocket s;
            EXPECT_EQ(toolLogin(s, ports.relay, true, "OTHER0BOARD0ID00"), "DEVICE_NOT_FOUND\n");
            EXPECT_TRUE(closedByPeer(s));
        }
        {
            QTcpSocket s;
            EXPECT_EQ(toolLogin(s, ports.relay, true, kBoardId, {9, 9, 9, 9, 9, 9, 9, 9}), "BAD_TCP_KEY\n");
            EXPECT_TRUE(closedByPeer(s));
        }

        QTcpSocket s;
        ASSERT_EQ(toolLogin(s, ports.relay, true, kBoardId), "OK\n");
        TcpChannel channel(s);
        Xmodem xm(channel);
        xm.setLinkKey(linkKey());
        // As the tool's task does: a relay session starts with the fast
        // protocol; the identify reply says which way the panel's own link
        // runs, and the transfers follow it.
        xm.relaySession = true;
        xm.directLink = false;
        const IdentifyInfo info = identify(xm);
        ASSERT_TRUE(info.compatible());
        EXPECT_EQ(boardIdText(info.boardId), kBoardId);
        EXPECT_EQ(info.fastLink, gprs ? 0 : 1);
        xm.fastLink = info.fastLink != 0;
        if (info.fastLink == 1) {
            xm.directLink = true;
            xm.relaySession = false;
        }
        EXPECT_EQ(xm.fastTransfer(), gprs);
        // A second identify and a configuration read (tens of kilobytes) in
        // the protocol now chosen.
        EXPECT_TRUE(identify(xm).compatible());
        readsConfiguration(xm, gprs);
    }
}

TEST(PanelLogin, RelayAnswersAForcedWord)
{
    for (const char* word : {"LIMIT", "BAD_TCP_KEY", "NO_SUCH_WORD"}) {
        SCOPED_TRACE(word);
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--relay", "0", "--no-live", "--board-id", kBoardId, "--relay-answer", word}));
        const RelayPorts ports = relayPorts(sim.firstLine());
        ASSERT_GT(ports.relay, 0) << sim.firstLine();
        QTcpSocket s;
        // Even for a login that would pass.
        const std::string line = toolLogin(s, ports.relay, true, kBoardId);
        EXPECT_EQ(line, std::string(word) + "\n");
        EXPECT_EQ(loginResultOf(std::string_view(line).substr(0, line.size() - 1)),
                  std::string_view(word) == "LIMIT"         ? LoginResult::Limit
                  : std::string_view(word) == "BAD_TCP_KEY" ? LoginResult::BadTcpKey
                                                            : LoginResult::OtherProblem);
        EXPECT_TRUE(closedByPeer(s));
    }
}

TEST(PanelLogin, RegistryAddsEachValidBoardIdOnce)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--relay", "0", "--no-live", "--board-id", kBoardId}));
    const RelayPorts ports = relayPorts(sim.firstLine());
    ASSERT_GT(ports.registry, 0) << sim.firstLine();

    EXPECT_EQ(registerId(ports.registry, "NEWPANEL00000001"), "OK\n");
    EXPECT_EQ(registerId(ports.registry, "NEWPANEL00000001"), "ALREADY_REGISTERED\n");
    EXPECT_EQ(registerId(ports.registry, "NEWPANEL00000002"), "OK\n");
    // The hosted panel is known from the start; no junk gets in.
    EXPECT_EQ(registerId(ports.registry, kBoardId), "ALREADY_REGISTERED\n");
    EXPECT_EQ(registerId(ports.registry, "BAD ID WITH-JUNK"), "ALREADY_REGISTERED\n");
    EXPECT_EQ(registerId(ports.registry, "SHORT"), "ALREADY_REGISTERED\n");

    // The database port takes only its own client's login.
    QTcpSocket s;
    EXPECT_EQ(toolLogin(s, ports.registry, false, kBoardId), "BAD_DEVICE_ID\n");
}

// ------------------------------------------------------------ discovery

namespace {

// A port free right now on 127.0.0.1, found by binding to port 0.
quint16 freeTcpPort()
{
    QTcpServer s;
    return s.listen(QHostAddress(QHostAddress::LocalHost), 0) ? s.serverPort() : 0;
}

quint16 freeUdpPort()
{
    QUdpSocket s;
    return s.bind(QHostAddress(QHostAddress::LocalHost), 0) ? s.localPort() : 0;
}

LanDiscoveryOptions loopbackDiscovery(quint16 udpPort, quint16 probePort)
{
    LanDiscoveryOptions o;
    o.enabled = true;
    o.targets = {QHostAddress(QHostAddress::LocalHost)};
    o.udpPort = udpPort;
    o.bindPort = 0;
    o.probePort = probePort;
    o.answerWindowMs = 500;
    o.connectTimeoutMs = 1000;
    return o;
}

// Both ways of the tool find the panel, and the link still runs beside them.
void toolFindsPanel(quint16 udpPort, quint16 probePort, int linkPort)
{
    const LanDiscoveryOptions o = loopbackDiscovery(udpPort, probePort);
    QString error;
    const auto byUdp = udpDiscover(o, nullptr, &error);
    ASSERT_TRUE(byUdp) << error.toStdString();
    EXPECT_EQ(byUdp->address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(byUdp->answer.startsWith(QStringLiteral("IP:"))) << byUdp->answer.toStdString();

    // Twice: the probe's connection is closed after each answer.
    for (int i = 0; i < 2; ++i) {
        const auto byProbe = probePanel(QHostAddress(QHostAddress::LocalHost), probePort, 1000, 1000);
        ASSERT_TRUE(byProbe);
        EXPECT_TRUE(byProbe->answer.startsWith(QStringLiteral("IP:"))) << byProbe->answer.toStdString();
    }

    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(linkPort));
    ASSERT_TRUE(socket.waitForConnected(5000));
    TcpChannel channel(socket);
    Xmodem xm(channel);
    xm.directLink = true;
    xm.setLinkKey(linkKey());
    EXPECT_TRUE(identify(xm).compatible());
}

int tcpPortOf(const std::string& firstLine)
{
    const std::string prefix = "tcp 127.0.0.1:";
    return firstLine.rfind(prefix, 0) == 0 ? std::stoi(firstLine.substr(prefix.size())) : 0;
}

} // namespace

TEST(PanelDiscovery, AnswersTheToolsDatagramAndProbeOnChosenPorts)
{
    const quint16 probe = freeTcpPort(), udp = freeUdpPort();
    ASSERT_GT(probe, 0);
    ASSERT_GT(udp, 0);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp-raw", "0", "--no-live", "--baud", "0", "--key", kLinkKey, "--probe", QString::number(probe), "--udp",
                           QString::number(udp)}));
    const int linkPort = tcpPortOf(sim.firstLine());
    ASSERT_GT(linkPort, 0) << sim.firstLine();
    toolFindsPanel(udp, probe, linkPort);

    // Ends cleanly on SIGTERM with the discovery thread running.
    sim.process().terminate();
    expectCleanExit(sim.process());
}

TEST(PanelDiscovery, FreePortsAreReportedOnStandardError)
{
    QProcess p;
    p.setProgram(QStringLiteral(PANEL_SIM_EXE));
    p.setArguments({"--tcp-raw", "0", "--no-live", "--key", kLinkKey, "--probe", "0", "--udp", "0"});
    p.start();
    ASSERT_TRUE(p.waitForStarted(5000));
    int probe = 0, udp = 0;
    while (probe == 0 || udp == 0) {
        if (!p.canReadLine() && !p.waitForReadyRead(5000))
            break;
        p.setReadChannel(QProcess::StandardError);
        while (p.canReadLine()) {
            const std::string line = p.readLine().toStdString();
            std::sscanf(line.c_str(), "dravalon-panel-sim: probe 127.0.0.1:%d", &probe);
            std::sscanf(line.c_str(), "dravalon-panel-sim: udp 127.0.0.1:%d", &udp);
        }
    }
    ASSERT_GT(probe, 0);
    ASSERT_GT(udp, 0);
    // Standard output keeps the link's address as its first line.
    p.setReadChannel(QProcess::StandardOutput);
    while (!p.canReadLine())
        ASSERT_TRUE(p.waitForReadyRead(5000));
    const int linkPort = tcpPortOf(p.readLine().trimmed().toStdString());
    ASSERT_GT(linkPort, 0);
    toolFindsPanel(static_cast<quint16>(udp), static_cast<quint16>(probe), linkPort);
    p.terminate();
    expectCleanExit(p);
}

TEST(PanelDiscovery, OtherGreetingsGetNoAnswer)
{
    const quint16 probe = freeTcpPort(), udp = freeUdpPort();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp-raw", "0", "--no-live", "--probe", QString::number(probe), "--udp",
                           QString::number(udp)}));
    for (const QByteArray& greeting : {QByteArray("Hello\n"), QByteArray("Dravalo"), QByteArray("Dravalon\nX")}) {
        SCOPED_TRACE(greeting.toStdString());
        QUdpSocket s;
        ASSERT_TRUE(s.bind(QHostAddress(QHostAddress::LocalHost), 0));
        ASSERT_EQ(s.writeDatagram(greeting, QHostAddress(QHostAddress::LocalHost), udp), greeting.size());
        EXPECT_FALSE(s.waitForReadyRead(300));
    }
    for (const QByteArray& line : {QByteArray("Hello\r\n"), QByteArray(100, 'D') + "\n"}) {
        SCOPED_TRACE(line.left(10).toStdString());
        QTcpSocket s;
        s.connectToHost(QHostAddress(QHostAddress::LocalHost), probe);
        ASSERT_TRUE(s.waitForConnected(5000));
        s.write(line);
        // Closed without a word.
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(3000)) {
        }
        EXPECT_TRUE(s.readAll().isEmpty());
        EXPECT_NE(s.state(), QAbstractSocket::ConnectedState);
    }
    // Still answering the real thing afterwards.
    EXPECT_TRUE(probePanel(QHostAddress(QHostAddress::LocalHost), probe, 1000, 1000));
    EXPECT_TRUE(udpDiscover(loopbackDiscovery(udp, probe)));
}
