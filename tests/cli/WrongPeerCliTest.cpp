// dravalon pointed at something that is not a panel: a closed port, a peer
// that accepts and keeps silent, a peer that sends noise, a serial device
// that is missing, is no serial port, is held by another program or may not
// be opened. Each must end with exit status 1 and a message naming the cause.
#include "CliFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace dm;

namespace {

// A TCP listener on 127.0.0.1 that accepts every connection and then either
// keeps silent or sends bytes no login answer holds.
class Peer {
public:
    enum class Kind { Silent, Noise };

    explicit Peer(Kind kind)
        : kind_(kind)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(stop_) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Peer()
    {
        if (thread_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int c : clients_)
            ::close(c);
        for (int f : {fd_, stop_[0], stop_[1]})
            if (f >= 0)
                ::close(f);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int connections() const { return accepted_; }

private:
    void serve()
    {
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
                return;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            if (kind_ == Kind::Noise) {
                // More than a challenge, and nothing a line of text holds.
                unsigned char noise[40];
                for (unsigned i = 0; i < sizeof noise; ++i)
                    noise[i] = static_cast<unsigned char>(0x80 + i * 3);
                (void)!::write(c, noise, sizeof noise);
            }
            clients_.push_back(c); // held open: silence, not a hang-up
            ++accepted_;
        }
    }

    Kind kind_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::vector<int> clients_;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// A loopback port where nothing listens any more.
std::string closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// A pseudo-terminal: the slave's path stands in for the panel's USB port.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        for (int f : {slave, master})
            if (f >= 0)
                ::close(f);
    }
};

std::string lastLine(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class WrongPeerCliTest : public test::CliFixture {
protected:
    // Short waits: one second per answer, two attempts, the pauses between
    // them scaled down.
    test::CliRun connect(const std::string& how, const std::string& extra = {}) const
    {
        return run(how + " --key-file '" + p("key") + "' --board-id ABCD0123EFGH4567 --sms-wait 0 --timeout 1 --attempts 2"
                   " --time-scale 0.01 " + extra + " info");
    }
    void SetUp() override
    {
        CliFixture::SetUp();
        std::ofstream(p("key")) << "0123456789abcdef\n";
        std::filesystem::permissions(p("key"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
};

} // namespace

TEST_F(WrongPeerCliTest, NetworkPeersAreNamedByWhatTheyDid)
{
    Peer silent(Peer::Kind::Silent), noise(Peer::Kind::Noise);
    const std::string closed = closedPort();
    struct Case {
        const char* what;
        std::string address;
        std::string cause;
    };
    const Case cases[] = {
        {"closed port", closed, "Connection refused, nothing answers at " + closed},
        {"silent peer", silent.address(), silent.address() + " accepted the connection but did not answer within 1 s"},
        {"noise", noise.address(), "The answer from " + noise.address() + " is not a control panel's or the server's"},
    };
    for (const char* mode : {"--tcp", "--relay"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + " " + c.what);
            const test::CliRun r = connect(std::string(mode) + " " + c.address);
            EXPECT_EQ(r.exit, 1);
            // The last word is the cause, not a generic "no answer".
            EXPECT_EQ(lastLine(r.err).rfind("dravalon: " + c.cause, 0), 0u) << r.err;
            for (const char* misleading : {"ALREADY_CONNECTED", "OTHER_PROBLEM", "READ_TIMEOUT", "CONNECTION_REFUSE",
                                           "no answer from the panel"})
                EXPECT_EQ(r.err.find(misleading), std::string::npos) << misleading << "\n" << r.err;
        }
    }
    // Silence is retried and every attempt says so (the first attempt's
    // socket does not make the second one "already connected"); a peer
    // that answers noise will not start to speak the exchange: one try.
    const test::CliRun r = connect("--tcp " + silent.address());
    EXPECT_EQ(count(r.err, "did not answer within 1 s, attempt ("), 2) << r.err;
    const int before = noise.connections();
    connect("--relay " + noise.address());
    EXPECT_EQ(noise.connections() - before, 1);
}

TEST_F(WrongPeerCliTest, TheOverallWaitEndsWithTheLastAttemptsCause)
{
    Peer silent(Peer::Kind::Silent);
    const test::CliRun r = connect("--relay " + silent.address(), "--attempts 20 --wait 2");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(lastLine(r.err), "dravalon: No connection within 2 s; last attempt: " + silent.address()
                                   + " accepted the connection but did not answer within 1 s")
        << r.err;

    // And in the user's language.
    const std::string closed = closedPort();
    EXPECT_NE(connect("--lang pl --tcp " + closed).err.find("Połączenie odrzucone, nic nie odpowiada pod adresem " + closed),
              std::string::npos);
    EXPECT_NE(connect("--lang sk --tcp " + closed).err.find("Spojenie odmietnuté, nič neodpovedá na adrese " + closed),
              std::string::npos);
}

TEST_F(WrongPeerCliTest, SerialDevicesThatDoNotOpenSayWhy)
{
    Pty held;
    ASSERT_FALSE(held.path.empty());
    // Another program holds the port.
    const int other = ::open(held.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::ofstream(p("plain-file")) << "not a port\n";

    const struct {
        std::string device;
        std::string cause;
    } cases[] = {
        {"/dev/dravalon-no-such-panel", "The device /dev/dravalon-no-such-panel does not exist"},
        {p("plain-file"), p("plain-file") + " is not a serial port"},
        {dir_.string(), dir_.string() + " is not a serial port"},
        {"/dev/null", "/dev/null is not a serial port"},
        {held.path, held.path + " is in use by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const test::CliRun r = run("--port '" + c.device + "' --time-scale 0.01 info");
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(lastLine(r.err).rfind("dravalon: " + c.cause, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("Communication error"), std::string::npos) << r.err;
    }
    ::close(other);

    // Free, but nothing answers there.
    const test::CliRun r = run("--port " + held.path + " --time-scale 0.01 --wait 1 info");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(lastLine(r.err), "dravalon: Nothing answered at " + held.path + " within 1 s") << r.err;
}

TEST_F(WrongPeerCliTest, APortWithoutPermissionPointsToTheDialoutGroup)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    std::string asUser;
    if (::geteuid() == 0) {
        // Root opens anything: run the tool as an unprivileged user, where
        // the system lets us.
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        if (run("--version", asUser).exit != 0)
            GTEST_SKIP() << "running as root and cannot run the tool as another user";
        ASSERT_EQ(::chmod(pty.path.c_str(), 0600), 0);
    } else {
        ASSERT_EQ(::chmod(pty.path.c_str(), 0), 0);
    }
    const test::CliRun r = run("--port " + pty.path + " --time-scale 0.01 info", asUser);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(lastLine(r.err), "dravalon: No permission to open " + pty.path
                                   + ": add the user to the dialout group and log in again")
        << r.err;
}
