// One damaged or lost byte at a time, at every kind of place of an exchange
// with the virtual panel: its blocks and answers on the way to the tool, the
// tool's request, answers and requests on the way to the panel. Each
// exchange must come through, and the link must stay in step for the next.
#include "sim/VirtualPanel.h"

#include "core/protocol/FaultyChannel.h"
#include "core/protocol/Requests.h"
#include "core/protocol/MemoryChannel.h"
#include "core/status/StatusRecord.h"
#include "core/protocol/Xmodem.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dm;

namespace {

using Kind = PlannedFault::Kind;

struct Case {
    const char* what;
    bool panelSide; // the fault is on what the panel sends
    PlannedFault fault;
};

std::string describe(const Case& c)
{
    static const char* kinds[] = {"drop", "corrupt", "delay"};
    std::string s = std::string(c.what) + ": " + kinds[static_cast<int>(c.fault.kind)];
    if (c.fault.controlByte < 0)
        s += " byte " + std::to_string(c.fault.offset) + " of block " + std::to_string(c.fault.occurrence);
    else
        s += " control byte " + std::to_string(c.fault.controlByte) + " #" + std::to_string(c.fault.occurrence);
    return s;
}

std::vector<Case> isolatedFaults()
{
    std::vector<Case> cases;
    for (Kind k : {Kind::Drop, Kind::Corrupt}) {
        // The status reply: blocks 1 and 2 of the panel's blocks (0 is the
        // identify reply), 1024 data bytes each.
        for (int block : {1, 2})
            for (int offset : {0, 1, 2, 3, 500, 1026, 1027, 1028})
                cases.push_back({"status reply", true, {k, -1, block, offset}});
        // The panel's answers to the status request (ACKs 2 and 3: its block
        // and its EOT) and the end of the reply (EOT 1).
        cases.push_back({"panel's ACK of the request", true, {k, xm::ACK, 2, 0}});
        cases.push_back({"panel's ACK of the request's end", true, {k, xm::ACK, 3, 0}});
        cases.push_back({"end of the status reply", true, {k, xm::EOT, 1, 0}});
        // The tool's status request (block 1 of the tool's, 69 bytes) ...
        for (int offset : {0, 1, 2, 30, 66, 67, 68})
            cases.push_back({"status request", false, {k, -1, 1, offset}});
        // ... its end, and the tool's answers to the reply (ACKs 2 to 4).
        cases.push_back({"end of the status request", false, {k, xm::EOT, 1, 0}});
        for (int ack : {2, 3, 4})
            cases.push_back({"tool's ACK of the reply", false, {k, xm::ACK, ack, 0}});
    }
    // Half a block held back longer than a receiver waits for a byte: its
    // tail comes after the receiver has given up on it.
    for (int block : {1, 2})
        cases.push_back({"status reply held back", true, {Kind::Delay, -1, block, 600}});
    return cases;
}

bool statusRound(Xmodem& xm)
{
    // A request whose blocks all came through is answered, also when the
    // answer to its end was lost: the reply is the confirmation.
    if (xm.linkSend(messageBytes(makeRequest(rq::Status))) < 1 && !xm.endUnconfirmed())
        return false;
    std::vector<uint8_t> record(kStatusCapacity);
    const int n = xm.linkReceive(record);
    return n > 0 && statusLengthAccepted(static_cast<std::size_t>(n))
        && decodeStatus(std::span(record).first(static_cast<std::size_t>(n)), 36).has_value();
}

} // namespace

TEST(TransferFaults, AnIsolatedFaultIsAlwaysRecovered)
{
    // Both sides' waits shrunk alike, so they cross as they would in real time.
    // Not much smaller: on a loaded machine the scaled waits get too short
    // for the threads to keep their timing.
    constexpr double kScale = 0.4;
    for (const Case& c : isolatedFaults()) {
        SCOPED_TRACE(describe(c));
        VirtualPanelOptions o;
        o.liveEvents = false;
        o.events = 0;
        FaultPlan toolPlan;
        toolPlan.delayMs = 210;
        if (c.panelSide) {
            o.faults.line.planned = {c.fault};
            o.faults.line.delayMs = 210;
        } else {
            toolPlan.planned = {c.fault};
        }
        VirtualPanel panel(o);
        auto [toolEnd, panelEnd] = makeMemoryChannelPair();
        toolEnd->setTimeScale(kScale);
        panelEnd->setTimeScale(kScale);
        FaultyChannel toolLine(*toolEnd, toolPlan);
        toolLine.setSleep([](int ms) { std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(ms * 1000 * kScale))); });
        Xmodem xm(toolLine);
        std::thread t([&, p = panelEnd.get()] { panel.serve(*p); });

        const uint8_t id[1] = {rq::Identify};
        std::vector<uint8_t> reply(kIdentifyReplyCapacity);
        const bool identified = xm.linkSend(id) > 0 && xm.linkReceive(reply) > 0 && parseIdentify(reply).compatible();
        const bool first = identified && statusRound(xm);
        const bool second = first && statusRound(xm);
        EXPECT_TRUE(identified && first && second);
        panel.stop();
        toolEnd->close();
        t.join();
    }
}

namespace {

// The tool's end of the cable, counting the start requests it sends.
class CountingLine : public ByteChannel {
public:
    explicit CountingLine(ByteChannel& inner)
        : inner_(inner)
    {
    }
    int readByte(int timeoutMs) override { return inner_.readByte(timeoutMs); }
    bool writeBytes(std::span<const uint8_t> bytes) override
    {
        requests += bytes.size() == 1 && bytes[0] == xm::CRC_REQUEST;
        return inner_.writeBytes(bytes);
    }
    void purgeInput() override { inner_.purgeInput(); }
    void flushOutput() override { inner_.flushOutput(); }
    int requests = 0;

private:
    ByteChannel& inner_;
};

} // namespace

TEST(BackToBackTransfers, APanelThatPurgesLiterallyLosesNoRequest)
{
    // The event transfers follow each other: the panel purges its input once
    // it has read our answer to its EOT, and with it whatever came in the
    // same USB frame. Our request for the next transfer must come after
    // that, or it is lost and the next one comes only a header wait later.
    VirtualPanelOptions o;
    o.liveEvents = false;
    o.events = 400;
    o.literalPurge = true;
    VirtualPanel panel(o);
    auto [toolEnd, panelEnd] = makeMemoryChannelPair();
    CountingLine line(*toolEnd);
    Xmodem xm(line);
    std::thread t([&, p = panelEnd.get()] { panel.serve(*p); });
    ASSERT_GT(xm.linkSend(messageBytes(makeReadEvents(true))), 0);
    line.requests = 0;
    const EventReadOutcome out = receiveEvents(xm);
    EXPECT_EQ(out.kind, EventReadOutcome::Kind::Ok);
    // The count and 9 blocks: 10 transfers, a request each (and a spare
    // now and then on a busy machine).
    EXPECT_LE(line.requests, 13);
    panel.stop();
    toolEnd->close();
    t.join();
}
