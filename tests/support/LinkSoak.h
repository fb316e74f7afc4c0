// One operation of the communication task against the virtual panel, both in
// memory, with bytes dropped and damaged at random in both directions and
// every wait of both sides scaled down together. Used by the link tests (a
// few runs) and by the fault-rate benchmark (many).
//
// Needs a QCoreApplication: the task's reports arrive through the event loop.
#pragma once

#include "core/protocol/FaultyChannel.h"
#include "core/protocol/Requests.h"
#include "core/protocol/MemoryChannel.h"
#include "link/session/LinkTask.h"
#include "sim/VirtualPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace dm::test {

enum class SoakOp { IdentifyStatus, ReadConfig, ReadEvents, WriteConfig };

inline const char* soakOpName(SoakOp op)
{
    switch (op) {
    case SoakOp::IdentifyStatus: return "identify+status";
    case SoakOp::ReadConfig: return "config read";
    case SoakOp::ReadEvents: return "event read";
    case SoakOp::WriteConfig: return "config write";
    }
    return "?";
}

struct SoakOptions {
    uint32_t faultPpm = 0;   // faults per million bytes, each way: half dropped, half damaged
    uint32_t seed = 1;
    double timeScale = 0.1;  // every wait of both sides, and the task's pauses
    int events = 300;        // in the panel's memory (all are read)
    int limitSeconds = 120;  // an operation still running after this (real time) hangs
};

struct SoakResult {
    bool ok = false;
    bool wrongData = false;  // data taken that is not the panel's, or a write reported done that is not
    bool hung = false;
    double seconds = 0;      // real time of the operation
    int retries = 0;         // "retrying" messages
    uint64_t faults = 0;     // bytes dropped or damaged, both ways
};

namespace soak {

inline FaultPlan plan(uint32_t ppm, uint32_t seed)
{
    FaultPlan p;
    p.seed = seed;
    p.dropPpm = ppm / 2;
    p.corruptPpm = ppm - ppm / 2;
    return p;
}

inline bool sameData(const ConfigDatabase& a, const ConfigDatabase& b)
{
    return std::equal(a.bytes().begin() + db::DataArea, a.bytes().begin() + db::DataArea + db::DataAreaSize,
                      b.bytes().begin() + db::DataArea);
}

// The panel's image with a few names changed, as a user's edit would.
inline ConfigDatabase edited(const ConfigDatabase& base, uint32_t seed)
{
    Configuration c;
    c.database() = base;
    if (!c.unpackConfiguration())
        return base;
    for (std::size_t i = 0; i < 12; ++i)
        c.records()[Sec::INPUT][i * 122 + 1] = static_cast<uint8_t>('a' + (seed + i) % 26);
    c.packConfiguration();
    return c.database();
}

// Turns the event loop until `done` holds or `ms` pass.
inline bool turnUntil(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start(2);
    loop.exec();
    return done();
}

} // namespace soak

inline SoakResult runSoak(SoakOp op, const SoakOptions& o)
{
    SoakResult out;
    VirtualPanelOptions po;
    po.liveEvents = false;
    po.events = o.events;
    po.seed = o.seed;
    po.restartMs = 0;
    if (o.faultPpm > 0)
        po.faults.line = soak::plan(o.faultPpm, o.seed * 2 + 1);
    VirtualPanel panel(po);
    const ConfigDatabase before = panel.image();

    auto [toolEnd, panelEnd] = makeMemoryChannelPair();
    toolEnd->setTimeScale(o.timeScale);
    panelEnd->setTimeScale(o.timeScale);
    FaultyChannel toolLine(*toolEnd, o.faultPpm > 0 ? soak::plan(o.faultPpm, o.seed * 2 + 2) : FaultPlan{});
    std::thread panelThread([&panel, p = panelEnd.get()] { panel.serve(*p); });

    TaskOptions t;
    t.medium = TaskOptions::Medium::Injected;
    t.channel = &toolLine;
    t.timings = LinkTimings{}.scaled(o.timeScale);
    t.timings.resultWaitFactor = o.timeScale;
    auto task = std::make_unique<LinkTask>(t);

    // Reports, taken on this thread.
    QObject here;
    bool connected = false;
    std::optional<std::pair<int, int>> done;
    std::optional<ConfigDatabase> image;
    std::optional<std::pair<QByteArray, int>> read;
    int statuses = 0;
    const QString retrying = QString::fromStdString(tr("DM_RETRYING", Lang::English)).section(QLatin1Char(0x25), 1, 1).mid(1);
    QObject::connect(task.get(), &LinkTask::connected, &here, [&](const SessionFacts&) { connected = true; });
    QObject::connect(task.get(), &LinkTask::requestDone, &here, [&](int code, int result) {
        if (code == rq::Status)
            ++statuses;
        if (!done && (op == SoakOp::IdentifyStatus ? code == rq::Status : code != rq::Status))
            done = std::pair{code, result};
    });
    QObject::connect(task.get(), &LinkTask::configurationRead, &here, [&](const ConfigDatabase& d) { image = d; });
    QObject::connect(task.get(), &LinkTask::eventsRead, &here,
                     [&](const QByteArray& records, int count) { read = std::pair{records, count}; });
    QObject::connect(task.get(), &LinkTask::message, &here, [&](const QString& m, Beep, bool) {
        out.retries += m.contains(retrying) ? 1 : 0;
    });

    const int limitMs = o.limitSeconds * 1000;
    QElapsedTimer clock;
    clock.start();
    task->start();
    bool ran = true;
    if (op != SoakOp::IdentifyStatus) {
        // The operation starts on a link in step: identified, first status read.
        ran = soak::turnUntil([&] { return connected && statuses > 0; }, limitMs);
        if (ran) {
            clock.restart();
            out.retries = 0;
            done.reset();
            switch (op) {
            case SoakOp::ReadConfig: task->queue().post(makeReadConfig("640287")); break;
            case SoakOp::ReadEvents: task->queue().post(makeReadEvents(true)); break;
            case SoakOp::WriteConfig: {
                Request w = makeRequest(rq::WriteConfig, WriteAuto);
                const ConfigDatabase target = soak::edited(before, o.seed);
                w.data.assign(target.bytes().begin(), target.bytes().end());
                task->queue().post(std::move(w));
                break;
            }
            case SoakOp::IdentifyStatus: break;
            }
        }
    }
    if (ran)
        ran = soak::turnUntil([&] { return done.has_value(); }, limitMs);
    out.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Without the link in step (identify never came through) the operation
    // failed; one that never reported an end hung.
    out.hung = !ran && connected;

    if (done) {
        const int result = done->second;
        switch (op) {
        case SoakOp::IdentifyStatus:
            out.ok = result == rw::Ok;
            break;
        case SoakOp::ReadConfig:
            out.ok = result == rw::Ok && image;
            out.wrongData = image && !soak::sameData(*image, panel.image());
            break;
        case SoakOp::ReadEvents: {
            const auto events = panel.events();
            out.ok = result >= 0 && read.has_value();
            if (read) {
                const auto& [records, count] = *read;
                out.wrongData = count != static_cast<int>(events.size());
                for (int i = 0; i < count && !out.wrongData; ++i)
                    out.wrongData = std::memcmp(records.constData() + i * 64, events[static_cast<std::size_t>(i)].data(), 64) != 0;
            }
            break;
        }
        case SoakOp::WriteConfig: {
            const ConfigDatabase target = soak::edited(before, o.seed);
            const ConfigDatabase now = panel.image();
            out.ok = result == rw::Ok;
            // Done must mean stored; and whatever happened, the panel holds
            // either its old image or the new one, never a third.
            out.wrongData = (out.ok && !soak::sameData(now, target))
                         || (!soak::sameData(now, target) && !soak::sameData(now, before));
            break;
        }
        }
    }

    // A task that does not stop hangs too.
    std::atomic<bool> stopped{false}, forced{false};
    // (A structured binding is passed by name: clang 14 cannot capture one.)
    std::thread watchdog([&, tool = toolEnd.get()] {
        for (int i = 0; i < 300 && !stopped; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!stopped) {
            forced = true;
            panel.stop();
            tool->close();
        }
    });
    task->stop();
    stopped = true;
    watchdog.join();
    out.hung = out.hung || forced;
    panel.stop();
    toolEnd->close();
    panelThread.join();
    out.faults = toolLine.counts().dropped + toolLine.counts().corrupted;
    return out;
}

} // namespace dm::test
