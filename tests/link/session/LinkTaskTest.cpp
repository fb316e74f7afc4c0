// The communication task against the virtual panel: identify, reads and
// writes of the configuration, refusals, a cut link, stopping.
#include "core/protocol/MemoryChannel.h"
#include "link/session/LinkTask.h"
#include "link/session/RequestQueue.h"
#include "sim/PanelServers.h"
#include "sim/PtyPort.h"
#include "support/SimProcess.h"
#include "sim/VirtualPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include <unistd.h>

using namespace dm;

namespace {

// Turns the event loop (sleeping in it) until `cond` holds or `ms` pass.
bool waitFor(const std::function<bool()>& cond, int ms = 20000)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (cond())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    tick.start(10);
    if (!cond())
        loop.exec();
    return cond();
}

// The task on an in-memory cable to a virtual panel served on its own thread.
struct Rig {
    std::unique_ptr<MemoryChannel> ours, theirs;
    VirtualPanel panel;
    std::thread panelThread;
    std::unique_ptr<LinkTask> task;
    std::vector<std::pair<int, int>> done;
    std::vector<QString> messages;
    std::optional<ConfigDatabase> image;
    bool connected = false, lost = false, finished = false;
    int statuses = 0;

    // `timeScale`: every wait of both sides and the task's pauses shrunk
    // alike (result-word deadlines too).
    explicit Rig(VirtualPanelOptions o = {}, std::function<void(TaskOptions&)> tweak = {}, double timeScale = 1.0)
        : panel(std::move(o))
    {
        auto [a, b] = makeMemoryChannelPair();
        ours = std::move(a);
        theirs = std::move(b);
        ours->setTimeScale(timeScale);
        theirs->setTimeScale(timeScale);
        panelThread = std::thread([this] { panel.serve(*theirs); });
        TaskOptions t;
        t.medium = TaskOptions::Medium::Injected;
        t.channel = ours.get();
        if (timeScale != 1.0) {
            t.timings = LinkTimings{}.scaled(timeScale);
            t.timings.resultWaitFactor = timeScale;
        }
        if (tweak)
            tweak(t);
        task = std::make_unique<LinkTask>(t);
        QObject::connect(task.get(), &LinkTask::requestDone, [this](int c, int r) { done.emplace_back(c, r); });
        QObject::connect(task.get(), &LinkTask::message, [this](const QString& m, Beep, bool) { messages.push_back(m); });
        QObject::connect(task.get(), &LinkTask::connected, [this](const SessionFacts&) { connected = true; });
        QObject::connect(task.get(), &LinkTask::linkLost, [this] { lost = true; });
        QObject::connect(task.get(), &LinkTask::finished, [this] { finished = true; });
        QObject::connect(task.get(), &LinkTask::statusDecoded, [this](const PanelStatus&, const QString&) { ++statuses; });
        QObject::connect(task.get(), &LinkTask::configurationRead, [this](const ConfigDatabase& d) { image = d; });
    }
    ~Rig()
    {
        task->stop();
        panel.stop();
        ours->close();
        panelThread.join();
    }

    bool waitFor(const std::function<bool()>& cond, int ms = 20000) { return ::waitFor(cond, ms); }
    std::optional<int> run(Request r, int ms = 60000)
    {
        const int code = r.code;
        const std::size_t before = done.size();
        task->queue().post(std::move(r));
        std::optional<int> result;
        waitFor([&] {
            for (std::size_t i = before; i < done.size(); ++i)
                if (done[i].first == code) {
                    result = done[i].second;
                    return true;
                }
            return false;
        }, ms);
        return result;
    }
    bool said(const char* key) const
    {
        const QString t = QString::fromStdString(tr(key, Lang::English));
        return std::any_of(messages.begin(), messages.end(), [&](const QString& m) { return m.startsWith(t); });
    }
    void connect()
    {
        task->start();
        ASSERT_TRUE(waitFor([this] { return connected; }));
    }
};

// An image with a few edits against what the panel holds.
ConfigDatabase edited(const ConfigDatabase& base, int changes)
{
    Configuration c;
    c.database() = base;
    EXPECT_TRUE(c.unpackConfiguration());
    for (int i = 0; i < changes; ++i)
        c.records()[Sec::INPUT][static_cast<std::size_t>(i) * 122] = static_cast<uint8_t>('a' + i % 26);
    c.packConfiguration();
    return c.database();
}

bool sameData(const ConfigDatabase& a, const ConfigDatabase& b)
{
    return std::equal(a.bytes().begin() + db::DataArea, a.bytes().begin() + db::DataArea + db::DataAreaSize,
                      b.bytes().begin() + db::DataArea);
}

} // namespace

TEST(RequestQueue, TenEntriesThenDrops)
{
    RequestQueue q;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(q.post(makeRequest(44, i)));
    EXPECT_FALSE(q.post(makeRequest(45, 99))); // the 11th is dropped
    EXPECT_EQ(q.pending(), 10u);
    EXPECT_EQ(q.take()->value, 0);
    q.clear();
    EXPECT_FALSE(q.take().has_value());
}

TEST(LinkTask, IdentifiesAndPollsStatus)
{
    Rig rig;
    rig.connect();
    EXPECT_TRUE(rig.said("IDS_558"));
    EXPECT_TRUE(rig.waitFor([&] { return rig.statuses >= 2; }));
}

TEST(LinkTask, ReadsTheConfigurationRawAndCompressed)
{
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed);
        VirtualPanelOptions o;
        o.allowCompressed = compressed;
        Rig rig(o);
        rig.connect();
        EXPECT_EQ(rig.run(makeReadConfig("640287")), rw::Ok);
        ASSERT_TRUE(rig.image);
        EXPECT_EQ(rig.image->bytes(), rig.panel.image().bytes());
        EXPECT_TRUE(rig.said("IDS_133"));
    }
}

TEST(LinkTask, RefusedPasswordStopsTheRead)
{
    Rig rig;
    rig.connect();
    EXPECT_EQ(rig.run(makeReadConfig("000000")), rw::Refused);
    EXPECT_FALSE(rig.image);
    EXPECT_TRUE(rig.said("IDS_580"));
}

// A touch panel's screen block: sent with request 75, read back with 74
// (1500 bytes on the wire, the block's 1380 handed on); a slot the panel
// does not have is a failed read that hands nothing on.
TEST(LinkTask, ScreensOfATouchPanelGoAndComeBack)
{
    Rig rig;
    std::vector<QByteArray> received;
    QObject::connect(rig.task.get(), &LinkTask::dataReceived, [&](int code, int, const QByteArray& b) {
        if (code == rq::ReadScreens)
            received.push_back(b);
    });
    rig.connect();
    std::vector<uint8_t> block(kScreenSlotSize);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    Request w = makeScreens(true, 1);
    w.data = block;
    EXPECT_EQ(rig.run(std::move(w)), rw::OkChar);
    EXPECT_TRUE(rig.said("IDS_543"));
    const ScreenImage image = rig.panel.screens();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin() + kScreenSlotSize));

    EXPECT_EQ(rig.run(makeScreens(false, 1)), rw::OkChar);
    EXPECT_TRUE(rig.said("IDS_566"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));

    EXPECT_EQ(rig.run(makeScreens(false, 4)), -1);
    EXPECT_TRUE(rig.said("IDS_567"));
    EXPECT_EQ(received.size(), 1u);
}

TEST(LinkTask, WritesInEveryEncoding)
{
    struct Case {
        int choice;
        int changes;
    };
    for (const Case c : {Case{WriteFull, 3}, Case{WriteChanges, 3}, Case{WriteCompressed, 3}, Case{WriteAuto, 2},
                         Case{WriteAuto, 30}}) {
        SCOPED_TRACE(c.choice * 100 + c.changes);
        Rig rig({}, {}, 0.1);
        rig.connect();
        ASSERT_EQ(rig.run(makeReadConfig("640287")), rw::Ok); // the baseline
        const ConfigDatabase target = edited(*rig.image, c.changes);
        Request w = makeRequest(rq::WriteConfig, c.choice);
        w.data.assign(target.bytes().begin(), target.bytes().end());
        EXPECT_EQ(rig.run(std::move(w)), rw::Ok);
        EXPECT_TRUE(sameData(rig.panel.image(), target));
        EXPECT_TRUE(rig.said("IDS_573"));
        ASSERT_TRUE(rig.task->baseline());
        EXPECT_TRUE(sameData(*rig.task->baseline(), target));
    }
}

TEST(LinkTask, ReadsAreTriedAgainAfterAReplyIsGivenUp)
{
    const auto retrying = [](const Rig& rig, int attempt) {
        const QString t = QStringLiteral("retrying, %1 of 3").arg(attempt);
        return std::any_of(rig.messages.begin(), rig.messages.end(), [&](const QString& m) { return m.contains(t); });
    };
    { // Given up twice: the third attempt brings the configuration, then the events.
        VirtualPanelOptions o;
        o.liveEvents = false;
        o.faults.cancelledReplies = 2;
        Rig rig(o, {}, 0.1);
        rig.connect();
        EXPECT_EQ(rig.run(makeReadConfig("640287")), rw::Ok);
        ASSERT_TRUE(rig.image);
        EXPECT_EQ(rig.image->bytes(), rig.panel.image().bytes());
        EXPECT_TRUE(retrying(rig, 2));
        EXPECT_TRUE(retrying(rig, 3));
        EXPECT_EQ(rig.run(makeReadEvents(true)), 300);
    }
    { // Given up every time: a failed read after the third attempt.
        VirtualPanelOptions o;
        o.liveEvents = false;
        o.faults.cancelledReplies = 4;
        Rig rig(o, {}, 0.1);
        rig.connect();
        EXPECT_EQ(rig.run(makeReadEvents(true)), -1);
        EXPECT_TRUE(retrying(rig, 3));
        EXPECT_FALSE(retrying(rig, 4));
        EXPECT_TRUE(rig.said("IDS_561"));
    }
}

TEST(LinkTask, AWriteWithNoAnswerIsCheckedBeforeItIsRepeated)
{
    struct Case {
        int unanswered, lost;
        int32_t result;
        bool stored;
        int stores; // times the panel stored a configuration
    };
    // Stored but not answered: found stored, not written again. Lost: found
    // not stored, written again. Lost every time: a failed write.
    for (const Case c : {Case{1, 0, rw::Ok, true, 1}, Case{0, 1, rw::Ok, true, 1}, Case{0, 3, rw::TimedOut, false, 0}}) {
        SCOPED_TRACE(c.unanswered * 10 + c.lost);
        VirtualPanelOptions o;
        o.liveEvents = false;
        o.events = 0; // so that its log holds only what happens here
        o.faults.unansweredWrites = c.unanswered;
        o.faults.lostWrites = c.lost;
        Rig rig(o, {}, 0.1);
        const ConfigDatabase before = rig.panel.image();
        const ConfigDatabase target = edited(before, 3);
        rig.connect();
        Request w = makeRequest(rq::WriteConfig, WriteAuto);
        w.data.assign(target.bytes().begin(), target.bytes().end());
        EXPECT_EQ(rig.run(std::move(w)), c.result);
        EXPECT_TRUE(rig.said("DM_WRITE_CHECK"));
        EXPECT_TRUE(sameData(rig.panel.image(), c.stored ? target : before));
        EXPECT_TRUE(rig.said(c.stored ? "IDS_573" : "IDS_578"));
        const auto events = rig.panel.events();
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const EventBytes& e) { return e[7] == 27; }), c.stores);
    }
}

TEST(LinkTask, UnchangedAutoWriteSendsNothing)
{
    Rig rig;
    rig.connect();
    ASSERT_EQ(rig.run(makeReadConfig("640287")), rw::Ok);
    ASSERT_TRUE(rig.task->baseline());
    EXPECT_FALSE(rig.task->fullWriteDue());
    Request w = makeRequest(rq::WriteConfig, WriteAuto);
    w.data.assign(rig.image->bytes().begin(), rig.image->bytes().end());
    EXPECT_EQ(rig.run(std::move(w)), 0); // nothing sent
    EXPECT_FALSE(rig.said("IDS_572")); // no write started
    // Asked for the whole image, it sends it.
    Request full = makeRequest(rq::WriteConfig, WriteFull);
    full.data.assign(rig.image->bytes().begin(), rig.image->bytes().end());
    EXPECT_EQ(rig.run(std::move(full)), rw::Ok);
    EXPECT_TRUE(rig.said("IDS_572"));
}

// Nothing in a round trip waits on a clock of its own: each request is taken
// the moment the one before has ended, and each answer the moment it
// arrives. With the pause between requests set aside, fifty status requests
// one after another take much less than 50 ms apiece, which a task that
// looked for work or for the answer in slices of that size could not manage.
TEST(LinkTask, RoundTripsWaitForTheLinkAndNothingElse)
{
    constexpr int requests = 50;
    VirtualPanelOptions o;
    o.liveEvents = false;
    Rig rig(o, [](TaskOptions& t) { t.timings.afterRequestMs = 0; });
    rig.connect();

    // Each status request ends by posting the next one.
    int polls = 0;
    QEventLoop loop;
    QObject::connect(rig.task.get(), &LinkTask::requestDone, &loop, [&](int code, int result) {
        if (code == rq::Status && result == rw::Ok && ++polls == requests)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    rig.task->queue().post(rq::Status);
    loop.exec();
    const qint64 elapsed = clock.elapsed();

    ASSERT_EQ(polls, requests);
    EXPECT_LT(elapsed, requests * 50) << "ms for " << requests << " status requests";
}

TEST(LinkTask, CutLinkIsDetected)
{
    Rig rig({}, {}, 0.1);
    rig.connect();
    rig.theirs->close(); // the cable is pulled
    EXPECT_TRUE(rig.waitFor([&] { return rig.lost; }));
    EXPECT_TRUE(rig.waitFor([&] { return rig.finished; }));
    EXPECT_TRUE(rig.said("IDS_604"));
}

TEST(LinkTask, StopWhileWaitingForALongResultEndsPromptly)
{
    VirtualPanelOptions o;
    o.faults.noAck = true;
    o.faults.noAckAfter = 3; // silent from the fourth request on
    Rig rig(o);
    rig.connect();
    rig.task->queue().clear();
    rig.task->queue().post(makeFirmware(rq::RemoteUpdate, 0)); // waits up to 180 s
    rig.waitFor([&] { return rig.panel.requestsServed() >= 4; }, 5000);
    QElapsedTimer t;
    t.start();
    rig.task->stop();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(rig.task->isRunning());
}

// Stopping is safe at any moment of the task's life: while the port opens,
// during identify, mid-transfer, while it waits for a result word, while the
// panel restarts and the port is reopened. Random moments over many rounds,
// against the virtual panel on a pseudo-terminal paced like the USB link
// (the demo mode's set-up); run under ASan in the sanitizer tree.
// DM_STOP_ROUNDS / DM_STOP_SEED repeat it longer or another way.
TEST(LinkTask, StopsSafelyAtAnyMoment)
{
    const char* roundsEnv = std::getenv("DM_STOP_ROUNDS");
    const char* seedEnv = std::getenv("DM_STOP_SEED");
    const int rounds = roundsEnv ? std::atoi(roundsEnv) : 36;
    const unsigned seed = seedEnv ? static_cast<unsigned>(std::strtoul(seedEnv, nullptr, 10)) : 20261214u;
    std::mt19937 rng(seed);
    SCOPED_TRACE("DM_STOP_SEED=" + std::to_string(seed));

    for (int round = 0; round < rounds; ++round) {
        const int scenario = round % 6;
        const int stopAfterMs = std::uniform_int_distribution<int>(0, scenario == 0 ? 150 : 700)(rng);
        SCOPED_TRACE("round " + std::to_string(round) + " scenario " + std::to_string(scenario) + " stop after "
                     + std::to_string(stopAfterMs) + " ms");

        VirtualPanelOptions po;
        po.baudRate = 460800;
        po.restartMs = 100;
        po.idleRequestMs = 400;
        if (scenario == 4) { // silent after identify and the first status poll
            po.faults.noAck = true;
            po.faults.noAckAfter = 2;
        }
        VirtualPanel panel(po);
        PtyPort pty;
        ASSERT_TRUE(pty.ok()) << pty.error();
        std::thread serving([&] { servePty(panel, pty, false); });

        TaskOptions o;
        o.portName = QString::fromStdString(pty.slavePath());
        o.timings = LinkTimings{}.scaled(0.05);
        auto task = std::make_unique<LinkTask>(o);
        bool connected = false;
        QObject::connect(task.get(), &LinkTask::connected, [&](const SessionFacts&) {
            connected = true;
            switch (scenario) {
            case 1: task->queue().post(makeReadConfig("640287")); break;
            case 2: task->queue().post(makeReadEvents(false)); break;
            case 3: {
                Request w = makeRequest(rq::WriteConfig, WriteFull);
                const ConfigDatabase image = panel.image();
                w.data.assign(image.bytes().begin(), image.bytes().end());
                task->queue().post(std::move(w));
                break;
            }
            case 4: task->queue().post(makeRequest(rq::SetClock)); break;
            case 5: task->queue().post(makeRequest(rq::PanelRestart)); break;
            default: break;
            }
        });
        task->start();
        waitFor([] { return false; }, stopAfterMs);
        QElapsedTimer t;
        t.start();
        task->stop();
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_FALSE(task->isRunning());
        EXPECT_FALSE(task->isConnected());
        task.reset(); // and the object goes with nothing of it still running
        panel.stop();
        serving.join();
        (void)connected;
    }
}

TEST(LinkTask, ReconnectsWhenTheUsbPortComesBack)
{
    // The port is reached through a fixed name, as a udev link would give it;
    // the device behind it goes away and comes back as another pty.
    const std::string dir = "/tmp/dm-usb-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string link = dir + "/ttyPANEL";

    VirtualPanel panel;
    auto plug = [&](std::unique_ptr<PtyPort>& pty, std::unique_ptr<PtyChannel>& ch, std::thread& t) {
        pty = std::make_unique<PtyPort>();
        std::filesystem::remove(link);
        std::filesystem::create_symlink(pty->slavePath(), link);
        ch = std::make_unique<PtyChannel>(*pty, false);
        panel.clearStop();
        t = std::thread([&] { panel.serve(*ch); });
    };
    std::unique_ptr<PtyPort> pty;
    std::unique_ptr<PtyChannel> ch;
    std::thread serving;
    plug(pty, ch, serving);

    TaskOptions o;
    o.portName = QString::fromStdString(link);
    o.timings = LinkTimings{}.scaled(0.1);
    LinkTask task(o);
    int connects = 0;
    bool lost = false;
    QObject::connect(&task, &LinkTask::connected, [&](const SessionFacts&) { ++connects; });
    QObject::connect(&task, &LinkTask::linkLost, [&] { lost = true; });
    task.start();
    ASSERT_TRUE(waitFor([&] { return connects == 1; }, 20000));

    // Unplugged.
    panel.stop();
    serving.join();
    ch.reset();
    pty.reset();
    std::filesystem::remove(link);
    EXPECT_TRUE(waitFor([&] { return lost; }, 20000));

    // Plugged in again: the task finds the port and identifies the panel anew.
    plug(pty, ch, serving);
    EXPECT_TRUE(waitFor([&] { return connects == 2; }, 30000));

    task.stop();
    panel.stop();
    serving.join();
    std::filesystem::remove_all(dir);
}

namespace {

// A task that logs in to the relay simulator with short waits.
struct RelayRig {
    test::SimProcess relay;
    std::unique_ptr<LinkTask> task;
    std::vector<QString> messages;
    bool connected = false, finished = false;

    RelayRig(const std::string& simArgs, const char* key)
        : relay(SIM_EXE, "--relay 0 --baud 0 --no-live --key 0123456789abcdef --board-id RELAY0123PANEL45 " + simArgs)
    {
        const std::string addr = relay.address();
        TaskOptions o;
        o.medium = TaskOptions::Medium::Tcp;
        o.host = QString::fromStdString(addr.substr(0, addr.find(':')));
        o.port = static_cast<quint16>(std::stoi(addr.substr(addr.find(':') + 1)));
        o.login = true;
        o.boardId = "RELAY0123PANEL45";
        std::copy(key, key + 16, o.linkKey.begin());
        o.timings.smsHintMs = 0;
        o.timings.loginPauseMs = 10;
        o.timings.fatalPauseMs = 10;
        o.remoteIdentifyAttempts = 1;
        task = std::make_unique<LinkTask>(o);
        QObject::connect(task.get(), &LinkTask::message, [this](const QString& m, Beep, bool) { messages.push_back(m); });
        QObject::connect(task.get(), &LinkTask::connected, [this](const SessionFacts&) { connected = true; });
        QObject::connect(task.get(), &LinkTask::finished, [this] { finished = true; });
    }
    int count(const QString& part) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const QString& m) { return m.contains(part); }));
    }
};

} // namespace

TEST(LinkTaskRelay, UnknownAnswerIsRetriedTwentyTimes)
{
    RelayRig rig("--relay-answer WHATEVER", "0123456789abcdef");
    rig.task->start();
    ASSERT_TRUE(waitFor([&] { return rig.finished; }, 60000));
    EXPECT_EQ(rig.count(QStringLiteral("OTHER_PROBLEM")), 20);
    EXPECT_EQ(rig.count(QStringLiteral("(20/20)")), 1);
    EXPECT_EQ(rig.count(QString::fromStdString(tr("IDS_524", Lang::English))), 1);
    EXPECT_FALSE(rig.connected);
}

TEST(LinkTaskRelay, WrongKeyEndsAfterTheIdentifyAttempts)
{
    // The login does not involve the key; the link does: nothing the panel
    // says can be unscrambled, identify fails until the task gives up.
    RelayRig rig("", "ffffffffffffffff");
    rig.task->start();
    ASSERT_TRUE(waitFor([&] { return rig.finished; }, 90000));
    EXPECT_FALSE(rig.connected);
    EXPECT_EQ(rig.count(QString::fromStdString(tr("IDS_568", Lang::English))), 1);
    EXPECT_EQ(rig.count(QStringLiteral("(1/1)")), 1);
    EXPECT_EQ(rig.count(QString::fromStdString(tr("IDS_415", Lang::English))), 0); // not "incompatible device"
}
