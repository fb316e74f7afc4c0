/*
 * Answers LAN discovery on the loopback interface. start() binds the optional TCP probe socket and
 * UDP socket and opens a wake pipe, then starts one thread that polls the pipe and both sockets in
 * run(). stop() writes a byte to the pipe and joins the thread, and closeAll() then closes every
 * descriptor and zeroes the ports. The thread serves each probe client inline, so a slow client
 * holds back datagrams until the probe time-out. The wake pipe is also polled inside the probe's
 * read, so a stop ends that wait too.
 */
#include "LanResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace dm {

namespace {

// A probe that has sent more than 65 bytes with no newline is dropped; the +1 leaves room for a CR
// before the LF.
constexpr std::size_t kMaxProbeLine = 64;

// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
std::string lastError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// A socket bound to 127.0.0.1:port; the virtual panel is never reachable
// from the network. -1 with `error` on failure.
int bindLoopback(int type, uint16_t port, uint16_t& bound, std::string& error)
{
    // SOCK_CLOEXEC keeps the descriptor out of any child process the program starts.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = lastError("socket");
        return -1;
    }
    if (type == SOCK_STREAM) {
        // Only the listening socket gets SO_REUSEADDR, so a restart can bind a port that still has
        // connections in TIME_WAIT.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // getsockname reads back the port actually bound: when port 0 is asked for, the kernel picks a
    // free one, and that number ends up in `bound`.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || (type == SOCK_STREAM && ::listen(fd, 4) != 0)
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        error = lastError(type == SOCK_STREAM ? "probe port" : "UDP port");
        ::close(fd);
        return -1;
    }
    bound = ntohs(a.sin_port);
    return fd;
}

bool isLoopback(const sockaddr_in& a)
{
    return a.sin_family == AF_INET && (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

} // namespace

LanResponder::~LanResponder()
{
    stop();
}

bool LanResponder::start(const LanResponderOptions& options, std::string& error)
{
    // A second start first tears down the previous thread and sockets.
    stop();
    options_ = options;
    // With both ports off, no thread runs and both ports read 0.
    if (!options_.probePort && !options_.udpPort)
        return true;
    // If the UDP bind fails after the probe socket was bound, closeAll() also closes the probe
    // socket.
    if (options_.probePort && (probeFd_ = bindLoopback(SOCK_STREAM, *options_.probePort, probePort_, error)) < 0) {
        closeAll();
        return false;
    }
    if (options_.udpPort && (udpFd_ = bindLoopback(SOCK_DGRAM, *options_.udpPort, udpPort_, error)) < 0) {
        closeAll();
        return false;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        error = lastError("pipe");
        closeAll();
        return false;
    }
    // The thread uses `this`; the destructor's stop() joins it before the members go away.
    thread_ = std::thread([this] { run(); });
    return true;
}

void LanResponder::stop()
{
    // Without a thread the pipe may be -1, so nothing is written.
    if (thread_.joinable()) {
        const char b = 1;
        // One byte is enough, because run() returns on any event on the read end. The write's
        // result is not needed.
        [[maybe_unused]] const auto n = ::write(wake_[1], &b, 1);
        thread_.join();
    }
    closeAll();
}

void LanResponder::closeAll()
{
    // Each descriptor is reset to -1, so a second call closes nothing twice.
    for (int* fd : {&probeFd_, &udpFd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    probePort_ = udpPort_ = 0;
}

void LanResponder::run()
{
    for (;;) {
        // poll ignores entries whose descriptor is -1, so a port that is off simply never fires.
        pollfd fds[3] = {{wake_[0], POLLIN, 0}, {probeFd_, POLLIN, 0}, {udpFd_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe, including a hang-up, ends the thread.
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(probeFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                answerProbe(client);
                ::close(client);
            }
        }
        if (fds[2].revents & POLLIN)
            answerDatagram();
    }
}

// One line within the time-out (a stop ends the wait); the answer only to
// "Dravalon", as a panel answers nothing else on this port.
void LanResponder::answerProbe(int client)
{
    std::string line;
    // A single deadline covers the whole line, not each recv, so a client that trickles bytes
    // still gets cut off after probeReadTimeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.probeReadTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {client, POLLIN, 0}};
        // A time-out (0), an error (-1) or a stop all end the exchange without an answer.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0 || fds[0].revents)
            return;
        char buf[128];
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        line.append(buf, static_cast<std::size_t>(n));
        const auto lf = line.find('\n');
        if (lf != std::string::npos) {
            // Whatever follows the first newline is discarded.
            line.resize(lf);
            break;
        }
        if (line.size() > kMaxProbeLine + 1)
            return;
    }
    // Accepts both "Dravalon\n" and "Dravalon\r\n".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line != "Dravalon")
        return;
    const std::string answer = options_.answer + "\r\n";
    // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE; the shutdown then
    // signals the end of the answer.
    [[maybe_unused]] const auto n = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(client, SHUT_WR);
}

// "Dravalon\n", with or without its terminating zero byte, gets the answer
// back at its sender's address and port.
void LanResponder::answerDatagram()
{
    // A datagram longer than 1500 bytes is truncated, and then it cannot match.
    char buf[1500];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // MSG_DONTWAIT means a datagram that poll reported but is gone again cannot block the thread.
    const ssize_t n = ::recvfrom(udpFd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0)
        return;
    const std::string_view d(buf, static_cast<std::size_t>(n));
    // The explicit length 10 keeps the trailing zero byte in the comparison, which the literal
    // alone would stop at.
    if (d != std::string_view("Dravalon\n") && d != std::string_view("Dravalon\n\0", 10))
        return;
    // Bound to loopback, so only loopback senders reach us; checked anyway,
    // the answer must never leave the machine.
    if (!isLoopback(from))
        return;
    ::sendto(udpFd_, options_.answer.data(), options_.answer.size(), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&from), len);
}

} // namespace dm
