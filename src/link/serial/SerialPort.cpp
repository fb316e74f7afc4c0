/*
 * Wraps QSerialPort in a synchronous interface that throws each failure as SerialPortError,
 * carrying a kind and an OS error code that portOpenProblemText turns into words. On Unix, open()
 * first checks the device file. It then opens the port, takes an advisory flock on a duplicate
 * descriptor and applies 8N1 without flow control. open_ becomes true only after all of that, so
 * verifyOpen rejects a half-configured port. Reads wait on the port in short slices, so the link's
 * abort flag and the discovery's ready flag are seen while waiting.
 */
#include "link/serial/SerialPort.h"

#include "core/text/SafeFormat.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dm {

namespace {

// errno has to be read right after the failing call, before another call can overwrite it.
int lastOsError()
{
    return errno;
}

// Longest single sleep while waiting for a byte: the abort flag is seen at
// least this often, and an idle wait costs a handful of wake-ups a second.
constexpr int kAbortSliceMs = 25;

// Read time-outs of a read of n bytes: interval between bytes and a total.
constexpr int kReadIntervalMs = 250;
// Example: readBytes of 10 bytes may take 100 * 10 + 15 = 1015 ms in total, with each wait for
// more input capped at 250 ms.
constexpr int kReadTotalPerByteMs = 100;
constexpr int kReadTotalConstantMs = 15;
// Example: a 100-byte write allows 2 * 100 + 250 = 450 ms for each wait on the written bytes.
constexpr int kWriteTotalPerByteMs = 2;
constexpr int kWriteTotalConstantMs = 250;

} // namespace

QString devicePath(const QString& portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

QString portOpenProblemText(int osError, const QString& portName, Lang lang)
{
    const std::string dev = devicePath(portName).toStdString();
    switch (osError) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return QString::fromStdString(formatKey("DM_PORT_NOT_FOUND", lang, {dev}));
    case EACCES:
    case EPERM: return QString::fromStdString(formatKey("DM_PORT_NO_PERMISSION", lang, {dev}));
    case EBUSY:
    // open() already turns a refused flock's EWOULDBLOCK into EBUSY; either code reads as a busy
    // port.
    case EWOULDBLOCK: return QString::fromStdString(formatKey("DM_PORT_BUSY", lang, {dev}));
    case ENOTTY:
    case EISDIR: return QString::fromStdString(formatKey("DM_PORT_NOT_SERIAL", lang, {dev}));
    default: return QString::fromStdString(formatKey("DM_PORT_OPEN_FAILED", lang, {dev, std::string(std::strerror(osError))}));
    }
}

// For kind 8, OS error 2 and detail "x", the message is "serial port error 8 (OS error 2): x"; an
// empty detail adds nothing.
SerialPortError::SerialPortError(int kind, int osError, const QString& detail)
    : std::runtime_error(QStringLiteral("serial port error %1 (OS error %2)%3")
                             .arg(kind)
                             .arg(osError)
                             .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)
                             .toStdString())
    , kind_(kind)
    , osError_(osError)
{
}

SerialPort::SerialPort()
    : port_(std::make_unique<QSerialPort>())
#ifdef Q_OS_WIN
    , name_(QStringLiteral("COM2"))
#else
    , name_(QStringLiteral("ttyACM0"))
#endif
{
}

SerialPort::~SerialPort()
{
    try {
        close();
    } catch (const SerialPortError&) {
        // Nothing sensible to do while being destroyed.
    }
}

void SerialPort::fail(int kind) const
{
    // Takes errno at the moment of throwing, with the QSerialPort error text as detail.
    throw SerialPortError(kind, lastOsError(), port_->errorString());
}

void SerialPort::verifyOpen() const
{
    if (!open_)
        throw SerialPortError(SerialPortError::NotOpen, 0);
}

void SerialPort::setPortName(const QString& name)
{
    if (open_)
        throw SerialPortError(SerialPortError::NameWhileOpen, 0);
    name_ = name;
}

void SerialPort::setBaudRate(int rate)
{
    const int previous = baud_;
    baud_ = rate;
    // While closed, the rate is only stored and later applied by open(). While open, a refused
    // rate restores the previous value before throwing.
    if (open_ && !port_->setBaudRate(rate)) {
        baud_ = previous;
        fail(SerialPortError::SetBaudRate);
    }
}

void SerialPort::open()
{
    if (open_)
        return;
#ifdef Q_OS_UNIX
    // The serial port class folds several causes into one error; the file
    // itself tells them apart, so the user learns what to do about it.
    const QByteArray path = QFile::encodeName(devicePath(name_));
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        throw SerialPortError(SerialPortError::OpenFailed, errno);
    if (!S_ISCHR(st.st_mode))
        throw SerialPortError(SerialPortError::OpenFailed, S_ISDIR(st.st_mode) ? EISDIR : ENOTTY);
    if (::access(path.constData(), R_OK | W_OK) != 0)
        throw SerialPortError(SerialPortError::OpenFailed, errno);
#endif
    port_->setPortName(name_);
    if (!port_->open(QIODevice::ReadWrite)) {
        // errno serves as the fallback for Qt errors that are not mapped below.
        int err = lastOsError();
        switch (port_->error()) {
        case QSerialPort::DeviceNotFoundError: err = ENOENT; break;
        // Readable and writable, yet refused: another program holds it
        // (exclusive open or its lock file).
        case QSerialPort::PermissionError: err = EBUSY; break;
        case QSerialPort::UnsupportedOperationError: err = ENOTTY; break;
        default: break;
        }
        throw SerialPortError(SerialPortError::OpenFailed, err, port_->errorString());
    }

#ifdef Q_OS_UNIX
    // QSerialPort sets TIOCEXCL; an advisory lock also keeps out tools that
    // honour it (and a second copy of this program running as root).
    lockFd_ = ::dup(static_cast<int>(port_->handle()));
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking. The duplicate
    // descriptor and the port are both closed again before throwing.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = lastOsError();
        if (lockFd_ >= 0)
            ::close(lockFd_);
        lockFd_ = -1;
        port_->close();
        throw SerialPortError(SerialPortError::OpenFailed, err == EWOULDBLOCK ? EBUSY : err, QStringLiteral("port in use"));
    }
#endif

    const bool ok = port_->setBaudRate(baud_) && port_->setDataBits(QSerialPort::Data8)
                 && port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::OneStop)
                 && port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const int err = lastOsError();
        // close() acts here although open_ is false, because it also runs when the underlying port
        // is open; it releases the lock too.
        close();
        throw SerialPortError(SerialPortError::SetSettingsFailed, err, port_->errorString());
    }
    open_ = true;
}

void SerialPort::close()
{
    if (!open_ && !port_->isOpen())
        return;
    open_ = false;
#ifdef Q_OS_UNIX
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
#endif
    port_->close();
    if (port_->error() != QSerialPort::NoError && port_->error() != QSerialPort::NotOpenError)
        port_->clearError();
}

// Returns true at once when bytes are already buffered; otherwise the result is whether any
// arrived within ms.
bool SerialPort::waitForInput(int ms)
{
    verifyOpen();
    if (port_->bytesAvailable() > 0)
        return true;
    if (port_->waitForReadyRead(ms))
        return true;
    // A time-out is not an error; anything else is.
    const auto e = port_->error();
    if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
        fail(SerialPortError::ReadFailed);
    port_->clearError();
    return port_->bytesAvailable() > 0;
}

int SerialPort::readBytes(uint8_t* buffer, int n)
{
    verifyOpen();
    int got = 0;
    QElapsedTimer total;
    total.start();
    const int totalLimit = kReadTotalPerByteMs * n + kReadTotalConstantMs;
    while (got < n) {
        const int left = totalLimit - static_cast<int>(total.elapsed());
        if (left <= 0)
            break;
        // Waits only when the buffer is empty, so after a partial read the loop goes straight to
        // the next read. It ends on the total limit or on a wait that brings nothing.
        if (port_->bytesAvailable() == 0 && !waitForInput(std::min(left, kReadIntervalMs)))
            break;
        const qint64 r = port_->read(reinterpret_cast<char*>(buffer + got), n - got);
        if (r < 0)
            fail(SerialPortError::ReadFailed);
        got += static_cast<int>(r);
    }
    // The zero goes at buffer[got], one past the last byte read; when got == n nothing is written.
    if (got < n)
        buffer[got] = 0;
    return got;
}

uint8_t SerialPort::readByte()
{
    verifyOpen();
    char c = 0;
    // With nothing buffered the read returns 0, which is thrown as ReadFailed; hence the
    // bytesWaiting() precondition.
    if (port_->read(&c, 1) != 1)
        fail(SerialPortError::ReadFailed);
    return static_cast<uint8_t>(c);
}

void SerialPort::writeByte(uint8_t b)
{
    writeBytes({&b, 1});
}

void SerialPort::writeBytes(std::span<const uint8_t> bytes)
{
    verifyOpen();
    if (bytes.empty())
        return;
    const qint64 w = port_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (w != static_cast<qint64>(bytes.size()))
        fail(SerialPortError::WriteFailed);
    // Hand the bytes to the driver now: the other side answers them.
    const int limit = kWriteTotalPerByteMs * static_cast<int>(bytes.size()) + kWriteTotalConstantMs;
    // The limit applies to each wait separately, not to the loop as a whole.
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(limit))
            fail(SerialPortError::WriteFailed);
    }
}

int SerialPort::bytesWaiting()
{
    verifyOpen();
    // Pull in what the driver holds without blocking.
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(0)) {
        const auto e = port_->error();
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
            fail(SerialPortError::StatusFailed);
        port_->clearError();
    }
    return static_cast<int>(port_->bytesAvailable());
}

void SerialPort::flush()
{
    verifyOpen();
    while (port_->bytesToWrite() > 0) {
        // Each wait gets 250 ms; a port that takes no data for that long fails with FlushFailed.
        if (!port_->waitForBytesWritten(kWriteTotalConstantMs))
            fail(SerialPortError::FlushFailed);
    }
}

void SerialPort::discard(int n)
{
    verifyOpen();
    if (n <= 0)
        return;
    const QByteArray dropped = port_->read(n);
    if (dropped.size() < 0)
        fail(SerialPortError::ReadFailed);
}

void SerialPort::purgeInput(const std::atomic<bool>* linkAbort, const std::atomic<bool>* portReady)
{
    // Does nothing while aborted or while discovery says the port is not ready. Otherwise it first
    // sends pending output, then drops the buffered input and the driver's input queue.
    if ((linkAbort && *linkAbort) || (portReady && !*portReady))
        return;
    flush();
    discard(bytesWaiting());
    // Also what the driver still holds but QSerialPort has not pulled in.
    port_->clear(QSerialPort::Input);
}

int SerialPort::readByteTimeout(int ms, const std::atomic<bool>* linkAbort, const std::atomic<bool>* portReady)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The flags are checked before each look at the port, so an abort or a lost port ends the
        // wait within about 25 ms. Port errors raised inside the loop reach the caller as
        // SerialPortError.
        if ((portReady && !*portReady) || (linkAbort && *linkAbort))
            return -1;
        if (bytesWaiting() > 0)
            return readByte();
        const int left = ms - static_cast<int>(timer.elapsed());
        if (left <= 0)
            return -1;
        waitForInput(std::min(left, kAbortSliceMs));
    }
}

} // namespace dm
