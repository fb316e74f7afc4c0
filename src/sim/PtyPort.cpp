/*
 * Opens a pseudo-terminal pair in raw mode with a non-blocking master, and presents the master as
 * a buffered byte channel. The port holds its own slave descriptor so that the master sees no
 * hang-up while the tool closes and reopens the slave. A channel built on the port notices the
 * tool leaving in one of two ways. It can give up that descriptor on the first input, so that a
 * later read fails with EIO. Otherwise it watches the slave path with inotify for closes. Either
 * way the read reports Broken. Writes drop a large backlog that nobody is reading, and they give
 * up when the line stays stuck.
 */
#include "PtyPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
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
    // On failure both descriptors become -1: ok() is false, the destructor closes nothing, and
    // slavePath stays empty, so no channel sets a watch.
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
    // Reset to -1 so a later call, such as the destructor after a release on input, does not close
    // the descriptor twice.
    slave_ = -1;
}

PtyChannel::PtyChannel(PtyPort& port, bool releaseOnInput)
    : port_(port)
    , releaseOnInput_(releaseOnInput)
{
    // Only while we hold the slave: otherwise its closing shows as EIO.
    if (!releaseOnInput_ && !port_.slavePath().empty()) {
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // If the watch cannot be added, watch_ stays -1 and a client's close goes unseen while we
        // still hold the slave.
        if (watch_ >= 0 && ::inotify_add_watch(watch_, port_.slavePath().c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
}

PtyChannel::~PtyChannel()
{
    if (watch_ >= 0)
        ::close(watch_);
}

bool PtyChannel::closedSinceLastLook()
{
    if (watch_ < 0)
        return false;
    bool closed = false;
    alignas(inotify_event) char events[4096];
    // Drains every queued event with non-blocking reads until read returns nothing more; each
    // event is a header followed by e->len name bytes.
    for (ssize_t n; (n = ::read(watch_, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            closed = closed || (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return closed;
}

int PtyChannel::readByte(int timeoutMs)
{
    if (pos_ < len_)
        return buf_[pos_++];
    pollfd p[2] = {{port_.master(), POLLIN, 0}, {watch_, POLLIN, 0}};
    const int r = ::poll(p, watch_ >= 0 ? 2 : 1, timeoutMs);
    // A close seen on the watch is reported before any bytes waiting on the master are read.
    if (r > 0 && watch_ >= 0 && (p[1].revents & POLLIN) && closedSinceLastLook()) {
        clientClosed_ = true;
        return Broken;
    }
    // Timeout, or a wake-up only from the watch without a close event: both count as no byte yet.
    if (r == 0 || (r > 0 && !(p[0].revents & (POLLIN | POLLHUP | POLLERR))))
        return -1;
    if (r < 0)
        return errno == EINTR ? -1 : Broken;
    const ssize_t n = ::read(port_.master(), buf_, sizeof buf_);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return -1;
    if (n <= 0)
        return Broken; // EIO: nobody holds the slave any more
    // The peer's first byte gives up our slave descriptor, so from then on its closing shows up as
    // EIO.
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
    // Bytes written by the master wait in the slave's input queue; FIONREAD counts them, and above
    // 2048 they are discarded.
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
        // stalledMs counts 100 ms poll rounds without progress (the poll result is not checked),
        // so the write fails after 50 rounds.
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
    // Drops the bytes buffered here as well as the master's kernel input queue, and clears the
    // recorded client close.
    pos_ = len_ = 0;
    clientClosed_ = false;
    ::tcflush(port_.master(), TCIFLUSH);
}

} // namespace dm
