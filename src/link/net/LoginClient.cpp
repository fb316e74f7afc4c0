/*
 * Runs the client side of the login exchange over a blocking QTcpSocket and turns its outcomes
 * into LoginResult values and user-facing texts. loginOnce connects, sends an optional relay
 * prefix and the padded 16-byte board ID, reads an 8-byte challenge, sends the 16-byte answer from
 * loginAnswer, then reads one answer line. waitForBytes and readLine look at the stop flag at
 * least every stopCheckMs, while writeAll waits only on writeTimeoutMs. Every connect or exchange
 * failure aborts the socket, so a retry starts closed. registerBoardId reuses loginOnce and then
 * sends one command on the same socket.
 */
#include "link/net/LoginClient.h"

#include "core/text/SafeFormat.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

namespace dm {

namespace {

// Waits until `n` bytes are there; false on time-out, a closed peer or a stop.
// Partial: some bytes came, but not what was waited for, and then nothing.
enum class Wait { Ok, Timeout, Partial, Closed, Stopped };

// Polls in slices of at most stopCheckMs and only counts bytes, never consuming them. Example: n =
// 8, 3000 ms, 5 bytes arrive and then nothing: after 3 s it returns Partial; with no bytes at all
// it returns Timeout.
Wait waitForBytes(QTcpSocket& s, qint64 n, int timeoutMs, const LoginOptions& o)
{
    QElapsedTimer t;
    t.start();
    while (s.bytesAvailable() < n) {
        if (o.stop && *o.stop)
            return Wait::Stopped;
        if (s.state() != QAbstractSocket::ConnectedState)
            return Wait::Closed;
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0)
            return s.bytesAvailable() > 0 ? Wait::Partial : Wait::Timeout;
        s.waitForReadyRead(std::min(left, o.stopCheckMs));
    }
    return Wait::Ok;
}

// Stops waiting early, and takes what is buffered as the line, when the peer has closed with bytes
// left, when more than 256 bytes are buffered, or when a byte outside printable ASCII other than
// CR arrives. Example: the peer sends "OK" and closes; the loop breaks, read(256) yields "OK", and
// the result is Ok.
Wait readLine(QTcpSocket& s, QByteArray& line, int timeoutMs, const LoginOptions& o)
{
    QElapsedTimer t;
    t.start();
    while (!s.canReadLine()) {
        if (o.stop && *o.stop)
            return Wait::Stopped;
        // A peer that closes after its word still gave the word.
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            return Wait::Closed;
        if (s.state() != QAbstractSocket::ConnectedState)
            break;
        if (s.bytesAvailable() > 256) // no answer word is that long
            break;
        // A byte no answer word holds: waiting for the line's end is pointless.
        const QByteArray seen = s.peek(s.bytesAvailable());
        if (std::any_of(seen.begin(), seen.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return u != '\r' && (u < 0x20 || u > 0x7e);
            }))
            break;
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0) {
            // Bytes that never became a line are not an answer, but they
            // are not silence either.
            if (s.bytesAvailable() == 0)
                return Wait::Timeout;
            line = s.read(256);
            return Wait::Partial;
        }
        s.waitForReadyRead(std::min(left, o.stopCheckMs));
    }
    // After a break there may be no newline, so up to 256 raw bytes are taken instead.
    line = s.canReadLine() ? s.readLine(512) : s.read(256);
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
        line.chop(1);
    return Wait::Ok;
}

// A short write fails at once. Otherwise it blocks until every byte has left Qt's buffer, and it
// never looks at the stop flag.
bool writeAll(QTcpSocket& s, const QByteArray& bytes, const LoginOptions& o)
{
    if (s.write(bytes) != bytes.size())
        return false;
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(o.writeTimeoutMs))
            return false;
    return true;
}

// Stopped, and anything not listed, becomes OtherProblem. A close during the exchange counts as a
// refused connection.
LoginResult mapWait(Wait w)
{
    switch (w) {
    case Wait::Timeout: return LoginResult::ReadTimeout;
    case Wait::Partial: return LoginResult::NotLoginAnswer;
    case Wait::Closed: return LoginResult::ConnectionRefused;
    default: return LoginResult::OtherProblem;
    }
}

} // namespace

// Read after a failed waitForConnected. An UnknownSocketError is reported as a connection
// time-out.
LoginResult connectFailureOf(const QTcpSocket& s)
{
    switch (s.error()) {
    case QAbstractSocket::ConnectionRefusedError: return LoginResult::NothingListening;
    case QAbstractSocket::RemoteHostClosedError: return LoginResult::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError: return LoginResult::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::UnknownSocketError: return LoginResult::ConnectionTimeout;
    default: return LoginResult::NetworkError;
    }
}

LoginResult loginOnce(QTcpSocket& s, const LoginOptions& o, uint64_t* challengeOut, QString* errorDetail)
{
    // A connected socket is returned as it is. Otherwise abort() clears leftover state before
    // connecting.
    if (s.state() == QAbstractSocket::ConnectedState)
        return LoginResult::AlreadyConnected;
    s.abort();
    s.connectToHost(o.host, o.port);
    if (!s.waitForConnected(o.connectTimeoutMs)) {
        const LoginResult r = connectFailureOf(s);
        if (errorDetail)
            *errorDetail = s.errorString();
        s.abort();
        return r;
    }
    // A failed attempt leaves nothing connected: the next one starts afresh
    // rather than finding the socket of this one still open.
    const auto failed = [&s](LoginResult r) {
        s.abort();
        return r;
    };
    // Drops earlier bytes so the 8 bytes read next are the challenge.
    s.readAll(); // whatever was there before the exchange

    QByteArray hello;
    if (o.relay)
        hello += QByteArray(login::ClientKind.data(), static_cast<qsizetype>(login::ClientKind.size()))
               + QByteArray(login::ExchangeVersion.data(), static_cast<qsizetype>(login::ExchangeVersion.size()));
    // Pads with NUL bytes to 16 or truncates: a 10-byte ID gets 6 NULs, and a 20-byte ID keeps its
    // first 16.
    hello += o.boardId.leftJustified(16, '\0', true);
    if (!writeAll(s, hello, o))
        return failed(LoginResult::ConnectionRefused);

    if (const Wait w = waitForBytes(s, 8, o.readTimeoutMs, o); w != Wait::Ok)
        return failed(mapWait(w));
    const QByteArray c = s.read(8);
    uint64_t challenge = 0;
    // Little-endian: byte 0 is least significant, so the bytes 01 02 00 00 00 00 00 00 give
    // 0x0201.
    for (int i = 0; i < 8; ++i)
        challenge |= static_cast<uint64_t>(static_cast<uint8_t>(c[i])) << (8 * i);
    if (challengeOut)
        *challengeOut = challenge;

    const QByteArray id = o.boardId.leftJustified(16, '\0', true);
    const auto answer = loginAnswer(std::string_view(id.constData(), 16), challenge, o.answerIv);
    if (!writeAll(s, QByteArray(reinterpret_cast<const char*>(answer.data()), 16), o))
        return failed(LoginResult::ConnectionRefused);

    QByteArray line;
    if (const Wait w = readLine(s, line, o.readTimeoutMs, o); w != Wait::Ok)
        return failed(mapWait(w));
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    // Checked before loginResultOf so that text from some other service is reported as
    // NotLoginAnswer rather than interpreted.
    if (!looksLikeLoginAnswer(text))
        return failed(LoginResult::NotLoginAnswer);
    const LoginResult r = loginResultOf(text);
    // Any answer other than Ok closes the socket here as well.
    if (r != LoginResult::Ok)
        s.abort();
    return r;
}

QString hostPortText(const QString& host, quint16 port)
{
    // Any colon marks an IPv6 literal: host "a:b" with port 80 gives "[a:b]:80".
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

QString loginProblemText(LoginResult r, const LoginOptions& o, const QString& errorDetail, Lang lang)
{
    const std::string where = hostPortText(o.host, o.port).toStdString();
    // Rounds up to whole seconds with a floor of 1: 1500 ms gives 2, 1000 ms gives 1 and 0 ms
    // gives 1.
    const auto seconds = [](int ms) { return std::max(1, (ms + 999) / 1000); };
    std::string t;
    switch (r) {
    case LoginResult::NothingListening: t = formatKey("DM_LINK_NOTHING_LISTENING", lang, {where}); break;
    case LoginResult::ConnectionTimeout:
        t = formatKey("DM_LINK_NO_CONNECTION", lang, {where, seconds(o.connectTimeoutMs)});
        break;
    case LoginResult::ReadTimeout: t = formatKey("DM_LINK_SILENT", lang, {where, seconds(o.readTimeoutMs)}); break;
    case LoginResult::NotLoginAnswer: t = formatKey("DM_LINK_NOT_A_PANEL", lang, {where}); break;
    case LoginResult::HostNotFound: t = formatKey("DM_LINK_HOST_NOT_FOUND", lang, {o.host.toStdString()}); break;
    case LoginResult::NetworkError:
        t = formatKey("DM_LINK_NETWORK_ERROR", lang, {where, errorDetail.toStdString()});
        break;
    default: break;
    }
    return QString::fromStdString(t);
}

QString registerBoardId(const LoginOptions& registry, const QByteArray& boardId)
{
    QTcpSocket s;
    // A copy, so the caller's options keep their own values; the registry login is always direct
    // and uses the fixed registry ID.
    LoginOptions o = registry;
    o.relay = false;
    o.boardId = QByteArray(login::RegistryId.data(), 16);
    if (loginOnce(s, o) != LoginResult::Ok)
        return QStringLiteral("ERROR");
    if (!writeAll(s, QByteArrayLiteral("ADD_DEVICE\n") + boardId + QByteArrayLiteral("\n") + QByteArray(1, '\x07'), o))
        return QStringLiteral("ERROR");
    // The pause ignores the stop flag; readLine then still waits up to readTimeoutMs.
    QThread::msleep(static_cast<unsigned long>(o.registerPauseMs));
    QByteArray line;
    if (readLine(s, line, o.readTimeoutMs, o) != Wait::Ok)
        return QStringLiteral("ERROR");
    s.disconnectFromHost();
    // Every failing step returns the literal "ERROR". Success returns the reply line, read as
    // Latin-1, after a graceful disconnect.
    return QString::fromLatin1(line);
}

} // namespace dm
