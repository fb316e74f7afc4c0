/*
 * Serves the virtual panel over three kinds of link: a pseudo-terminal, a loopback TCP port with
 * an optional direct login, and a pair of loopback ports where a relay and a device registry are
 * polled in turn. Each server handles one connection at a time: it runs a login handshake with
 * blocking reads bounded by time-outs, then wraps the socket in a channel and hands it to
 * VirtualPanel::serve until the session ends. Each login reads the peer's identifiers, sends an
 * 8-byte random challenge, reads a 16-byte answer checked against loginAnswer, and replies with
 * one word on a line. The loops check stopRequested between short waits, so a stop ends them
 * within a fraction of a second.
 */
#include "PanelServers.h"

#include "core/base/ByteOrder.h"
#include "link/net/TcpChannel.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace dm {

namespace {
// A session that broke (line cut, write failed) is followed by a pause, as a
// real line takes a moment to come back.
constexpr auto kRecoverPause = std::chrono::seconds(1);

// Sleeps in 50 ms steps, so a stop request cuts the pause short within about one step; a 1 s pause
// is at most about 20 sleeps.
void pauseUnlessStopped(const VirtualPanel& panel, std::chrono::milliseconds total)
{
    const auto until = std::chrono::steady_clock::now() + total;
    while (!panel.stopRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Blocking reads of the login exchange, each step within its own time-out.
bool readExact(QTcpSocket& socket, char* out, qint64 n, int timeoutMs)
{
    // The deadline covers the whole read, not each chunk: if 10 of 16 bytes arrive after 700 ms of
    // a 1000 ms time-out, the other 6 must arrive within the remaining 300 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    qint64 got = 0;
    while (got < n) {
        // Waits only when nothing is buffered; bytes already received are taken without blocking.
        if (socket.bytesAvailable() == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !socket.waitForReadyRead(static_cast<int>(left.count())))
                return false;
        }
        // A read may return fewer bytes than asked, so the loop keeps going until all n bytes are
        // in.
        const qint64 r = socket.read(out + got, n - got);
        if (r < 0)
            return false;
        got += r;
    }
    return true;
}

bool readText(QTcpSocket& socket, std::size_t n, std::string& out, int timeoutMs)
{
    // Sized to n first so the read fills the string's own storage; on failure it holds whatever
    // arrived, followed by NULs.
    out.assign(n, '\0');
    return readExact(socket, out.data(), static_cast<qint64>(n), timeoutMs);
}

// One text line (LF or CR LF), at most `max` characters before the LF.
bool readLine(QTcpSocket& socket, std::string& out, std::size_t max, int timeoutMs)
{
    // Reads one byte at a time so that nothing after the LF is taken from the socket; the
    // registry's single byte after two lines relies on this.
    out.clear();
    for (;;) {
        char c;
        if (!readExact(socket, &c, 1, timeoutMs))
            return false;
        if (c == '\n')
            break;
        // The CR counts toward `max` because it is stripped only after the LF: with max 64,
        // sixty-four characters followed by CR LF fail.
        if (out.size() >= max)
            return false;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    return true;
}

void sendLine(QTcpSocket& socket, const std::string& word)
{
    const std::string line = word + "\n";
    socket.write(line.data(), static_cast<qint64>(line.size()));
    // Waits up to 1 s for the line to go out; the result is not checked.
    socket.waitForBytesWritten(1000);
}

// Answers a word that ends the connection, and closes it once it is out.
void refuse(QTcpSocket& socket, const std::string& word)
{
    sendLine(socket, word);
    // disconnectFromHost lets pending data, such as the word just sent, go out before the close;
    // the wait is skipped when the socket has already closed.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

uint64_t drawChallenge()
{
    // Two draws from one shared device, the first shifted into the high 32 bits.
    static std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) | rd();
}

// Challenge out, answer in. The answer when it arrived in time.
std::optional<bool> challengeAndCheck(QTcpSocket& socket, const std::string& expectedId, const VmpcIv& answerIv,
                                      int timeoutMs)
{
    const uint64_t challenge = drawChallenge();
    uint8_t wire[8];
    // The low half goes at offset 0 and the high half at offset 4, each written by putU32.
    putU32(wire, 0, static_cast<uint32_t>(challenge));
    putU32(wire, 4, static_cast<uint32_t>(challenge >> 32));
    socket.write(reinterpret_cast<const char*>(wire), sizeof wire);
    socket.waitForBytesWritten(1000);
    std::array<char, 16> answer{};
    // nullopt only when the answer did not arrive in time; a wrong answer yields false, so callers
    // can tell silence from a bad key.
    if (!readExact(socket, answer.data(), answer.size(), timeoutMs))
        return std::nullopt;
    const auto expected = loginAnswer(expectedId, challenge, answerIv);
    return std::memcmp(answer.data(), expected.data(), expected.size()) == 0;
}

std::string ownBoardId(const VirtualPanel& panel)
{
    const BoardId id = panel.identity().boardId;
    return std::string(id.begin(), id.end());
}

bool validBoardId(const std::string& id)
{
    // Exactly kBoardIdSize letters or digits; the cast to unsigned char keeps isalnum defined for
    // bytes above 127.
    if (id.size() != kBoardIdSize)
        return false;
    for (unsigned char c : id)
        if (!std::isalnum(c))
            return false;
    return true;
}

// The panel's side of a direct login. True: "OK" sent, the link follows.
bool panelLogin(VirtualPanel& panel, QTcpSocket& socket, const TcpServeOptions& o)
{
    std::string id;
    if (!readText(socket, kBoardIdSize, id, o.readTimeoutMs)) {
        panel.note("login: no board ID in time");
        return false;
    }
    const std::string own = ownBoardId(panel);
    // The challenge goes out even when the ID is wrong, and the ID is judged only after the answer
    // is in; a wrong ID takes precedence over a wrong answer. A time-out returns with no word
    // sent.
    const auto good = challengeAndCheck(socket, own, o.answerIv, o.readTimeoutMs);
    if (!good) {
        panel.note("login: no answer in time");
        return false;
    }
    if (id != own) {
        panel.note("login refused: another board ID");
        refuse(socket, "BAD_DEVICE_ID");
        return false;
    }
    if (!*good) {
        panel.note("login refused: wrong answer");
        refuse(socket, "BAD_TCP_KEY");
        return false;
    }
    sendLine(socket, "OK");
    panel.note("login accepted");
    return true;
}

// The relay's side of a tool login. True: "OK" sent, the session follows.
bool relayLogin(VirtualPanel& panel, QTcpSocket& socket, const RelayOptions& o)
{
    std::string kind, version, id;
    // The three fixed-length fields arrive back to back with no separators; their lengths come
    // from the expected constants, so a field of another length shifts the rest.
    if (!readText(socket, login::ClientKind.size(), kind, o.readTimeoutMs)
        || !readText(socket, login::ExchangeVersion.size(), version, o.readTimeoutMs)
        || !readText(socket, kBoardIdSize, id, o.readTimeoutMs)) {
        panel.note("relay: login incomplete");
        return false;
    }
    const std::string own = ownBoardId(panel);
    const auto good = challengeAndCheck(socket, own, o.answerIv, o.readTimeoutMs);
    if (!good) {
        panel.note("relay: no answer in time");
        return false;
    }
    std::string word = "OK";
    // Checks in order: client kind and version, then board ID, then the answer; only the first
    // failure is reported.
    if (kind != login::ClientKind || version != login::ExchangeVersion)
        word = "BAD_DEVICE_TYPE";
    else if (id != own)
        word = "DEVICE_NOT_FOUND";
    else if (!*good)
        word = "BAD_TCP_KEY";
    // A forced answer replaces any result, so a forced "OK" accepts even a failed login, and any
    // other word refuses a good one.
    if (!o.forcedAnswer.empty())
        word = o.forcedAnswer;
    if (word != "OK") {
        panel.note("relay: login answered " + word);
        refuse(socket, word);
        return false;
    }
    sendLine(socket, "OK");
    panel.note("relay: tool paired with the panel");
    return true;
}

// One registration: login as the device database's client, then
// "ADD_DEVICE", the board ID, byte 7; one reply line.
void registryRequest(VirtualPanel& panel, QTcpSocket& socket, const RelayOptions& o, std::set<std::string>& known)
{
    std::string id;
    if (!readText(socket, kBoardIdSize, id, o.readTimeoutMs))
        return;
    // The registry's client must identify as login::RegistryId and answer the challenge for that
    // ID, not for the panel's board ID.
    const auto good = challengeAndCheck(socket, std::string(login::RegistryId), o.answerIv, o.readTimeoutMs);
    if (!good)
        return;
    if (id != login::RegistryId)
        return refuse(socket, "BAD_DEVICE_ID");
    if (!*good)
        return refuse(socket, "BAD_TCP_KEY");
    sendLine(socket, "OK");

    std::string command, board;
    char bell = 0;
    // After "OK" it expects the line "ADD_DEVICE", a line holding the board ID, then a single byte
    // of value 7; anything else, or a time-out, is answered "ERROR".
    if (!readLine(socket, command, 64, o.readTimeoutMs) || !readLine(socket, board, 64, o.readTimeoutMs)
        || !readExact(socket, &bell, 1, o.readTimeoutMs) || command != "ADD_DEVICE" || bell != 7)
        return refuse(socket, "ERROR");
    // insert(...).second is false for an ID already known, so only the first registration of an ID
    // answers "OK"; later ones, the panel's own ID, and malformed IDs answer "ALREADY_REGISTERED".
    // The connection is closed after every reply, "OK" included.
    if (validBoardId(board) && known.insert(board).second) {
        panel.note("registry: added " + board);
        return refuse(socket, "OK");
    }
    panel.note("registry: refused a board ID");
    refuse(socket, "ALREADY_REGISTERED");
}

bool listenLoopback(QTcpServer& server, uint16_t port, std::string& error)
{
    // Loopback only: the virtual panel is never reachable from the network.
    if (!server.listen(QHostAddress(QHostAddress::LocalHost), port)) {
        error = server.errorString().toStdString();
        return false;
    }
    // At most one accepted connection waits in the queue while a session is being served.
    server.setMaxPendingConnections(1);
    return true;
}

std::unique_ptr<QTcpSocket> accepted(QTcpServer& server)
{
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    if (socket)
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}
} // namespace

int servePty(VirtualPanel& panel, PtyPort& pty, bool once)
{
    PtyChannel channel(pty, once);
    for (;;) {
        // Any end other than Stopped or PeerGone starts a new session right away on the same
        // channel, with no pause and no purge.
        const SessionEnd end = panel.serve(channel, LinkKind::Serial);
        if (end == SessionEnd::Stopped)
            return 0;
        if (end == SessionEnd::PeerGone) {
            if (once)
                return 0;
            // The tool let go of the port: the next one may come at once, to
            // a panel that has dropped whatever it was in the middle of.
            if (!channel.clientClosed())
                pauseUnlessStopped(panel, kRecoverPause);
            // Drops leftover input so the next session does not start in the middle of an old
            // frame.
            channel.purgeInput();
        }
    }
}

int serveTcp(VirtualPanel& panel, uint16_t port, bool once, const std::function<void(uint16_t)>& listening,
             std::string& error)
{
    TcpServeOptions raw;
    // A raw listener: no login, the other options left at their defaults.
    raw.login = false;
    return serveTcp(panel, port, once, raw, listening, error);
}

int serveTcp(VirtualPanel& panel, uint16_t port, bool once, const TcpServeOptions& options,
             const std::function<void(uint16_t)>& listening, std::string& error)
{
    QTcpServer server;
    if (!listenLoopback(server, port, error))
        return 1;
    // Port 0 makes the system pick a free port, which is why the bound port is reported back.
    listening(server.serverPort());

    while (!panel.stopRequested()) {
        bool timedOut = false;
        // 200 ms slices keep stopRequested checked often; any failure other than a time-out ends
        // the server with an error.
        if (!server.waitForNewConnection(200, &timedOut)) {
            if (!timedOut) {
                error = server.errorString().toStdString();
                return 1;
            }
            continue;
        }
        auto socket = accepted(server);
        if (!socket)
            continue;
        // A refused login is no session: `once` waits for one that is.
        if (options.login && !panelLogin(panel, *socket, options)) {
            socket->abort();
            continue;
        }
        TcpChannel channel(*socket);
        const SessionEnd end = panel.serve(channel, LinkKind::Network);
        // A restart or a cut line drops the connection; the tool reconnects.
        socket->abort();
        // With `once`, the first session that gets past the login ends the server.
        if (end == SessionEnd::Stopped || once)
            break;
    }
    return 0;
}

int serveRelay(VirtualPanel& panel, uint16_t relayPort, uint16_t registryPort, bool once, const RelayOptions& options,
               const std::function<void(uint16_t, uint16_t)>& listening, std::string& error)
{
    QTcpServer relay, registry;
    if (!listenLoopback(relay, relayPort, error) || !listenLoopback(registry, registryPort, error))
        return 1;
    listening(relay.serverPort(), registry.serverPort());

    // The device database knows the hosted panel from the start.
    std::set<std::string> known{ownBoardId(panel)};
    const LinkKind kind = options.gprs ? LinkKind::RelayGprs : LinkKind::Relay;
    // Both ports in turn; each wait blocks for a short slice.
    auto waitOn = [&](QTcpServer& server) {
        bool timedOut = false;
        if (server.waitForNewConnection(100, &timedOut))
            return true;
        if (!timedOut)
            error = server.errorString().toStdString();
        return false;
    };
    while (!panel.stopRequested()) {
        // The registry is polled first on each pass; a registry request runs to its end before the
        // relay is polled, and no registry request is served while a relay session runs.
        if (waitOn(registry)) {
            if (auto socket = accepted(registry)) {
                registryRequest(panel, *socket, options, known);
                socket->abort();
            }
        }
        if (!error.empty())
            return 1;
        if (!waitOn(relay)) {
            if (!error.empty())
                return 1;
            continue;
        }
        auto socket = accepted(relay);
        if (!socket)
            continue;
        // As with the direct port, a refused login does not count as the one session for `once`.
        if (!relayLogin(panel, *socket, options)) {
            socket->abort();
            continue;
        }
        TcpChannel channel(*socket);
        const SessionEnd end = panel.serve(channel, kind);
        socket->abort();
        if (end == SessionEnd::Stopped || once)
            break;
    }
    return 0;
}

} // namespace dm
