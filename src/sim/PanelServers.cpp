#include "PanelServers.h"

#include "link/TcpChannel.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <memory>
#include <thread>

namespace dm {

namespace {
// A session that broke (line cut, write failed) is followed by a pause, as a
// real line takes a moment to come back.
constexpr auto kRecoverPause = std::chrono::seconds(1);

void pauseUnlessStopped(const VirtualPanel& panel, std::chrono::milliseconds total)
{
    const auto until = std::chrono::steady_clock::now() + total;
    while (!panel.stopRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
} // namespace

int servePty(VirtualPanel& panel, PtyPort& pty, bool once)
{
    PtyChannel channel(pty, once);
    for (;;) {
        const SessionEnd end = panel.serve(channel, LinkKind::Serial);
        if (end == SessionEnd::Stopped)
            return 0;
        if (end == SessionEnd::PeerGone) {
            if (once)
                return 0;
            pauseUnlessStopped(panel, kRecoverPause);
            channel.purgeInput();
        }
    }
}

int serveTcp(VirtualPanel& panel, uint16_t port, bool once, const std::function<void(uint16_t)>& listening,
             std::string& error)
{
    QTcpServer server;
    // Loopback only: the virtual panel is never reachable from the network.
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), port)) {
        error = server.errorString().toStdString();
        return 1;
    }
    server.setMaxPendingConnections(1);
    listening(server.serverPort());

    while (!panel.stopRequested()) {
        bool timedOut = false;
        if (!server.waitForNewConnection(200, &timedOut)) {
            if (!timedOut) {
                error = server.errorString().toStdString();
                return 1;
            }
            continue;
        }
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        if (!socket)
            continue;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        TcpChannel channel(*socket);
        const SessionEnd end = panel.serve(channel, LinkKind::Network);
        // A restart or a cut line drops the connection; the tool reconnects.
        socket->abort();
        if (end == SessionEnd::Stopped || once)
            break;
    }
    return 0;
}

} // namespace dm
