// The transfer layer over TCP on the loopback interface: our client end and
// a peer end, each on its own thread with its own socket.
#include "core/protocol/Xmodem.h"
#include "link/net/TcpChannel.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QThread>

#include "core/Fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace dm;
using dm::test::randomBytes;

namespace {


VmpcKey testKey()
{
    VmpcKey k{};
    const char text[] = "a1b2c3d4e5f60718";
    std::copy(text, text + 16, k.begin());
    return k;
}

// Runs `peer` on a QThread with a socket accepted from our connection, and
// `ours` on this thread with the connecting socket.
void overLoopback(const std::function<void(Xmodem&)>& ours, const std::function<void(Xmodem&, QTcpSocket&)>& peer,
                  bool relay)
{
    // Port 0 lets the system pick a free loopback port; the chosen number is read back on the next
    // line and passed to the peer thread.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();

    // The peer lambda captures this function's locals by reference; they stay alive because the
    // function waits for the thread before returning.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        // If the peer cannot connect within 5 s it returns without running `peer`, and our side's
        // wait for a new connection then fails.
        if (!socket.waitForConnected(5000))
            return;
        TcpChannel channel(socket);
        Xmodem xm(channel);
        // With a sleep callback that does nothing, the transfer's pauses return at once.
        xm.setSleep([](int) {});
        (relay ? xm.relaySession : xm.directLink) = true;
        // Both ends load the same key, so what one side scrambles the other can unscramble.
        xm.setLinkKey(testKey());
        peer(xm, socket);
    }));
    thread->start();

    ASSERT_TRUE(server.waitForNewConnection(5000));
    // The socket is a child of the server, but the unique_ptr deletes it first because it is
    // declared later.
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    TcpChannel channel(*socket);
    Xmodem xm(channel);
    xm.setSleep([](int) {});
    (relay ? xm.relaySession : xm.directLink) = true;
    xm.setLinkKey(testKey());
    ours(xm);
    // The peer's socket, channel and Xmodem live on its thread; waiting here ends them before ours
    // are destroyed.
    thread->wait();
}

} // namespace

TEST(TcpChannel, ScrambledTransfersBothProtocols)
{
    for (bool relay : {false, true}) {
        SCOPED_TRACE(relay ? "relay session: fast transfer" : "direct link: XMODEM");
        // Each mode gets its own seed (2 for XMODEM, 1 for the relay session), so the two runs
        // carry different bytes.
        const auto payload = randomBytes(40440, relay ? 1 : 2);
        std::vector<uint8_t> received(40440);
        int got = 0;
        overLoopback([&](Xmodem& xm) { EXPECT_EQ(xm.linkSend(payload) > 0, true); },
                     [&](Xmodem& xm, QTcpSocket&) { got = xm.linkReceive(received); }, relay);
        EXPECT_EQ(got, 40440);
        EXPECT_EQ(received, payload);

        // And the other way round.
        std::vector<uint8_t> back(40440);
        // The roles are swapped: this thread receives and the peer thread sends.
        overLoopback([&](Xmodem& xm) { got = xm.linkReceive(back); },
                     [&](Xmodem& xm, QTcpSocket&) { xm.linkSend(payload); }, relay);
        EXPECT_EQ(got, 40440);
        EXPECT_EQ(back, payload);
    }
}

TEST(TcpChannel, CutConnectionEndsTheTransfer)
{
    // The peer asks for the transfer, then hangs up: our writes fail, which
    // aborts the exchange instead of running through every retry.
    int result = 0;
    bool aborted = false;
    overLoopback(
        [&](Xmodem& xm) {
            // The peer's single 'C' is the receiver's request that starts an XMODEM send; after
            // that, every write meets a closed connection.
            result = xm.xmodemSend(randomBytes(5000, 3));
            aborted = xm.linkAbort;
        },
        [&](Xmodem&, QTcpSocket& s) {
            const char c = 'C';
            s.write(&c, 1);
            s.waitForBytesWritten(1000);
            // `disconnectFromHost` may finish at once when nothing is left to write, so the wait
            // only happens if the socket is still closing.
            s.disconnectFromHost();
            if (s.state() != QAbstractSocket::UnconnectedState)
                s.waitForDisconnected(1000);
        },
        false);
    EXPECT_LT(result, 0);
    EXPECT_TRUE(aborted);
}

TEST(TcpChannel, ConnectionReadTimeoutReplacesTheTransferTimeout)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(2000));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    TcpChannel ch(client);
    QElapsedTimer t;
    t.start();
    // With no connection timeout set, the 50 ms given to the call applies, well under the 1000 ms
    // bound.
    EXPECT_EQ(ch.readByte(50), -1);
    EXPECT_LT(t.elapsed(), 1000);
    // Once set, the 300 ms connection timeout is used instead of the 50 ms passed in; checking for
    // 290 ms leaves room for timer slack.
    ch.setReadTimeout(300);
    t.start();
    EXPECT_EQ(ch.readByte(50), -1);
    EXPECT_GE(t.elapsed(), 290);

    peer->write("\x11", 1);
    peer->waitForBytesWritten(1000);
    EXPECT_EQ(ch.readByte(1000), 0x11);
    peer->close();
    // A closed peer is reported as `Broken`, not as the -1 of a plain time-out.
    EXPECT_EQ(ch.readByte(1000), ByteChannel::Broken);
}
