// The link against the virtual panel over a pseudo-terminal, both ends
// paced at the panel's 460800 baud, each exchange reported as a ratio to the
// wire-time model (bytes on the wire x 10 / 460800). Then the CPU an idle,
// connected session costs while it polls the status.
//
//   dm_bench_link_sim [idle-seconds]
#include "core/protocol/Requests.h"
#include "core/protocol/Xmodem.h"
#include "link/session/LinkTask.h"
#include "link/serial/SerialChannel.h"
#include "link/serial/SerialPort.h"
#include "sim/PtyPort.h"
#include "sim/VirtualPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Passed to posix_spawn so the simulator runs with this process's environment.
extern char** environ;

namespace {

constexpr int kBaud = 460800;

// Counts the bytes that cross, and paces what it writes at the wire rate.
class WireChannel : public dm::ByteChannel {
public:
    // Reads are counted into the shared counter; writes are delayed to wire speed only when pace
    // is set.
    WireChannel(dm::ByteChannel& inner, std::atomic<uint64_t>& bytes, bool pace)
        : inner_(inner)
        , bytes_(bytes)
        , pace_(pace)
    {
    }
    int readByte(int timeoutMs) override
    {
        const int b = inner_.readByte(timeoutMs);
        // Only a byte actually read is counted; a negative return is not a byte.
        if (b >= 0)
            ++bytes_;
        return b;
    }
    bool writeBytes(std::span<const uint8_t> b) override
    {
        if (pace_) {
            const auto now = std::chrono::steady_clock::now();
            // If the wire fell idle, its free time restarts from now, so idle time is never saved
            // up as credit for a later burst.
            if (free_ < now)
                free_ = now;
            // Ten bits per byte: 1024 bytes add 1024 × 10^10 / 460800 = 22222222 ns, about 22.2
            // ms, and the write is handed on only after that.
            free_ += std::chrono::nanoseconds(static_cast<long long>(b.size()) * 10'000'000'000LL / kBaud);
            std::this_thread::sleep_until(free_);
        }
        return inner_.writeBytes(b);
    }
    void purgeInput() override { inner_.purgeInput(); }
    void flushOutput() override { inner_.flushOutput(); }

private:
    dm::ByteChannel& inner_;
    std::atomic<uint64_t>& bytes_;
    bool pace_;
    // Starts at the clock's epoch, which is before any now, so the first write paces from the
    // moment it is made.
    std::chrono::steady_clock::time_point free_{};
};

struct Bench {
    dm::PtyPort pty;
    std::atomic<uint64_t> panelRead{0}, unused{0};
    std::unique_ptr<dm::PtyChannel> panelSide;
    std::unique_ptr<WireChannel> panelWire;
    std::unique_ptr<dm::VirtualPanel> panel;
    std::thread panelThread;
    dm::SerialPort port;
    std::unique_ptr<dm::SerialChannel> toolSerial;
    std::unique_ptr<WireChannel> toolWire;
    std::unique_ptr<dm::Xmodem> xm;

    explicit Bench(dm::VirtualPanelOptions o)
    {
        // With baudRate set the panel paces its own sends, so the tool's channel paces only what
        // the tool writes.
        o.baudRate = kBaud; // the panel paces what it sends
        panel = std::make_unique<dm::VirtualPanel>(o);
        panelSide = std::make_unique<dm::PtyChannel>(pty, false);
        panelWire = std::make_unique<WireChannel>(*panelSide, panelRead, false); // counts what the tool sent
        panelThread = std::thread([this] { panel->serve(*panelWire); });
        port.setPortName(QString::fromStdString(pty.slavePath()));
        port.open();
        toolSerial = std::make_unique<dm::SerialChannel>(port, nullptr);
        toolWire = std::make_unique<WireChannel>(*toolSerial, toolRead, true); // paces the tool, counts what the panel sent
        xm = std::make_unique<dm::Xmodem>(*toolWire);
        toolSerial->setAbortFlag(&xm->linkAbort);
    }
    ~Bench()
    {
        // The panel is stopped before its thread is joined; the join waits for serve to return.
        panel->stop();
        panelThread.join();
    }
    // Declared after the other members but, like them, initialised before the constructor body
    // runs, so binding toolWire to it there is fine.
    std::atomic<uint64_t> toolRead{0};
    // Both directions together: what the panel read plus what the tool read.
    uint64_t wireBytes() const { return panelRead + toolRead; }

    int32_t result(int seconds = 10)
    {
        // Each attempt zeroes the 4-byte buffer and asks for an answer; the first one of exactly 4
        // bytes is decoded, and -1 comes back once seconds have passed without one.
        std::vector<uint8_t> b(4);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < seconds * 1000) {
            std::fill(b.begin(), b.end(), 0);
            if (xm->linkReceive(b) == 4)
                return dm::resultWord(b);
        }
        return -1;
    }
    bool identify()
    {
        // A one-byte message of value 1; any non-empty reply into a 100-byte buffer counts as
        // success.
        const uint8_t m[1] = {1};
        std::vector<uint8_t> r(100);
        return xm->linkSend(m) > 0 && xm->linkReceive(r) > 0;
    }
};

void report(const char* what, double ms, uint64_t bytes, bool ok)
{
    // e.g. 46080 bytes give 46080 × 10 / 460800 = 1000 ms, and a 1100 ms exchange prints a ratio
    // of 1.100.
    const double model = static_cast<double>(bytes) * 10.0 / kBaud * 1000.0;
    std::printf("%-34s %9.1f %9.1f %8llu %7.3f %s\n", what, ms, model, static_cast<unsigned long long>(bytes), ms / model,
                ok ? "" : "FAILED");
}

template <typename F>
void measure(const char* what, dm::VirtualPanelOptions o, F&& op)
{
    // A new panel and port for each measurement; the byte count is taken after identify and before
    // the timer starts, so the identify exchange is neither timed nor counted.
    Bench b(o);
    if (!b.identify()) {
        std::printf("%-34s identify failed\n", what);
        return;
    }
    const uint64_t before = b.wireBytes();
    QElapsedTimer t;
    t.start();
    const bool ok = op(b);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    report(what, ms, b.wireBytes() - before, ok);
}

dm::ConfigDatabase changed(const dm::ConfigDatabase& base, int n)
{
    dm::ConfigDatabase d = base;
    // Bytes 13 apart from DataArea + 100 are XORed with 0x21, so change i = 2 lands at DataArea +
    // 126; the CRC is written afterwards, so it matches the changed bytes.
    for (int i = 0; i < n; ++i)
        d.bytes()[dm::db::DataArea + 100 + static_cast<std::size_t>(i) * 13] ^= 0x21;
    d.writeCrc();
    return d;
}

bool readConfig(Bench& b)
{
    const auto m = dm::messageBytes(dm::makeReadConfig("640287"));
    if (b.xm->linkSend(m) < 1 || b.result() == dm::rw::Refused)
        return false;
    const auto img = dm::receiveConfiguration(*b.xm);
    return img && img->bytes() == b.panel->image().bytes();
}

bool writeConfig(Bench& b, dm::WriteEncoding e)
{
    const dm::ConfigDatabase base = b.panel->image();
    // 40 changes for the change-list write, 400 for the full and compressed ones.
    const dm::ConfigDatabase target = changed(base, e == dm::WriteEncoding::ChangeList ? 40 : 400);
    const dm::WritePlan plan = dm::planConfigWrite(target, &base, e);
    // If the planner picked another encoding the row is reported as failed, so each row measures
    // only the encoding it names.
    if (plan.encoding != e)
        return false;
    if (b.xm->linkSend(plan.header()) < 1 || b.xm->linkSend(plan.data) < 1)
        return false;
    // Waits up to 15 s for the result, then the panel's image must equal the target byte for byte.
    return b.result(15) == dm::rw::Ok && b.panel->image().bytes() == target.bytes();
}

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
         + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void idleSession(int seconds)
{
    // The panel in its own process, so only the tool's CPU is counted here.
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stdout is the pipe's write end, and its first line is read below as the pty
    // path; the parent closes its own copy of that end once the child is started.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const std::string exe = QCoreApplication::applicationDirPath().toStdString() + "/dravalon-panel-sim";
    std::string a0 = exe, a1 = "--pty", a2 = "--baud", a3 = "460800";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ) != 0) {
        std::printf("idle session: cannot start %s\n", exe.c_str());
        return;
    }
    ::close(fds[1]);
    FILE* f = ::fdopen(fds[0], "r");
    char line[256] = {};
    // Only the first line is read; if nothing can be read, line stays empty and so does path.
    std::fgets(line, sizeof line, f);
    std::string path(line);
    while (!path.empty() && (path.back() == '\n'))
        path.pop_back();

    dm::TaskOptions o;
    o.portName = QString::fromStdString(path);
    dm::LinkTask task(o);
    int polls = 0;
    // Each decoded status counts as one poll.
    QObject::connect(&task, &dm::LinkTask::statusDecoded, [&](const dm::PanelStatus&, const QString&) { ++polls; });
    bool connected = false;
    QObject::connect(&task, &dm::LinkTask::connected, [&](const dm::SessionFacts&) { connected = true; });
    task.start();
    QElapsedTimer t;
    {
        // Sleep in the event loop, as a window would.
        QEventLoop wait;
        // The wait ends on connection or after 20 s, whichever comes first; the loop is entered
        // only while connected is still false.
        QObject::connect(&task, &dm::LinkTask::connected, &wait, &QEventLoop::quit);
        QTimer::singleShot(20000, &wait, &QEventLoop::quit);
        if (!connected)
            wait.exec();
    }
    // Baselines are taken after connecting, so the CPU and polls of the connection itself are left
    // out.
    const double cpu0 = cpuSeconds();
    const int polls0 = polls;
    t.start();
    {
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double cpu = cpuSeconds() - cpu0;
    const double wall = static_cast<double>(t.elapsed()) / 1000.0;
    // The task is stopped before the simulator is terminated and reaped.
    task.stop();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::fclose(f);
    // Share of one core is CPU over wall time: 0.3 s of CPU in 30 s prints 1.00 %.
    std::printf("idle connected session: %.0f s, %d status polls, CPU %.3f s = %.2f %% of one core\n", wall,
                polls - polls0, cpu, cpu / wall * 100.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Default 30 s; 0, a negative number or a non-number (atoi gives 0) skips the idle session.
    const int idle = argc > 1 ? std::atoi(argv[1]) : 30;

    std::printf("%-34s %9s %9s %8s %7s\n", "exchange (paced at 460800 baud)", "wall ms", "model ms", "bytes", "ratio");
    dm::VirtualPanelOptions raw;
    // raw and packed differ only in allowCompressed; all the writes below use raw.
    raw.allowCompressed = false;
    raw.liveEvents = false;
    dm::VirtualPanelOptions packed = raw;
    packed.allowCompressed = true;
    measure("configuration read, raw", raw, readConfig);
    measure("configuration read, compressed", packed, readConfig);
    measure("configuration write, full", raw, [](Bench& b) { return writeConfig(b, dm::WriteEncoding::Full); });
    measure("configuration write, changes (40)", raw, [](Bench& b) { return writeConfig(b, dm::WriteEncoding::ChangeList); });
    measure("configuration write, compressed", raw, [](Bench& b) { return writeConfig(b, dm::WriteEncoding::Compressed); });
    dm::VirtualPanelOptions events = raw;
    events.events = 1500;
    const auto readAll = [](Bench& b) {
        const auto m = dm::messageBytes(dm::makeReadEvents(true));
        if (b.xm->linkSend(m) < 1)
            return false;
        const auto out = dm::receiveEvents(*b.xm);
        // Success needs an Ok outcome with all 1500 events kept.
        return out.kind == dm::EventReadOutcome::Kind::Ok && out.kept == 1500;
    };
    measure("1500-event read", events, readAll);
    // A panel that purges its input right after the answer to its EOT, as
    // the firmware's transfer layer does: the 31 transfers follow each other.
    dm::VirtualPanelOptions literal = events;
    literal.literalPurge = true;
    measure("1500-event read, literal purges", literal, readAll);
    if (idle > 0)
        idleSession(idle);
    return 0;
}
