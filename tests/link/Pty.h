// Pseudo-terminal pairs for serial tests: the slave side stands in for the
// panel's USB port (opened by path, like a real device), the master side is
// the panel or another program.
#pragma once

#include "core/protocol/ByteChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <thread>
#include <thread>

namespace dm::test {

struct Pty {
    int master = -1;
    std::string slavePath;

    Pty()
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        slavePath = name;
        // Keep the slave open until the code under test has opened it by
        // path; otherwise the master sees a hang-up.
        slaveFd_ = slave;
    }
    ~Pty()
    {
        closeSlave();
        if (master >= 0)
            ::close(master);
    }
    void closeSlave()
    {
        if (slaveFd_ >= 0)
            ::close(slaveFd_);
        slaveFd_ = -1;
    }
    bool ok() const { return master >= 0; }

private:
    int slaveFd_ = -1;
};

// A byte channel on a plain file descriptor (the master side of a pty).
// Reads are buffered, like a serial driver's input queue.
class FdChannel : public ByteChannel {
public:
    explicit FdChannel(int fd)
        : fd_(fd)
    {
    }
    int readByte(int timeoutMs) override
    {
        if (pos_ < len_)
            return buf_[pos_++];
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r == 0)
            return -1;
        if (r < 0)
            return errno == EINTR ? -1 : Broken;
        const ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n <= 0)
            return n < 0 && errno == EAGAIN ? -1 : Broken;
        pos_ = 1;
        len_ = static_cast<std::size_t>(n);
        return buf_[0];
    }
    bool writeBytes(std::span<const uint8_t> bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (w < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    pollfd p{fd_, POLLOUT, 0};
                    ::poll(&p, 1, 100);
                    continue;
                }
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        return true;
    }
    void purgeInput() override
    {
        pos_ = len_ = 0;
        ::tcflush(fd_, TCIFLUSH);
    }
    void flushOutput() override {}

private:
    int fd_;
    uint8_t buf_[4096];
    std::size_t pos_ = 0, len_ = 0;
};

// A serial line from our port to another program: the pty's slave is our
// device, the program talks through a socket on its standard input and
// output, and a thread copies between the pty's master and the socket.
// (A second pty would not do: lrzsz flushes its terminal's output on exit,
// and on a pty that discards what it has just written but nobody has read.)
class SerialLine {
public:
    Pty port;
    int programFd = -1; // give this to the program as stdin and stdout

    SerialLine()
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
            return;
        programFd = sv[0];
        relayFd_ = sv[1];
        thread_ = std::thread([this] { run(); });
    }
    ~SerialLine()
    {
        const char x = 0;
        [[maybe_unused]] const auto w = ::write(stop_[1], &x, 1);
        if (thread_.joinable())
            thread_.join();
        for (int fd : {programFd, relayFd_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool ok() const { return port.ok() && programFd >= 0; }

private:
    void run()
    {
        uint8_t buf[4096];
        for (;;) {
            pollfd p[3] = {{port.master, POLLIN, 0}, {relayFd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 3, -1) < 0 && errno != EINTR)
                return;
            if (p[2].revents)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) {
                    if (p[i].revents & (POLLHUP | POLLERR))
                        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // nobody on the line yet
                    continue;
                }
                const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n > 0)
                    FdChannel(i == 0 ? relayFd_ : port.master).writeBytes({buf, static_cast<std::size_t>(n)});
            }
        }
    }

    int relayFd_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace dm::test
