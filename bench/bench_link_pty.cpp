// Transfers over a real pseudo-terminal pair, as the panel's USB port would
// carry them (without the wire's 460800-baud limit): wall time and CPU time
// of our sender and receiver, and of lrzsz's sx -k sending to our receiver.
//
//   dm_bench_link_pty [repetitions]
#include "../tests/link/Pty.h"
#include "core/protocol/Xmodem.h"
#include "link/serial/SerialChannel.h"
#include "link/serial/SerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

// Passed to posix_spawnp so sx runs with this process's environment.
extern char** environ;

namespace {

// who is RUSAGE_SELF or RUSAGE_CHILDREN; user and system time are summed, seconds plus
// microseconds divided by a million.
double cpuSeconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
         + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wallMs = 0, ourCpuMs = 0, peerCpuMs = 0;
    bool ok = true;
};

Figures ourToOur(std::size_t n)
{
    dm::test::Pty pty;
    dm::SerialPort port;
    port.setPortName(QString::fromStdString(pty.slavePath));
    port.open();
    // The port opens the slave by its path first, then the pty's own slave descriptor is closed,
    // leaving the port's as the slave end; the sender writes through the port and the receiver
    // reads the master.
    pty.closeSlave();
    dm::SerialChannel serial(port, nullptr);
    dm::test::FdChannel master(pty.master);
    dm::Xmodem sender(serial), receiver(master);
    const std::vector<uint8_t> payload(n, 0x11);
    std::vector<uint8_t> buf(n);

    Figures f;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    int got = 0;
    // The receiver runs on its own thread since both sides block; got is read only after join.
    std::thread rt([&] { got = receiver.xmodemReceive(buf); });
    const int sent = sender.xmodemSend(payload);
    rt.join();
    f.wallMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // RUSAGE_SELF covers both threads, so this is sender and receiver together, which is why the
    // table shows "(in ours)" for peer CPU.
    f.ourCpuMs = (cpuSeconds(RUSAGE_SELF) - cpu0) * 1000;
    // Success needs a positive send result, exactly n bytes received, and the same bytes as were
    // sent.
    f.ok = sent > 0 && got == static_cast<int>(n) && buf == payload;
    return f;
}

Figures sxToOur(std::size_t n, const std::filesystem::path& dir)
{
    const auto file = dir / "payload.bin";
    {
        std::ofstream out(file, std::ios::binary);
        const std::vector<char> payload(n, 0x13);
        out.write(payload.data(), static_cast<std::streamsize>(n));
    }
    dm::test::SerialLine line;
    dm::SerialPort port;
    port.setPortName(QString::fromStdString(line.port.slavePath));
    port.open();
    line.port.closeSlave();
    dm::SerialChannel serial(port, nullptr);
    dm::Xmodem receiver(serial);
    // 1024 bytes beyond n, since the receive may return more than n bytes; success below asks only
    // for at least n.
    std::vector<uint8_t> buf(n + 1024);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // sx reads and writes the line's program end through its stdin and stdout; its stderr goes to
    // /dev/null.
    posix_spawn_file_actions_adddup2(&fa, line.programFd, 0);
    posix_spawn_file_actions_adddup2(&fa, line.programFd, 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::string a0 = "sx", a1 = "-k", a2 = file.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};

    Figures f;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sx", &fa, nullptr, argv, environ) != 0)
        return {0, 0, 0, false};
    const int got = receiver.xmodemReceive(buf);
    int status = 0;
    ::waitpid(pid, &status, 0);
    f.wallMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    f.ourCpuMs = (cpuSeconds(RUSAGE_SELF) - cpu0) * 1000;
    f.peerCpuMs = (cpuSeconds(RUSAGE_CHILDREN) - child0) * 1000;
    posix_spawn_file_actions_destroy(&fa);
    f.ok = got >= static_cast<int>(n) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto dir = std::filesystem::temp_directory_path() / ("dm-bench-pty-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    std::printf("%-28s %8s %12s %12s %14s %s\n", "transfer", "bytes", "wall ms", "our CPU ms", "peer CPU ms", "");
    for (std::size_t n : {40440ul, 96000ul}) {
        for (int which = 0; which < 2; ++which) {
            // Starts at 1e12 ms so the first repetition always becomes best; ok is the AND of
            // every repetition, so one failure marks the row FAILED even if the fastest run
            // passed.
            Figures best{1e12, 0, 0, true};
            for (int r = 0; r < reps; ++r) {
                const Figures f = which == 0 ? ourToOur(n) : sxToOur(n, dir);
                best.ok = best.ok && f.ok;
                if (f.wallMs < best.wallMs)
                    best = Figures{f.wallMs, f.ourCpuMs, f.peerCpuMs, best.ok};
            }
            // The peer CPU is cut to six characters of std::to_string, so 12.345678 prints as
            // 12.345.
            std::printf("%-28s %8zu %12.1f %12.1f %14s %s\n", which == 0 ? "ours -> ours (pty)" : "sx -k -> ours (pty)", n,
                        best.wallMs, best.ourCpuMs, which == 0 ? "(in ours)" : std::to_string(best.peerCpuMs).substr(0, 6).c_str(),
                        best.ok ? "" : "FAILED");
        }
    }
    { // An idle wait for a byte that never comes: what a connected, idle link costs.
        dm::test::Pty pty;
        dm::SerialPort port;
        port.setPortName(QString::fromStdString(pty.slavePath));
        port.open();
        pty.closeSlave();
        std::atomic<bool> abort{false};
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer t;
        t.start();
        // The abort flag is never set, so the read waits out its 2000 ms unless a byte arrives.
        port.readByteTimeout(2000, &abort, nullptr);
        std::printf("%-28s %8s %12.1f %12.2f\n", "idle read wait (no byte)", "-", static_cast<double>(t.elapsed()),
                    (cpuSeconds(RUSAGE_SELF) - cpu0) * 1000);
    }
    // Ten bits per byte on the wire: 40440 × 10 / 460800 = 0.8776 s, printed as 878 ms.
    std::printf("(best of %d; at 460800 baud the wire alone needs %.0f ms for 40440 bytes)\n", reps,
                40440.0 * 10 / 460800 * 1000);
    std::filesystem::remove_all(dir);
    return 0;
}
