/*
 * Implements ByteChannel over an already-connected QTcpSocket with blocking waits, looking at an
 * optional abort flag every 25 ms while reading.
 */
#include "link/net/TcpChannel.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>

namespace dm {

namespace {
constexpr int kAbortSliceMs = 25;
constexpr int kWriteTimeoutMs = 5000;
} // namespace

TcpChannel::TcpChannel(QTcpSocket& socket, const std::atomic<bool>* linkAbort)
    : socket_(socket)
    , abort_(linkAbort)
{
}

int TcpChannel::readByte(int timeoutMs)
{
    // A read time-out set with setReadTimeout wins over the caller's. Example: with 10000 set and
    // 500 asked, it waits up to 10 s.
    const int limit = readTimeoutMs_ > 0 ? readTimeoutMs_ : timeoutMs;
    QElapsedTimer timer;
    timer.start();
    // Buffered bytes are still returned after the peer has closed. Broken comes only once the
    // buffer is empty and the socket is disconnected; -1 means abort or time-out.
    while (socket_.bytesAvailable() == 0) {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            return Broken;
        if (abort_ && *abort_)
            return -1;
        const int left = limit - static_cast<int>(timer.elapsed());
        if (left <= 0)
            return -1;
        socket_.waitForReadyRead(std::min(left, kAbortSliceMs));
    }
    char c = 0;
    if (socket_.read(&c, 1) != 1)
        return Broken;
    return static_cast<uint8_t>(c);
}

bool TcpChannel::writeBytes(std::span<const uint8_t> bytes)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 w = socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (w != static_cast<qint64>(bytes.size()))
        return false;
    // The peer answers what we send: push it out now rather than when an
    // event loop would get round to it.
    socket_.flush();
    while (socket_.bytesToWrite() > 0) {
        if (!socket_.waitForBytesWritten(kWriteTimeoutMs))
            return false;
    }
    return true;
}

void TcpChannel::purgeInput()
{
    // Take in what has arrived so far and drop it.
    socket_.waitForReadyRead(0);
    socket_.readAll();
}

void TcpChannel::flushOutput()
{
    socket_.flush();
    // Gives up without reporting anything when the connection drops or a single wait exceeds 5 s.
    while (socket_.bytesToWrite() > 0 && socket_.state() == QAbstractSocket::ConnectedState) {
        if (!socket_.waitForBytesWritten(kWriteTimeoutMs))
            break;
    }
}

} // namespace dm
