#include "PtyPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace dm {

namespace {
// More than this waiting unread in the port: nobody is reading.
constexpr int kUnreadLimit = 2048;
// A write that makes no progress for this long: the line is stuck.
constexpr int kWriteStallMs = 5000;
} // namespace

PtyPort::PtyPort()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error_ = std::strerror(errno);
        master_ = slave_ = -1;
        return;
    }
    // Raw: binary data holds 0x03, 0x11, 0x13 and CR/LF that a terminal
    // would interpret or translate.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = name;
}

PtyPort::~PtyPort()
{
    releaseSlave();
    if (master_ >= 0)
        ::close(master_);
}

void PtyPort::releaseSlave()
{
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
}

PtyChannel::PtyChannel(PtyPort& port, bool releaseOnInput)
    : port_(port)
    , releaseOnInput_(releaseOnInput)
{
}

int PtyChannel::readByte(int timeoutMs)
{
    if (pos_ < len_)
        return buf_[pos_++];
    pollfd p{port_.master(), POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r == 0)
        return -1;
    if (r < 0)
        return errno == EINTR ? -1 : Broken;
    const ssize_t n = ::read(port_.master(), buf_, sizeof buf_);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return -1;
    if (n <= 0)
        return Broken; // EIO: nobody holds the slave any more
    if (releaseOnInput_) {
        releaseOnInput_ = false;
        port_.releaseSlave();
    }
    pos_ = 1;
    len_ = static_cast<std::size_t>(n);
    return buf_[0];
}

void PtyChannel::dropUnread()
{
    const int slave = port_.heldSlave();
    int waiting = 0;
    if (slave >= 0 && ::ioctl(slave, FIONREAD, &waiting) == 0 && waiting > kUnreadLimit)
        ::tcflush(slave, TCIFLUSH);
}

bool PtyChannel::writeBytes(std::span<const uint8_t> bytes)
{
    dropUnread();
    std::size_t done = 0;
    int stalledMs = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(port_.master(), bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            stalledMs = 0;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (stalledMs >= kWriteStallMs)
            return false;
        dropUnread();
        pollfd p{port_.master(), POLLOUT, 0};
        ::poll(&p, 1, 100);
        stalledMs += 100;
    }
    return true;
}

void PtyChannel::purgeInput()
{
    pos_ = len_ = 0;
    ::tcflush(port_.master(), TCIFLUSH);
}

} // namespace dm
