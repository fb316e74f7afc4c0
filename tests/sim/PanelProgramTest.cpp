// The dravalon-panel-sim program as the tool meets it: on a pseudo-terminal
// opened like the panel's USB port, and on a loopback TCP port.
#include "core/Ixocommtask.h"
#include "core/StatusRecord.h"
#include "core/Xmodem.h"
#include "link/SerialChannel.h"
#include "link/TcpChannel.h"
#include "link/comm.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace dm;

namespace {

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
        if (xm.LinkReceive(b) == 4)
            return resultWord(b);
        if (std::chrono::steady_clock::now() > deadline)
            return rw::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

IdentifyInfo identify(Xmodem& xm)
{
    const auto msg = messageBytes(makeRequest(rq::Identify));
    if (xm.LinkSend(msg) < 1)
        return {};
    std::vector<uint8_t> reply(kIdentifyReplyCapacity);
    const int n = xm.LinkReceive(reply);
    if (n < 1)
        return {};
    return parseIdentify(std::span(reply).first(static_cast<std::size_t>(n)));
}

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
            TCommPort port;
            port.setPortName(QString::fromStdString(sim.firstLine()));
            ASSERT_NO_THROW(port.open());
            std::atomic<bool> abort{false};
            SerialChannel channel(port, &abort);
            Xmodem xm(channel);
            xm.PurgeInput();
            const IdentifyInfo info = identify(xm);
            EXPECT_TRUE(info.compatible());
            EXPECT_EQ(boardIdText(info.boardId), "PTY0TEST0PANEL01");

            ASSERT_GT(xm.LinkSend(messageBytes(makeReadEvents(true))), 0);
            EXPECT_EQ(resultWithin(xm, 10), 30);
            std::vector<uint8_t> block(kEventBlockSize);
            EXPECT_EQ(xm.LinkReceive(block), static_cast<int>(kEventBlockSize));
            port.close();
        }

        // With --once it ends when the port is closed; otherwise it stays
        // for the next connection until told to end.
        if (!once) {
            EXPECT_FALSE(sim.process().waitForFinished(300));
            sim.process().terminate();
        }
        ASSERT_TRUE(sim.process().waitForFinished(5000));
        EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sim.process().exitCode(), 0);
    }
}

TEST(PanelProgram, StaysInStepWithTheToolsPollingRhythm)
{
    // The communication task pauses 200 ms after every exchange. The panel's
    // idle requests for a block must not keep crossing the task's next block
    // on the serial line: a crossing makes the task send it twice and lose
    // step with the panel.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--no-live"}));
    TCommPort port;
    port.setPortName(QString::fromStdString(sim.firstLine()));
    ASSERT_NO_THROW(port.open());
    std::atomic<bool> abort{false};
    SerialChannel channel(port, &abort);
    Xmodem xm(channel);
    xm.PurgeInput();
    ASSERT_TRUE(identify(xm).compatible());
    int answered = 0;
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (xm.LinkSend(messageBytes(makeRequest(rq::Status))) < 1)
            continue;
        std::vector<uint8_t> record(kStatusCapacity);
        if (statusLengthAccepted(static_cast<std::size_t>(std::max(0, xm.LinkReceive(record)))))
            ++answered;
    }
    EXPECT_EQ(answered, 12);
}

TEST(PanelProgram, ServesOnLoopbackTcpScrambled)
{
    const char key[] = "k3y0f7h3p4n3l123";
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0", "--once", "--no-live", "--baud", "0", "--key", key, "--password", "s3cr3t"}));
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

        ASSERT_GT(xm.LinkSend(messageBytes(makeReadConfig("s3cr3t"))), 0);
        ASSERT_EQ(resultWithin(xm, 10), rw::Ok);
        std::vector<uint8_t> reply(kConfigDatabaseSize);
        const int n = xm.LinkReceive(reply);
        ASSERT_GT(n, 0);
        const auto image = parseConfigReply(std::span(reply).first(static_cast<std::size_t>(n)));
        ASSERT_TRUE(image);
        std::vector<uint8_t> comm(sectionDef(Sec::COMM).size);
        ASSERT_TRUE(image->GetSection("COMM", comm));
        EXPECT_EQ(0, std::memcmp(&comm[13], key, 16));
        socket.disconnectFromHost();
    }

    // With --once it ends when its client has gone.
    ASSERT_TRUE(sim.process().waitForFinished(5000));
    EXPECT_EQ(sim.process().exitCode(), 0);
}

TEST(PanelProgram, RejectsBadOptions)
{
    for (const QStringList& args : {QStringList{"--events", "1501"}, QStringList{"--key", "short"},
                                    QStringList{"--password", "toolong7"}, QStringList{"--bogus"}}) {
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
