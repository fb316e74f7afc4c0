// The virtual panel driven from the tool's side over an in-memory cable, with
// nothing but the core transfer and message layers on our end.
#include "sim/VirtualPanel.h"

#include "core/base/ByteOrder.h"
#include "core/config/Layout.h"
#include "core/config/Modules.h"
#include "core/protocol/Requests.h"
#include "core/protocol/MemoryChannel.h"
#include "core/status/StatusRecord.h"
#include "core/text/TextCodec.h"
#include "core/protocol/Xmodem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

using namespace dm;
using namespace std::chrono_literals;

namespace {

using Ms = std::chrono::milliseconds;

// Builds panel options with live events off, `events` entries already in the log and a fixed seed
// 7, so a panel's generated data repeats from run to run; DefaultBoardIdIsValidAndFollowsTheSeed
// relies on the same seed giving the same board id.
VirtualPanelOptions quiet(int events = 20)
{
    VirtualPanelOptions o;
    o.liveEvents = false;
    o.events = events;
    o.seed = 7;
    return o;
}

// A panel serving on its own thread, and the tool's end of the cable.
struct Rig {
    // Declared first, so it exists before the serving thread starts. The destructor joins that
    // thread before any member is destroyed.
    VirtualPanel panel;
    // Two ends of one in-memory cable: the Xmodem below drives toolEnd, and the serving thread
    // drives panelEnd.
    std::unique_ptr<MemoryChannel> toolEnd, panelEnd;
    // Held by pointer because it can only be built once toolEnd exists, inside the constructor
    // body.
    std::unique_ptr<Xmodem> xm;
    std::thread thread;
    // Set by the serving thread after it has written `end` and `endedAt`. Because the store is
    // atomic, a reader that sees it true also sees those two values. waitEnded polls it.
    std::atomic<bool> ended{false};
    SessionEnd end = SessionEnd::Stopped;
    std::chrono::steady_clock::time_point endedAt;

    // Starts serving at once: a test can send as soon as the constructor returns, and the panel
    // thread then answers. The link kind given here is the one passed to serve.
    explicit Rig(VirtualPanelOptions o = quiet(), LinkKind kind = LinkKind::Serial)
        : panel(std::move(o))
    {
        auto [a, b] = makeMemoryChannelPair();
        toolEnd = std::move(a);
        panelEnd = std::move(b);
        xm = std::make_unique<Xmodem>(*toolEnd);
        // A network session needs the tool's side switched to a direct link, keyed with the same
        // key the panel takes from its own COMM section. Without it the two ends would not
        // understand each other.
        if (kind == LinkKind::Network) {
            xm->directLink = true;
            xm->setLinkKey(keyOf(panel.image()));
        }
        // serve blocks until the session ends. Its outcome and the moment it ended are kept for
        // tests such as RestartEndsTheSession and CutConnectionEndsTheSessionPromptly.
        thread = std::thread([this, kind] {
            end = panel.serve(*panelEnd, kind);
            endedAt = std::chrono::steady_clock::now();
            ended = true;
        });
    }
    // stop must come before join: serve returns only when it is stopped, loses its peer or
    // restarts, so joining first could wait forever.
    ~Rig()
    {
        panel.stop();
        thread.join();
    }

    // Reads the whole COMM section and copies k.size() bytes from offset 13 into the key.
    // NetworkWriteTakesTheNewKeyAtOnce writes its 16-byte key to the same offset.
    static VmpcKey keyOf(const ConfigDatabase& image)
    {
        std::vector<uint8_t> comm(sectionDef(Sec::COMM).size);
        image.getSection("COMM", comm);
        VmpcKey k{};
        std::memcpy(k.data(), &comm[13], k.size());
        return k;
    }

    // A transfer counts as sent only when linkSend reports a positive result. Zero or negative is
    // taken as failure.
    bool send(const Request& r) { return xm->linkSend(messageBytes(r)) > 0; }
    bool send(std::span<const uint8_t> bytes) { return xm->linkSend(bytes) > 0; }
    std::vector<uint8_t> receive(std::size_t capacity)
    {
        // The buffer's size is the most a transfer may deliver. A failed or empty receive (n <= 0)
        // yields an empty vector, so callers can test success by the size alone.
        std::vector<uint8_t> buf(capacity);
        const int n = xm->linkReceive(buf);
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buf;
    }
    // The tool's wait for a result word.
    int32_t result(int seconds)
    {
        // Tries 4-byte receives until one delivers exactly 4 bytes, then decodes them. A receive
        // of any other size is discarded and the loop tries again. Each linkReceive waits on its
        // own, so the deadline can be overrun by up to one receive's wait before rw::TimedOut is
        // returned.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            uint8_t b[4];
            if (xm->linkReceive(b) == 4)
                return resultWord(b);
            if (std::chrono::steady_clock::now() > deadline)
                return rw::TimedOut;
            // A short pause between attempts that came back at once, so the loop does not spin.
            std::this_thread::sleep_for(1ms);
        }
    }
    IdentifyInfo identify()
    {
        // On a failed send an empty IdentifyInfo is returned, and callers then see compatible()
        // fail.
        if (!send(makeRequest(rq::Identify)))
            return {};
        // A failed receive gives parseIdentify an empty vector. The tests check the result with
        // compatible() rather than assuming the reply arrived.
        return parseIdentify(receive(kIdentifyReplyCapacity));
    }
    bool waitEnded(Ms limit)
    {
        // Polls every 5 ms and then returns the flag itself, so an end that lands just at the
        // limit still counts.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!ended && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return ended;
    }
};

BoardId idOf(std::string_view s)
{
    // Value-initialised, so a string shorter than the id leaves zeros after it. A longer one is
    // cut to id.size() bytes. The ids in these tests are 16 characters long.
    BoardId id{};
    std::memcpy(id.data(), s.data(), std::min(s.size(), id.size()));
    return id;
}

} // namespace

TEST(VirtualPanel, IdentifyReportsItsFacts)
{
    // Only the kind, software version and board id are set here. The hardware version 10 checked
    // below is the panel's own.
    auto o = quiet();
    o.identity.kind = 'u';
    o.identity.softVersion = 35;
    o.identity.boardId = idOf("AB12CD34EF56GH78");
    Rig rig(o);

    const IdentifyInfo info = rig.identify();
    EXPECT_TRUE(info.compatible());
    // The kind 'u' set above is what makes the panel report lte().
    EXPECT_TRUE(info.lte());
    EXPECT_EQ(info.softVersion, 35);
    EXPECT_EQ(info.hardVersion, 10);
    EXPECT_EQ(info.formatVersion, db::CurrentFormat);
    EXPECT_EQ(boardIdText(info.boardId), "AB12CD34EF56GH78");
    EXPECT_TRUE(info.boardIdValid());
    EXPECT_FALSE(info.modemType.empty());
    EXPECT_FALSE(info.modemSoftware.empty());
    // Over a serial line the panel does not claim a Wi-Fi/LAN link.
    EXPECT_EQ(info.fastLink, 0);
}

TEST(VirtualPanel, DefaultBoardIdIsValidAndFollowsTheSeed)
{
    // Options a and b differ only in the seed. Two panels built from a must agree on the board id,
    // and one built from b must not.
    auto a = quiet(), b = quiet();
    b.seed = 8;
    VirtualPanel pa(a), pa2(a), pb(b);
    // A bare IdentifyInfo serves only to run its boardIdValid check on the panel's id.
    IdentifyInfo info;
    info.boardId = pa.identity().boardId;
    EXPECT_TRUE(info.boardIdValid());
    EXPECT_EQ(pa.identity().boardId, pa2.identity().boardId);
    EXPECT_NE(pa.identity().boardId, pb.identity().boardId);
}

TEST(VirtualPanel, ReadsConfigurationRawOrCompressed)
{
    for (bool allowCompressed : {false, true}) {
        SCOPED_TRACE(allowCompressed);
        auto o = quiet();
        // With compression refused the image comes as it is. Allowed, the panel compresses it, and
        // parseConfigReply has to accept either form.
        o.allowCompressed = allowCompressed;
        Rig rig(o);
        // The same password that RefusesTheWrongCommunicationPassword shows the panel accepts by
        // default.
        ASSERT_TRUE(rig.send(makeReadConfig("640287")));
        // The result word comes first as a transfer of its own. The image follows as the next
        // receive.
        EXPECT_EQ(rig.result(10), rw::Ok);
        const auto reply = rig.receive(kConfigDatabaseSize);
        // The factory image is mostly zeros: compressed it is far smaller.
        if (allowCompressed)
            EXPECT_LT(reply.size(), kConfigDatabaseSize - 1024);
        else
            EXPECT_EQ(reply.size(), kConfigDatabaseSize);
        const auto image = parseConfigReply(reply);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bytes(), rig.panel.image().bytes());
        // The parsed image's stored CRC must agree with one computed over its bytes, whichever
        // form it travelled in.
        EXPECT_EQ(image->computedCrc(), image->storedCrc());
        WorkingRecords records;
        EXPECT_TRUE(unpackInto(*image, records));
    }
}

TEST(VirtualPanel, RefusesTheWrongCommunicationPassword)
{
    struct Case {
        const char* typed;
        bool refuseFault;
    };
    // The cases are a wrong password, an empty one, and the accepted one with the panel set to
    // refuse regardless. All three must give rw::Refused.
    for (const Case c : {Case{"640288", false}, Case{"", false}, Case{"640287", true}}) {
        SCOPED_TRACE(c.typed);
        auto o = quiet();
        o.faults.refusePassword = c.refuseFault;
        Rig rig(o);
        ASSERT_TRUE(rig.send(makeReadConfig(c.typed)));
        EXPECT_EQ(rig.result(10), rw::Refused);
        // Nothing follows the refusal: the next request is served at once.
        EXPECT_TRUE(rig.identify().compatible());
    }
    // A password set for the panel is the one it checks.
    auto o = quiet();
    Rig rig(o);
    // After setCommPassword the panel checks against the new password.
    ASSERT_TRUE(rig.panel.setCommPassword("abc"));
    ASSERT_TRUE(rig.send(makeReadConfig("abc")));
    EXPECT_EQ(rig.result(10), rw::Ok);
    EXPECT_TRUE(parseConfigReply(rig.receive(kConfigDatabaseSize)));
}

namespace {

// The panel's image with edits: `few` bytes changed, or a whole section
// rewritten (too many changes for a list, still compressible).
ConfigDatabase edited(const ConfigDatabase& base, bool many)
{
    // The base image is unpacked into records, edited there and packed again, so the result is a
    // valid image that differs from base only in the edits.
    Configuration c;
    EXPECT_TRUE(unpackInto(base, c.records()));
    auto opt = c.records()[Sec::OPT];
    // Rewrites the first 21 bytes of OPT with a terminated name.
    writeUtf8Field(opt.first(21), "Dom letniskowy", Terminator::Required);
    if (many) {
        auto text = c.records()[Sec::LOGTXT];
        // Fills the whole LOGTXT section except its last byte. The pattern string is 19 characters
        // long, so `i % 19` never reaches its terminating null.
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            text[i] = static_cast<uint8_t>("if (IN1) OUT1 = 1;\n"[i % 19]);
    }
    // The versions come from base, with the current format, so the rebuilt image differs from base
    // only in its records.
    c.panelVersions() = {base.softVersion(), base.hardVersion(), db::CurrentFormat};
    c.resetDatabase();
    // A full image must pack to exactly kConfigDatabaseSize bytes, or the image returned below is
    // incomplete.
    EXPECT_EQ(c.packConfiguration(), kConfigDatabaseSize);
    return c.database();
}

} // namespace

TEST(VirtualPanel, TakesAConfigurationInEveryEncoding)
{
    struct Case {
        WriteEncoding encoding;
        bool many;
    };
    // A change list suits a few edits, while compressed and full writes get the large edit. The
    // few-edit case keeps the list short enough to be chosen.
    for (const Case c : {Case{WriteEncoding::ChangeList, false}, Case{WriteEncoding::Compressed, true},
                         Case{WriteEncoding::Full, true}}) {
        SCOPED_TRACE(static_cast<int>(c.encoding));
        Rig rig;
        const ConfigDatabase baseline = rig.panel.image();
        const ConfigDatabase intended = edited(baseline, c.many);
        ASSERT_NE(intended.bytes(), baseline.bytes());
        // The assertion below makes sure the planner kept the requested encoding instead of
        // picking another.
        const WritePlan plan = planConfigWrite(intended, &baseline, c.encoding);
        ASSERT_EQ(plan.encoding, c.encoding);
        const int eventsBefore = static_cast<int>(rig.panel.events().size());

        // The header and the data go as two separate transfers, and the result word follows only
        // after both.
        ASSERT_TRUE(rig.send(plan.header()));
        ASSERT_TRUE(rig.send(plan.data));
        EXPECT_EQ(rig.result(7), rw::Ok);
        // The panel's image must match the intended one byte for byte, whatever encoding carried
        // it.
        EXPECT_EQ(rig.panel.image().bytes(), intended.bytes());
        // "Programming" is logged.
        const auto events = rig.panel.events();
        // The write must add exactly one event to the log.
        ASSERT_EQ(static_cast<int>(events.size()), eventsBefore + 1);
        EXPECT_EQ(events.back()[7], 27);
    }
}

TEST(VirtualPanel, RefusesADamagedConfigurationAndKeepsItsOwn)
{
    Rig rig;
    const ConfigDatabase before = rig.panel.image();
    const ConfigDatabase intended = edited(before, false);

    // An announced CRC that does not match the image.
    WritePlan full = planConfigWrite(intended, &before, WriteEncoding::Full);
    // XOR with a non-zero constant always changes the announced CRC, so it cannot match the image.
    full.crc ^= 0x5A5A;
    ASSERT_TRUE(rig.send(full.header()));
    ASSERT_TRUE(rig.send(full.data));
    // A result of 0 is the refusal here, and the image must stay as it was.
    EXPECT_EQ(rig.result(7), 0);
    EXPECT_EQ(rig.panel.image().bytes(), before.bytes());

    // A change list whose entry points past the data area.
    WritePlan list = planConfigWrite(intended, &before, WriteEncoding::ChangeList);
    ASSERT_EQ(list.encoding, WriteEncoding::ChangeList);
    // Overwrites the first 16-bit word of the change-list data with 40000.
    putU16(list.data, 0, 40000);
    ASSERT_TRUE(rig.send(list.header()));
    ASSERT_TRUE(rig.send(list.data));
    EXPECT_EQ(rig.result(7), 0);

    // A compressed stream cut short.
    WritePlan packed = planConfigWrite(intended, &before, WriteEncoding::Compressed);
    ASSERT_EQ(packed.encoding, WriteEncoding::Compressed);
    // Halving the stream cuts it off in the middle.
    packed.data.resize(packed.data.size() / 2);
    ASSERT_TRUE(rig.send(packed.header()));
    ASSERT_TRUE(rig.send(packed.data));
    EXPECT_EQ(rig.result(7), 0);

    // Checked once after all three bad writes: none of them may have touched the image.
    EXPECT_EQ(rig.panel.image().bytes(), before.bytes());
}

TEST(VirtualPanel, TouchPanelsConfirmAfterTheWrite)
{
    Rig rig;
    const ConfigDatabase before = rig.panel.image();
    Configuration c;
    ASSERT_TRUE(unpackInto(before, c.records()));
    // The existing comment names the device. Any change to DEV that the panel sees as a touch
    // panel is enough here.
    c.records()[Sec::DEV][9] = 1; // touch panel DXT:1 present
    c.panelVersions() = {before.softVersion(), before.hardVersion(), db::CurrentFormat};
    c.resetDatabase();
    ASSERT_EQ(c.packConfiguration(), kConfigDatabaseSize);
    // The plan is built with the bool-argument overload, as in NetworkWriteTakesTheNewKeyAtOnce.
    const WritePlan plan = planConfigWrite(c.database(), &before, false, false);
    ASSERT_TRUE(rig.send(plan.header()));
    ASSERT_TRUE(rig.send(plan.data));
    // Two result words come one after the other: the write's Ok within 7 s, then rw::OkChar within
    // a further 15 s.
    EXPECT_EQ(rig.result(7), rw::Ok);
    EXPECT_EQ(rig.result(15), rw::OkChar);
}

TEST(VirtualPanel, NetworkWriteTakesTheNewKeyAtOnce)
{
    Rig rig(quiet(), LinkKind::Network);
    // Over a network link the panel reports fastLink 1, where IdentifyReportsItsFacts sees 0 over
    // serial.
    EXPECT_EQ(rig.identify().fastLink, 1);

    const ConfigDatabase before = rig.panel.image();
    Configuration c;
    ASSERT_TRUE(unpackInto(before, c.records()));
    const char key[] = "q7w8e9r0t1y2u3i4";
    // Writes the new 16-byte key at COMM offset 13, where keyOf reads the panel's key.
    std::memcpy(&c.records()[Sec::COMM][13], key, 16);
    c.panelVersions() = {before.softVersion(), before.hardVersion(), db::CurrentFormat};
    c.resetDatabase();
    ASSERT_EQ(c.packConfiguration(), kConfigDatabaseSize);
    const WritePlan plan = planConfigWrite(c.database(), &before, false, false);
    ASSERT_TRUE(rig.send(plan.header()));
    ASSERT_TRUE(rig.send(plan.data));
    // As the tool does: the new key from the moment its data is out.
    rig.xm->loadLinkKey(c.records());
    EXPECT_EQ(rig.result(7), rw::Ok);
    EXPECT_EQ(boardIdText(rig.identify().boardId), boardIdText(rig.panel.identity().boardId));
}

TEST(VirtualPanel, EventTransferFraming)
{
    // Each block holds 50 events of 64 bytes, and there is always one block more than count / 50.
    // For example, 120 events come as 3 blocks, the last holding 20 events and then zeros; 50
    // events give 2 blocks, the second empty; 0 events give one empty block.
    for (int count : {0, 50, 120, 1500}) {
        SCOPED_TRACE(count);
        Rig rig(quiet(count));
        ASSERT_TRUE(rig.send(makeReadEvents(true)));
        // The result word carries the event count, which planEventRead must accept before the
        // blocks are read.
        const int32_t e = rig.result(10);
        ASSERT_EQ(e, count);
        const EventPlan plan = planEventRead(e);
        ASSERT_TRUE(plan.valid);
        std::vector<uint8_t> all;
        // Every block must arrive full size. A short one fails at once and names its block number.
        for (int b = 0; b < count / 50 + 1; ++b) {
            const auto block = rig.receive(kEventBlockSize);
            ASSERT_EQ(block.size(), kEventBlockSize) << "block " << b;
            all.insert(all.end(), block.begin(), block.end());
        }
        const auto events = rig.panel.events();
        ASSERT_EQ(static_cast<int>(events.size()), count);
        // Event i sits at offset 64 * i of the joined blocks and must equal the panel's own entry
        // i.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(0, std::memcmp(&all[64 * static_cast<std::size_t>(i)], events[static_cast<std::size_t>(i)].data(), 64)) << i;
        // Past the count the last block is empty.
        EXPECT_TRUE(std::all_of(all.begin() + 64 * count, all.end(), [](uint8_t x) { return x == 0; }));
        if (count > 0) {
            EXPECT_EQ(events.front()[0], 0xFF); // where the log begins
            EXPECT_EQ(events.front()[7], 37);   // with the panel's power-up
        }
        // Nothing more is pending: the next request is answered.
        EXPECT_TRUE(rig.identify().compatible());
    }
}

TEST(VirtualPanel, LastHundredEventsAreTheNewest)
{
    // 120 events in the log, but the read asks for the last hundred only.
    Rig rig(quiet(120));
    ASSERT_TRUE(rig.send(makeReadEvents(false)));
    // 100 events come in 100 / 50 + 1 = 3 blocks. The first entry sent is events[20] and the last
    // is events[119], the newest.
    ASSERT_EQ(rig.result(10), 100);
    std::vector<uint8_t> all;
    for (int b = 0; b < 3; ++b) {
        const auto block = rig.receive(kEventBlockSize);
        ASSERT_EQ(block.size(), kEventBlockSize);
        all.insert(all.end(), block.begin(), block.end());
    }
    const auto events = rig.panel.events();
    EXPECT_EQ(0, std::memcmp(all.data(), events[20].data(), 64));
    EXPECT_EQ(0, std::memcmp(&all[64 * 99], events[119].data(), 64));
}

TEST(VirtualPanel, ShortEventBlockFault)
{
    auto o = quiet(10);
    // The fault makes the panel send an event block shorter than kEventBlockSize. The receive must
    // still deliver something, but less than a full block.
    o.faults.shortEventBlock = true;
    Rig rig(o);
    ASSERT_TRUE(rig.send(makeReadEvents(true)));
    ASSERT_EQ(rig.result(10), 10);
    const auto block = rig.receive(kEventBlockSize);
    EXPECT_GT(block.size(), 0u);
    EXPECT_LT(block.size(), kEventBlockSize);
}

TEST(VirtualPanel, EventMemoryHoldsAtMost1500)
{
    // The log starts full at 1500 entries, and two output switches add two more.
    Rig rig(quiet(1500));
    // Each output switch is an event; the oldest go, and with them the marker.
    ASSERT_TRUE(rig.send(makeOutput(true, 2)));
    ASSERT_TRUE(rig.send(makeOutput(false, 2)));
    ASSERT_TRUE(rig.identify().compatible());
    const auto events = rig.panel.events();
    // The size stays at 1500 and the two oldest entries are dropped, among them the first, which
    // carried the 0xFF start marker.
    ASSERT_EQ(events.size(), 1500u);
    EXPECT_EQ(events.back()[7], 21);
    // The newest entry records output 2, the one just switched.
    EXPECT_EQ(events.back()[10], 2);
    EXPECT_NE(events.front()[0], 0xFF);
}

TEST(VirtualPanel, StatusRecordAndEngineeringReport)
{
    // Software version 34 gives the shorter record and 36 the extended one. The same version is
    // passed to decodeStatus so it knows which layout to expect.
    for (int soft : {34, 36}) {
        SCOPED_TRACE(soft);
        auto o = quiet();
        o.identity.softVersion = static_cast<uint8_t>(soft);
        Rig rig(o);
        ASSERT_TRUE(rig.send(makeRequest(rq::Status)));
        const auto record = rig.receive(kStatusCapacity);
        EXPECT_TRUE(statusLengthAccepted(record.size())) << record.size();
        const auto own = rig.panel.statusRecord();
        // The panel's own record is 1138 bytes from version 35 on and 1082 bytes before.
        EXPECT_EQ(own.size(), soft >= 35 ? 1138u : 1082u);
        const auto status = decodeStatus(record, static_cast<uint8_t>(soft));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->extended.has_value(), soft >= 35);
        EXPECT_EQ(status->modemState & 0x01, 0x01); // registered
        EXPECT_TRUE(status->acPresent());
        EXPECT_TRUE(status->clockSet());
        EXPECT_FALSE(status->configurationError());
        EXPECT_GE(status->signalQuality, 10);
        EXPECT_LE(status->signalQuality, 31);
        EXPECT_FALSE(status->operatorText().empty());
        EXPECT_GT(status->dcMilliVolts, 11000);
        EXPECT_EQ(status->zones[0].state, 3);
    }

    Rig rig;
    // With engineering mode on, each status reply is followed by a second transfer holding a text
    // report.
    ASSERT_TRUE(rig.send(makeRequest(rq::EngModeOn)));
    ASSERT_EQ(rig.result(3), rw::Ok);
    ASSERT_TRUE(rig.send(makeRequest(rq::Status)));
    const auto record = rig.receive(kStatusCapacity);
    ASSERT_TRUE(statusLengthAccepted(record.size()));
    // Bit 0 of byte 186 of the status record reflects engineering mode: set here, clear after
    // EngModeOff.
    EXPECT_EQ(record[186] & 0x01, 0x01);
    // The report has to be read, or it would sit ahead of the next request's reply.
    const auto report = rig.receive(kEngineeringReportCapacity);
    const std::string text(report.begin(), report.end());
    EXPECT_NE(text.find("+QENG:"), std::string::npos);

    ASSERT_TRUE(rig.send(makeRequest(rq::EngModeOff)));
    ASSERT_EQ(rig.result(3), rw::Ok);
    ASSERT_TRUE(rig.send(makeRequest(rq::Status)));
    EXPECT_EQ(rig.receive(kStatusCapacity)[186] & 0x01, 0);
    // Had a report still been queued, the identify reply would not be the next transfer and
    // compatible() would fail.
    EXPECT_TRUE(rig.identify().compatible()); // no report was pending
}

TEST(VirtualPanel, AnswersEachRequestAsTheToolExpects)
{
    struct Case {
        Request request;
        int32_t result;
    };
    // 12:00 on 15 June 2031, used by the clock check below.
    const ClockTime noon{2031, 6, 15, 12, 0, 0, 0, 1};
    // All cases run on one rig in this order, so their effects add up: service mode, the new board
    // id and the clock are all checked after the loop. The master code changes from 7294 before
    // DeleteCodes runs. A non-existent date (30 February), a short board id, a wrong old master
    // code and a remote update are each answered 0.
    const std::vector<Case> cases = {
        {makeRequest(rq::ClearEvents), rw::Ok},       {makeSetClock(noon), rw::Ok},
        {makeSetClock({2031, 2, 30, 1, 0, 0, 0, 1}), 0}, {makeTestEmail(), rw::Ok},
        {makeTestSms(""), rw::Ok},                    {makeTestPush(""), rw::Ok},
        {makeRequest(rq::EnterPin), rw::Ok},          {makeRequest(rq::ModemRestart), rw::Ok},
        {makeRequest(rq::NetworkRestart), rw::Ok},    {makeServiceMode(true), rw::Ok},
        {makeTouchBus(1), rw::OkChar},                {makeRequest(rq::ScreenLive), rw::OkChar},
        {makeWriteBoardId("ZX98CV76BN54ML32"), rw::Ok}, {makeWriteBoardId("too short"), 0},
        {makeFirmware(rq::RemoteUpdate, 0), 0},       {makeChangeMasterCode("0000", "1111"), 0},
        {makeChangeMasterCode("7294", "4321"), rw::Ok}, {makeRequest(rq::DeleteCodes), rw::Ok},
    };
    Rig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.code);
        ASSERT_TRUE(rig.send(c.request));
        EXPECT_EQ(rig.result(10), c.result);
    }
    EXPECT_TRUE(rig.panel.serviceMode());
    EXPECT_EQ(boardIdText(rig.panel.identity().boardId), "ZX98CV76BN54ML32");
    // The panel's time is read in local time, and only year and month are compared. A time-zone
    // shift of 12:00 on 15 June cannot change either.
    std::tm tm{};
    const std::time_t t = rig.panel.panelTime();
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2031);
    EXPECT_EQ(tm.tm_mon + 1, 6);

    // Requests with a text after their result word.
    ASSERT_TRUE(rig.send(makeFirmware(rq::FirmwareInfo, 1)));
    // Firmware info answers rw::Refused yet still sends its text. The wait is longer, at 30 s.
    EXPECT_EQ(rig.result(30), rw::Refused);
    const auto firmware = rig.receive(200);
    EXPECT_FALSE(readCp1250Field(firmware).empty());
    ASSERT_TRUE(rig.send(makeSmsCommand("1234 status")));
    EXPECT_NE(readCp1250Field(rig.receive(1024)).find("Strefa1"), std::string::npos);
    ASSERT_TRUE(rig.send(makeBusStatistics(false)));
    EXPECT_FALSE(readCp1250Field(rig.receive(350)).empty());
    ASSERT_TRUE(rig.send(makeRequest(rq::IdentifyModules)));
    const auto modules = rig.receive(kModuleListSize);
    ASSERT_TRUE(moduleListComplete(modules.size()));
    // The module list is made of 17-byte slot entries, and byte 10 of slot 4's entry is checked
    // here.
    EXPECT_EQ(modules[17 * 4 + 10], 1); // the KIM-8 expander answers

    // Unknown and reply-less requests leave the session in step.
    for (int code : {rq::BoltTest, rq::ReadModules, rq::RewriteModules, rq::ShutterCalibration, 99})
        ASSERT_TRUE(rig.send(makeRequest(code)));
    EXPECT_TRUE(rig.identify().compatible());
}

TEST(VirtualPanel, OutputsUserCodesAndScreensRoundTrip)
{
    Rig rig;
    // Output 0 on, 23 on, then 0 off leaves only bit 23 set, in both the status record and the
    // panel's state.
    ASSERT_TRUE(rig.send(makeOutput(true, 0)));
    ASSERT_TRUE(rig.send(makeOutput(true, 23)));
    ASSERT_TRUE(rig.send(makeOutput(false, 0)));
    ASSERT_TRUE(rig.send(makeRequest(rq::Status)));
    const auto status = rig.receive(kStatusCapacity);
    ASSERT_TRUE(statusLengthAccepted(status.size()));
    EXPECT_EQ(decodeStatus(status, 36)->outputs, 1u << 23);
    EXPECT_EQ(rig.panel.outputs(), 1u << 23);

    // User codes need the master code.
    ASSERT_TRUE(rig.send(makeUserCodes(rq::ReadCodes, "1111")));
    // A wrong master code gets 0 and no data follows. The right one gets Ok and then the codes as
    // their own transfer.
    EXPECT_EQ(rig.result(2), 0);
    ASSERT_TRUE(rig.send(makeUserCodes(rq::ReadCodes, "7294")));
    ASSERT_EQ(rig.result(2), rw::Ok);
    auto codes = rig.receive(kUserCodesSize);
    ASSERT_EQ(codes.size(), kUserCodesSize);
    EXPECT_EQ(readUtf8Field(std::span(codes).first(20)), "Jan");
    // Writes a name at offset 34 * 2, the third entry if the entries are 34 bytes long.
    writeUtf8Field(std::span(codes).subspan(34 * 2, 20), "Ewa", Terminator::Required);
    // A write is answered with Ok first, and only then does the tool send the codes as the next
    // transfer.
    ASSERT_TRUE(rig.send(makeUserCodes(rq::WriteCodes, "7294")));
    ASSERT_EQ(rig.result(2), rw::Ok);
    ASSERT_TRUE(rig.send(codes));
    // The panel stores the codes on its own thread, so a round trip is made before its state is
    // compared.
    ASSERT_TRUE(rig.identify().compatible());
    EXPECT_TRUE(std::equal(codes.begin(), codes.end(), rig.panel.userCodes().begin()));

    // Screens of touch panel 3: written, then read back in the 1500-byte form.
    std::vector<uint8_t> slot(kScreenSlotSize);
    // A pattern in which neighbouring bytes differ, so a shifted or partial copy fails the
    // comparison.
    for (std::size_t i = 0; i < slot.size(); ++i)
        slot[i] = static_cast<uint8_t>(i * 13);
    // Index 2 is touch panel 3, as the comment above counts them. The data goes as the transfer
    // after the request and is confirmed with rw::OkChar.
    ASSERT_TRUE(rig.send(makeScreens(true, 2)));
    ASSERT_TRUE(rig.send(slot));
    ASSERT_EQ(rig.result(10), rw::OkChar);
    ASSERT_TRUE(rig.send(makeScreens(false, 2)));
    ASSERT_EQ(rig.result(10), rw::OkChar);
    // The read answers rw::OkChar, then a kScreenTransferSize transfer whose first kScreenSlotSize
    // bytes must be the slot written.
    const auto back = rig.receive(kScreenTransferSize);
    ASSERT_EQ(back.size(), kScreenTransferSize);
    EXPECT_TRUE(std::equal(slot.begin(), slot.end(), back.begin()));
    // Panel index 4 is refused with 0.
    ASSERT_TRUE(rig.send(makeScreens(false, 4)));
    EXPECT_EQ(rig.result(10), 0);
}

TEST(VirtualPanel, RadioControllerBackupRoundTrip)
{
    Rig rig;
    std::vector<uint8_t> backup(3000);
    for (std::size_t i = 0; i < backup.size(); ++i)
        backup[i] = static_cast<uint8_t>(i * 7 + 1);
    // Stores the 3000-byte backup, sent as the transfer after the request. It is answered with
    // rw::OkChar and then a 512-byte transfer that must be read to stay in step.
    const uint8_t store[] = {2, 15};
    ASSERT_TRUE(rig.send(makeRadioController(store)));
    ASSERT_TRUE(rig.send(backup));
    ASSERT_EQ(rig.result(5), rw::OkChar);
    EXPECT_EQ(rig.receive(512).size(), 512u);

    // The fetch must give back exactly the bytes stored.
    const uint8_t fetch[] = {2, 14};
    ASSERT_TRUE(rig.send(makeRadioController(fetch)));
    ASSERT_EQ(rig.result(5), rw::OkChar);
    EXPECT_EQ(rig.receive(3000), backup);

    const uint8_t settings[] = {2, 7};
    ASSERT_TRUE(rig.send(makeRadioController(settings)));
    ASSERT_EQ(rig.result(5), rw::OkChar);
    // The settings answer is 512 bytes and begins with the character '4'.
    EXPECT_EQ(rig.receive(512).at(0), '4');
}

TEST(VirtualPanel, AudioUploadKeepsTheSessionInStep)
{
    Rig rig;
    // 2100 bytes: two full transfers of 1024 and a last one of 52.
    Request r = makeRequest(rq::AudioUpload);
    // An 11-byte payload: the file length as a 16-bit value at offset 0, then the file name from
    // offset 2.
    r.payload.assign(11, 0);
    putU16(r.payload, 0, 2100);
    std::memcpy(&r.payload[2], "1.amr", 5);
    ASSERT_TRUE(rig.send(r));
    const std::vector<uint8_t> file(2100, 0x3C);
    // The file goes in parts of at most 1024 bytes: 1024 + 1024 + 52 = 2100. The identify
    // afterwards shows the panel took all three parts and expects nothing more.
    ASSERT_TRUE(rig.send(std::span(file).first(1024)));
    ASSERT_TRUE(rig.send(std::span(file).subspan(1024, 1024)));
    ASSERT_TRUE(rig.send(std::span(file).subspan(2048)));
    EXPECT_TRUE(rig.identify().compatible());
}

TEST(VirtualPanel, StartsFromAConfigurationFile)
{
    Configuration c;
    // A panel is built only to get a valid factory image to edit.
    VirtualPanel factory(quiet());
    ASSERT_TRUE(unpackInto(factory.image(), c.records()));
    writeUtf8Field(c.records()[Sec::OPT].first(21), "Biuro", Terminator::Required);
    // Byte 5 of the second screen slot is marked, to check below that screens come from the file
    // too.
    c.screen()[kScreenSlotSize + 5] = 0x77;
    const char id[] = "FILE0BOARD0ID123";
    std::memcpy(c.boardId().data(), id, 16);
    // Software version 30 in the file, so the test can tell it apart from the panel's own 36.
    c.panelVersions() = {30, 10, db::CurrentFormat};
    // The process id in the name keeps runs that share the temp directory from using the same
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("dm-sim-" + std::to_string(::getpid()) + ".rpn");
    ASSERT_TRUE(saveConfigurationFile(c, path, FileCrypto::builtin()).ok());

    Rig rig;
    // Loaded into a panel that is already serving. The file is removed right away, since the panel
    // needs it only during the load.
    ASSERT_TRUE(rig.panel.loadConfiguration(path, FileCrypto::builtin()).ok());
    std::filesystem::remove(path);
    EXPECT_EQ(boardIdText(rig.identify().boardId), "FILE0BOARD0ID123");
    ASSERT_TRUE(rig.send(makeReadConfig("640287")));
    ASSERT_EQ(rig.result(10), rw::Ok);
    const auto image = parseConfigReply(rig.receive(kConfigDatabaseSize));
    ASSERT_TRUE(image);
    WorkingRecords records;
    ASSERT_TRUE(unpackInto(*image, records));
    EXPECT_EQ(readUtf8Field(records[Sec::OPT].first(21)), "Biuro");
    // The image carries this panel's software version, not the file's.
    EXPECT_EQ(image->softVersion(), 36);
    EXPECT_EQ(rig.panel.screens()[kScreenSlotSize + 5], 0x77);

    // A file that is not one changes nothing.
    const auto bad = std::filesystem::temp_directory_path() / ("dm-sim-bad-" + std::to_string(::getpid()) + ".rpn");
    { std::ofstream(bad) << "not a configuration"; }
    EXPECT_FALSE(rig.panel.loadConfiguration(bad, FileCrypto::builtin()).ok());
    std::filesystem::remove(bad);
    // After the failed load the image must still be the one read back above.
    EXPECT_EQ(rig.panel.image().bytes(), image->bytes());
}

TEST(VirtualPanel, RestartEndsTheSession)
{
    auto o = quiet();
    // The panel takes 200 ms to restart, after its Ok has gone out.
    o.restartMs = 200;
    Rig rig(o);
    ASSERT_TRUE(rig.send(makeRequest(rq::PanelRestart)));
    EXPECT_EQ(rig.result(10), rw::Ok);
    ASSERT_TRUE(rig.waitEnded(2s));
    EXPECT_EQ(rig.end, SessionEnd::Restarted);
    // The restart logs the same event code that EventTransferFraming finds for power-up.
    EXPECT_EQ(rig.panel.events().back()[7], 37);
}

TEST(VirtualPanel, CutConnectionEndsTheSessionPromptly)
{
    { // the tool's end goes away while the panel waits for a request
        Rig rig;
        ASSERT_TRUE(rig.identify().compatible());
        // Timed from just before the close, so the bound measures how fast serve notices that the
        // tool has gone.
        const auto cutAt = std::chrono::steady_clock::now();
        rig.toolEnd->close();
        ASSERT_TRUE(rig.waitEnded(1s));
        EXPECT_EQ(rig.end, SessionEnd::PeerGone);
        EXPECT_LT(rig.endedAt - cutAt, 400ms);
    }
    { // the panel's own line is cut in the middle of a reply
        auto o = quiet();
        // The panel's line dies after 600 bytes, inside the first block of the status reply.
        o.faults.line.cutAfterBytes = 600;
        Rig rig(o);
        ASSERT_TRUE(rig.send(makeRequest(rq::Status)));
        rig.toolEnd->setTimeScale(0.05); // our receiver gives up quickly
        // 1082 bytes is the shorter of the two record lengths, so any complete record would fail
        // this check.
        EXPECT_LT(rig.receive(kStatusCapacity).size(), 1082u);
        ASSERT_TRUE(rig.waitEnded(2s));
        EXPECT_EQ(rig.end, SessionEnd::PeerGone);
    }
}

TEST(VirtualPanel, StopWhileWaitingReturnsPromptly)
{
    Rig rig;
    // The pause lets serve settle into waiting for a request, so it is stopped while idle rather
    // than during start-up.
    std::this_thread::sleep_for(250ms);
    const auto t0 = std::chrono::steady_clock::now();
    rig.panel.stop();
    ASSERT_TRUE(rig.waitEnded(1s));
    EXPECT_EQ(rig.end, SessionEnd::Stopped);
    EXPECT_LT(rig.endedAt - t0, 300ms);
}

TEST(VirtualPanel, NoAcknowledgementFault)
{
    auto o = quiet();
    o.faults.noAck = true;
    // With noAckAfter set to 1, the first exchange still works and the panel stops acknowledging
    // after it.
    o.faults.noAckAfter = 1;
    Rig rig(o);
    ASSERT_TRUE(rig.identify().compatible());
    rig.toolEnd->setTimeScale(0.05); // our sender gives up quickly
    // Then nothing: the tool's send finds no receiver.
    EXPECT_LT(rig.xm->linkSend(messageBytes(makeRequest(rq::Identify))), 1);
}

TEST(VirtualPanel, PacingHoldsTheWireRate)
{
    auto o = quiet();
    // With compression off the whole image is sent. The timing starts after the result word, so
    // only the image's blocks are measured.
    o.baudRate = 230400;
    o.allowCompressed = false;
    Rig rig(o);
    ASSERT_TRUE(rig.send(makeReadConfig("640287")));
    ASSERT_EQ(rig.result(10), rw::Ok);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(rig.receive(kConfigDatabaseSize).size(), kConfigDatabaseSize);
    // 40 blocks of 1029 bytes at 23040 bytes a second: at least 1.78 s.
    EXPECT_GT(std::chrono::steady_clock::now() - t0, 1750ms);
}

namespace {

// The panel's image with its module table changed by `edit`.
ConfigDatabase withModuleTable(ConfigDatabase image, const std::function<void(std::span<uint8_t>)>& edit)
{
    // The image is taken by value and returned edited. writeCrc afterwards keeps the stored CRC
    // matching the changed DEV bytes.
    std::vector<uint8_t> dev(layout::dev::TableSize);
    EXPECT_TRUE(image.getSection("DEV", dev));
    edit(dev);
    EXPECT_TRUE(image.putSection("DEV", dev));
    image.writeCrc();
    return image;
}

void putRange(std::span<uint8_t> dev, int slot, int first, int count)
{
    // Module entries are 17 bytes per slot. The first input is zero-based: first 24 with count 8
    // covers inputs 25 to 32.
    dev[17 * static_cast<std::size_t>(slot) + layout::dev::FirstInput] = static_cast<uint8_t>(first);
    dev[17 * static_cast<std::size_t>(slot) + layout::dev::InputCount] = static_cast<uint8_t>(count);
}

std::vector<uint8_t> moduleListOf(Rig& rig)
{
    // The module list must be requested and read as one request and one receive, or the session
    // falls out of step.
    EXPECT_TRUE(rig.send(makeRequest(rq::IdentifyModules)));
    return rig.receive(kModuleListSize);
}

std::array<uint16_t, 32> linesOf(Rig& rig)
{
    EXPECT_TRUE(rig.send(makeRequest(rq::Status)));
    // If the record does not decode, zeros are returned, so the callers' comparisons fail instead
    // of touching an empty optional.
    const auto status = decodeStatus(rig.receive(kStatusCapacity), 36);
    EXPECT_TRUE(status);
    return status ? status->lines : std::array<uint16_t, 32>{};
}

} // namespace

TEST(VirtualPanel, ModuleListReportsTheModulesOnItsBus)
{
    auto o = quiet();
    // The modules the panel finds on its bus, by slot.
    o.detectedModules = {4, 8, 12};
    Rig rig(o);
    // KIM-8 supervised and renumbered to inputs 25-32; KIM-8R:2 supervised
    // but not on the bus.
    rig.panel.setImage(withModuleTable(rig.panel.image(), [](std::span<uint8_t> dev) {
        // Slot 4 is supervised and detected. Slot 9 is supervised but not in the detected list.
        dev[17 * 4 + layout::dev::Present] = 1;
        putRange(dev, 4, 24, 8);
        dev[17 * 9 + layout::dev::Present] = 1;
    }));

    // Only detected slots appear in the list: 4, 8 and 12, whatever the configuration supervises.
    const auto list = moduleListOf(rig);
    ASSERT_TRUE(moduleListComplete(list.size()));
    EXPECT_EQ(modules::detectedSlots(list), (std::vector<int>{4, 8, 12}));
    // The supervised module reports the configuration's ranges, the others
    // their factory ones (NXm-Lin: inputs from 33, past the panel's 32).
    EXPECT_EQ(modules::range(list, 4, RangeKind::Inputs), (modules::Range{24, 8}));
    // Slot 8 is not supervised, yet reports the same range {24, 8} as its factory default.
    EXPECT_EQ(modules::range(list, 8, RangeKind::Inputs), (modules::Range{24, 8}));
    EXPECT_EQ(modules::range(list, 12, RangeKind::Inputs), (modules::Range{32, 16}));
    EXPECT_EQ(modules::range(list, 12, RangeKind::Outputs), (modules::Range{16, 16}));
    // Slot 12's entry reports address 225.
    EXPECT_EQ(list[17 * 12 + layout::dev::Address], 225);
    EXPECT_EQ(list[17 * 4 + layout::dev::Present], 0); // the list says nothing of supervision

    // The status record's module table: the supervised ones, detected or not.
    ASSERT_TRUE(rig.send(makeRequest(rq::Status)));
    const auto status = decodeStatus(rig.receive(kStatusCapacity), 36);
    ASSERT_TRUE(status);
    // The status record's table follows supervision instead: slots 4 and 9, even though 9 was not
    // detected.
    EXPECT_EQ(modules::presentSlots(status->modules), (std::vector<int>{4, 9}));
    EXPECT_EQ(modules::range(status->modules, 4, RangeKind::Inputs), (modules::Range{24, 8}));

    // Scanning again and rewriting the list are not answered; the session
    // stays in step and the bus is what it was.
    ASSERT_TRUE(rig.send(makeRequest(rq::ReadModules)));
    ASSERT_TRUE(rig.send(makeRequest(rq::RewriteModules)));
    EXPECT_EQ(modules::detectedSlots(moduleListOf(rig)), (std::vector<int>{4, 8, 12}));

    // With nothing detected, every byte of the module list is zero, while the list keeps its
    // complete length.
    rig.panel.setDetectedModules({});
    const auto none = moduleListOf(rig);
    ASSERT_TRUE(moduleListComplete(none.size()));
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0; }));
}

TEST(VirtualPanel, LineMeasurementsOfTheDemoBoard)
{
    using modules::LineClass;
    Rig rig; // not live: no input is violated
    // Asks for a fresh status each time it is called, so it sees changes made since the last call.
    auto classes = [&] {
        std::vector<LineClass> c;
        for (uint16_t m : linesOf(rig))
            c.push_back(modules::classifyLine(m));
        return c;
    };
    // Inputs 1-4 are 2EOL lines, input 5 shorted, the rest open: the KIM-8
    // is on the bus but not supervised, so the panel numbers none of its inputs.
    std::vector<LineClass> expected(32, LineClass::OutOfRange);
    std::fill_n(expected.begin(), 4, LineClass::Ok);
    EXPECT_EQ(classes(), expected);
    const auto lines = linesOf(rig);
    // Index 4 is input 5: a reading below 100 is the short. Indices 5 and 31 read exactly the
    // open-line value.
    EXPECT_LT(lines[4], 100);
    EXPECT_EQ(lines[5], PanelModel::kOpenLine);
    EXPECT_EQ(lines[31], PanelModel::kOpenLine);

    // Supervised, it adds two 2EOL lines where its range starts (inputs 21, 22).
    rig.panel.setImage(withModuleTable(rig.panel.image(), [](std::span<uint8_t> dev) {
        dev[17 * 4 + layout::dev::Present] = 1;
        putRange(dev, 4, 20, 8);
    }));
    expected[20] = expected[21] = LineClass::Ok;
    EXPECT_EQ(classes(), expected);
    // ... but not when it is missing from the bus.
    rig.panel.setDetectedModules({5, 6, 7});
    expected[20] = expected[21] = LineClass::OutOfRange;
    EXPECT_EQ(classes(), expected);

    // Fixed measurements are reported as they are.
    std::array<uint16_t, 32> fixed{};
    // Values from 800 to 3900 in steps of 100, all different, so a swapped or shifted line would
    // fail the comparison.
    for (std::size_t i = 0; i < fixed.size(); ++i)
        fixed[i] = static_cast<uint16_t>(800 + 100 * i);
    rig.panel.setLineMeasurements(fixed);
    // Set through setLineMeasurements, they come back unchanged in the status record.
    EXPECT_EQ(linesOf(rig), fixed);
}
