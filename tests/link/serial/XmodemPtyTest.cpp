// The transfer layer over a real pseudo-terminal pair: our own sender and
// receiver through SerialPort, and lrzsz's sx/rx as independent peers.
#include "../Pty.h"
#include "core/protocol/Xmodem.h"
#include "link/serial/SerialChannel.h"
#include "link/serial/SerialPort.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

// `posix_spawnp` is handed this environment, so the children inherit PATH and can find sx, rx and
// sh.
extern char** environ;

using namespace dm;
namespace fs = std::filesystem;
using dm::test::FdChannel;
using dm::test::SerialLine;
using dm::test::Pty;

namespace {

// The output is fixed by the seed. Every seventh byte is replaced, cycling through the eight
// specials: i=0 gets 0x11, i=7 gets 0x13, and i=56 gets 0x11 again.
std::vector<uint8_t> payloadOf(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    // Make sure the bytes a terminal would eat are in there.
    const uint8_t specials[] = {0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x18, 0x7F};
    for (std::size_t i = 0; i < v.size(); ++i)
        if (i % 7 == 0)
            v[i] = specials[(i / 7) % std::size(specials)];
    return v;
}

// Our side of the cable: SerialPort on the pty's slave, like the panel's port.
struct PortSide {
    // Members are destroyed in reverse order: `xm`, then `channel`, then `port`. Each goes before
    // the object it refers to.
    SerialPort port;
    std::atomic<bool> abort{false};
    std::unique_ptr<SerialChannel> channel;
    std::unique_ptr<Xmodem> xm;

    explicit PortSide(Pty& pty)
    {
        port.setPortName(QString::fromStdString(pty.slavePath));
        port.open();
        // The port has opened the slave by name by this point, so the pair's own slave descriptor
        // is released.
        pty.closeSlave();
        channel = std::make_unique<SerialChannel>(port, &abort);
        xm = std::make_unique<Xmodem>(*channel);
    }
};

class TempDir {
public:
    TempDir()
    {
        // The process id and test name keep the folders of concurrent runs and of different tests
        // apart; leftovers from an earlier run are removed first.
        path_ = fs::temp_directory_path()
              / ("dm-xm-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const char* name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

// Runs a program with its standard input and output on `fd` (or /dev/null
// when fd < 0).
pid_t spawnOn(int fd, std::vector<std::string> args, const std::string& errLog, const std::string& cwd = {})
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input is the given descriptor, or /dev/null. Standard output is then duplicated
    // from descriptor 0, so both share it, and stderr goes to a truncated log file.
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, fd, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&fa, 0, 1);
    posix_spawn_file_actions_addopen(&fa, 2, errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // rx refuses absolute file names ("Security Violation"): run it in the
    // folder and give it a bare name.
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Returns -1 when the spawn fails, and this is what the callers' `ASSERT_GT(pid, 0)` checks.
    return r == 0 ? pid : -1;
}

int waitExit(pid_t pid, int seconds)
{
    // The process is polled every 50 ms, so 30 s means 600 polls. The result is the exit status,
    // -1 if the process ended by a signal, or -2 once the time-out has killed and reaped it.
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -2;
}

std::string logText(const std::string& p)
{
    std::ifstream f(p);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<uint8_t> readFile(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void writeFile(const std::string& p, const std::vector<uint8_t>& b)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // any program reads it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace

TEST(XmodemPty, OurSenderAndReceiverBothWays)
{
    // Sizes of 1, 200 and 40440 bytes, each also used as its own seed.
    for (std::size_t n : {1ul, 200ul, 40440ul}) {
        SCOPED_TRACE(n);
        const auto payload = payloadOf(n, static_cast<unsigned>(n));
        { // port sends, master receives
            Pty pty;
            PortSide ours(pty);
            FdChannel master(pty.master);
            Xmodem peer(master);
            std::vector<uint8_t> buf(n);
            int got = 0;
            // Sending and receiving each block until the transfer ends, so the master's side runs
            // on a thread of its own.
            std::thread t([&] { got = peer.xmodemReceive(buf); });
            EXPECT_GT(ours.xm->xmodemSend(payload), 0);
            t.join();
            EXPECT_EQ(got, static_cast<int>(n));
            EXPECT_EQ(buf, payload);
        }
        { // master sends, port receives
            Pty pty;
            PortSide ours(pty);
            FdChannel master(pty.master);
            Xmodem peer(master);
            int sent = 0;
            std::thread t([&] { sent = peer.xmodemSend(payload); });
            std::vector<uint8_t> buf(n);
            EXPECT_EQ(ours.xm->xmodemReceive(buf), static_cast<int>(n));
            t.join();
            EXPECT_GT(sent, 0);
            EXPECT_EQ(buf, payload);
        }
    }
}

TEST(XmodemPty, ReceivesWhatLrzszSxSends)
{
    // 200 bytes travel in 128-byte blocks, 5000 in 1024-byte blocks with a
    // 128-byte tail; sx pads the last block, so compare the payload prefix.
    for (std::size_t n : {200ul, 5000ul}) {
        SCOPED_TRACE(n);
        TempDir dir;
        const auto payload = payloadOf(n, 11);
        writeFile(dir / "out.bin", payload);
        SerialLine cable;
        ASSERT_TRUE(cable.ok());
        PortSide ours(cable.port);
        const pid_t pid = spawnOn(cable.programFd, {"sx", "-k", "out.bin"}, dir / "sx.log", dir.path());
        ASSERT_GT(pid, 0);
        // The extra 1024 bytes leave room for the padding sx adds to the last block.
        std::vector<uint8_t> buf(n + 1024);
        const int got = ours.xm->xmodemReceive(buf);
        // sx has to exit cleanly too; a zero status means it saw the transfer through to the end.
        EXPECT_EQ(waitExit(pid, 30), 0);
        ASSERT_GE(got, static_cast<int>(n));
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buf.begin()));
    }
}

TEST(XmodemPty, LrzszRxReceivesWhatWeSend)
{
    for (std::size_t n : {100ul, 5000ul}) {
        SCOPED_TRACE(n);
        TempDir dir;
        const auto payload = payloadOf(n, 12);
        SerialLine cable;
        PortSide ours(cable.port);
        // `-c` makes rx ask for CRC mode. rx is given a bare name because it runs inside the
        // temporary folder.
        const pid_t pid = spawnOn(cable.programFd, {"rx", "-c", "in.bin"}, dir / "rx.log", dir.path());
        ASSERT_GT(pid, 0);
        EXPECT_GT(ours.xm->xmodemSend(payload), 0);
        EXPECT_EQ(waitExit(pid, 30), 0) << logText(dir / "rx.log");
        const auto got = readFile(dir / "in.bin");
        ASSERT_GE(got.size(), n);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin()));
    }
}

TEST(XmodemPty, CommandLineToolsTalkToLrzsz)
{
    TempDir dir;
    const auto payload = payloadOf(3000, 13);
    writeFile(dir / "send.bin", payload);
    { // dravalon xmodem-send -> rx
        SerialLine cable;
        const pid_t rx = spawnOn(cable.programFd, {"rx", "-c", "rx.bin"}, dir / "rx.log", dir.path());
        // The tool gets no standard input and opens the slave itself by the name passed with
        // `--port`.
        const pid_t tool = spawnOn(-1, {DRAVALON_EXE, "xmodem-send", dir / "send.bin", "--port", cable.port.slavePath},
                                   dir / "tool.log");
        cable.port.closeSlave();
        EXPECT_EQ(waitExit(tool, 30), 0);
        // The sender is waited on before rx, since rx only finishes once the tool has ended the
        // transfer.
        EXPECT_EQ(waitExit(rx, 30), 0);
        const auto got = readFile(dir / "rx.bin");
        ASSERT_GE(got.size(), payload.size());
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin()));
    }
    { // sx -k -> dravalon xmodem-recv
        SerialLine cable;
        const pid_t tool = spawnOn(-1, {DRAVALON_EXE, "xmodem-recv", dir / "recv.bin", "--port", cable.port.slavePath},
                                   dir / "tool2.log");
        const pid_t sx = spawnOn(cable.programFd, {"sx", "-k", "send.bin"}, dir / "sx.log", dir.path());
        cable.port.closeSlave();
        EXPECT_EQ(waitExit(sx, 30), 0);
        EXPECT_EQ(waitExit(tool, 30), 0);
        const auto got = readFile(dir / "recv.bin");
        ASSERT_GE(got.size(), payload.size());
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin()));
    }
}

TEST(XmodemPty, CommandLineReceiveIsNotEndedByAnEarlierTransfersEnd)
{
    // The sender still repeats the end of an earlier transfer whose answer
    // was lost: it answers our first request with an EOT, then sends.
    TempDir dir;
    const auto payload = payloadOf(3000, 14);
    writeFile(dir / "send.bin", payload);
    SerialLine cable;
    const pid_t tool = spawnOn(-1, {DRAVALON_EXE, "xmodem-recv", dir / "recv.bin", "--port", cable.port.slavePath},
                               dir / "tool.log");
    // The shell swallows the tool's first request byte and answers with an EOT (octal 004) before
    // sx starts. The tool must treat that EOT as noise and keep asking until real blocks arrive.
    const pid_t sx = spawnOn(cable.programFd,
                             {"sh", "-c", "dd bs=1 count=1 status=none >/dev/null; printf '\\004'; exec sx -k send.bin"},
                             dir / "sx.log", dir.path());
    cable.port.closeSlave();
    EXPECT_EQ(waitExit(sx, 30), 0) << logText(dir / "sx.log");
    EXPECT_EQ(waitExit(tool, 30), 0) << logText(dir / "tool.log");
    const auto got = readFile(dir / "recv.bin");
    // Only the payload's prefix is compared, because sx pads its last block.
    ASSERT_GE(got.size(), payload.size());
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), got.begin()));
}
