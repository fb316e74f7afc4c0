#include "core/config/Configuration.h"
#include "core/base/Crc16.h"
#include "core/protocol/FaultyChannel.h"
#include "core/protocol/MemoryChannel.h"
#include "core/base/VmpcCrypt.h"
#include "core/protocol/Xmodem.h"

#include "../Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace dm;
using dm::test::randomBytes;

namespace {

// Waits of 400 ms become 8 ms in the tests that run into time-outs; the
// others keep real time, so a busy machine cannot turn a late answer into a
// retry.
constexpr double kFast = 0.02;


// Both ends of a cable; `ours` drives the code under test, the peer end is
// worked by a test thread with raw channel calls.
struct Cable {
    std::unique_ptr<MemoryChannel> ours, peer;
    Xmodem xm;
    std::thread thread;

    explicit Cable(double timeScale = 1.0)
        : Cable(makeMemoryChannelPair(), timeScale)
    {
    }
    Cable(std::pair<std::unique_ptr<MemoryChannel>, std::unique_ptr<MemoryChannel>> p, double timeScale)
        : ours(std::move(p.first))
        , peer(std::move(p.second))
        , xm(*ours)
    {
        ours->setTimeScale(timeScale);
        peer->setTimeScale(timeScale);
        xm.setSleep([](int) {});
    }
    ~Cable()
    {
        if (thread.joinable())
            thread.join();
    }
    void runPeer(std::function<void(MemoryChannel&)> f)
    {
        thread = std::thread([this, f = std::move(f)] { f(*peer); });
    }
    void join() { thread.join(); }
};

int rd(MemoryChannel& c, int ms = 2000)
{
    return c.readByte(ms);
}

void put(MemoryChannel& c, std::initializer_list<uint8_t> bytes)
{
    const std::vector<uint8_t> v(bytes);
    c.writeBytes(v);
}

struct Block {
    uint8_t header = 0, number = 0, complement = 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> check;
};

// A minimal receiver: asks with `start`, records every block, ACKs them and the EOT.
std::vector<Block> receiveBlocks(MemoryChannel& c, uint8_t start)
{
    std::vector<Block> blocks;
    put(c, {start});
    for (;;) {
        const int h = rd(c);
        if (h == xm::EOT) {
            put(c, {xm::ACK});
            return blocks;
        }
        if (h < 0)
            return blocks;
        Block b;
        b.header = static_cast<uint8_t>(h);
        b.number = static_cast<uint8_t>(rd(c));
        b.complement = static_cast<uint8_t>(rd(c));
        const std::size_t size = h == xm::STX ? 1024 : h == xm::SOH ? 128 : 64;
        for (std::size_t i = 0; i < size; ++i)
            b.data.push_back(static_cast<uint8_t>(rd(c)));
        for (int i = 0; i < (start == 'C' ? 2 : 1); ++i)
            b.check.push_back(static_cast<uint8_t>(rd(c)));
        blocks.push_back(std::move(b));
        put(c, {xm::ACK});
    }
}

std::vector<uint8_t> makeBlock(uint8_t header, uint8_t number, std::vector<uint8_t> data, bool goodComplement = true)
{
    const std::size_t size = header == xm::STX ? 1024 : header == xm::SOH ? 128 : 64;
    data.resize(size, 0);
    std::vector<uint8_t> b{header, number, static_cast<uint8_t>(goodComplement ? 255 - number : 0)};
    b.insert(b.end(), data.begin(), data.end());
    const uint16_t crc = crc16Xmodem(data);
    b.push_back(static_cast<uint8_t>(crc >> 8));
    b.push_back(static_cast<uint8_t>(crc));
    return b;
}

} // namespace

TEST(XmodemSend, FramingByPayloadLength)
{
    struct Case {
        std::size_t length;
        uint8_t header;
        std::size_t blocks;
        int result;
    };
    const Case cases[] = {
        {1, xm::SHORT, 1, 64},    {64, xm::SHORT, 2, 128},   {65, xm::SOH, 1, 128},
        {128, xm::SOH, 2, 256},   {1023, xm::SOH, 8, 1024},  {1024, xm::STX, 2, 2048},
        {1025, xm::STX, 2, 2048}, {40440, xm::STX, 40, 40960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Cable k;
        std::vector<Block> got;
        k.runPeer([&](MemoryChannel& p) { got = receiveBlocks(p, 'C'); });
        const auto payload = randomBytes(c.length, static_cast<unsigned>(c.length));
        EXPECT_EQ(k.xm.xmodemSend(payload), c.result);
        k.join();
        ASSERT_EQ(got.size(), c.blocks);
        std::vector<uint8_t> joined;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].header, c.header);
            EXPECT_EQ(got[i].number, i + 1);
            EXPECT_EQ(got[i].complement, 254 - i);
            const uint16_t crc = crc16Xmodem(got[i].data);
            EXPECT_EQ(got[i].check, (std::vector<uint8_t>{uint8_t(crc >> 8), uint8_t(crc)})); // high byte first
            joined.insert(joined.end(), got[i].data.begin(), got[i].data.end());
        }
        // Payload, one pad byte, zeros to the end of the block.
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), joined.begin()));
        EXPECT_EQ(joined[c.length], xm::PAD);
        EXPECT_TRUE(std::all_of(joined.begin() + static_cast<long>(c.length) + 1, joined.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(k.xm.progress, 100);
    }
}

TEST(XmodemSend, ChecksumModeWhenReceiverStartsWithNak)
{
    Cable k;
    std::vector<Block> got;
    k.runPeer([&](MemoryChannel& p) { got = receiveBlocks(p, xm::NAK); });
    const std::vector<uint8_t> payload{1, 2, 3};
    EXPECT_EQ(k.xm.xmodemSend(payload), 64);
    k.join();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].check.size(), 1u);
    EXPECT_EQ(got[0].check[0], (1 + 2 + 3 + xm::PAD) & 0xFF);
}

// What both rule sets share: the panel's (to the letter) and ours.
class XmodemRules : public ::testing::TestWithParam<Xmodem::Rules> {
};
INSTANTIATE_TEST_SUITE_P(, XmodemRules, ::testing::Values(Xmodem::Rules::Panel, Xmodem::Rules::Tool),
                         [](const auto& p) { return p.param == Xmodem::Rules::Panel ? "Panel" : "Tool"; });

TEST_P(XmodemRules, SenderCancelAndSilence)
{
    { // Two CANs while waiting for the start: -1 after an ACK.
        Cable k;
        k.xm.setRules(GetParam());
        int answer = -1;
        k.runPeer([&](MemoryChannel& p) {
            put(p, {xm::CAN, xm::CAN});
            answer = rd(p);
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>(10, 1)), xr::Aborted);
        k.join();
        EXPECT_EQ(answer, xm::ACK);
    }
    { // A single CAN followed by another byte is ignored.
        Cable k;
        k.xm.setRules(GetParam());
        std::vector<Block> got;
        k.runPeer([&](MemoryChannel& p) {
            put(p, {xm::CAN, 'x'});
            got = receiveBlocks(p, 'C');
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>(10, 1)), 64);
        k.join();
        EXPECT_EQ(got.size(), 1u);
    }
    { // Two CANs in answer to a block.
        Cable k;
        k.xm.setRules(GetParam());
        k.runPeer([&](MemoryChannel& p) {
            put(p, {'C'});
            for (int i = 0; i < 3 + 64 + 2; ++i)
                rd(p);
            put(p, {xm::CAN, xm::CAN});
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>(10, 1)), xr::Aborted);
    }
    { // Nobody asks: -2 after 16 waits, then three CANs.
        Cable k(kFast);
        k.xm.setRules(GetParam());
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>(10, 1)), xr::NoStart);
        std::vector<int> tail;
        for (int c; (c = k.peer->readByte(10)) >= 0;)
            tail.push_back(c);
        EXPECT_EQ(tail, (std::vector<int>{xm::CAN, xm::CAN, xm::CAN}));
    }
    { // Blocks never acknowledged: four sendings, then -4.
        Cable k(kFast);
        k.xm.setRules(GetParam());
        int blocksSeen = 0;
        k.runPeer([&](MemoryChannel& p) {
            put(p, {'C'});
            // Until the sender leaves the line (it closes its end below).
            for (int c; (c = rd(p, 1000000)) >= 0;)
                if (c == xm::SHORT)
                    ++blocksSeen;
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>(10, 1)), xr::NotAcknowledged);
        k.ours->close();
        k.join();
        EXPECT_EQ(blocksSeen, 4);
    }
}

TEST_P(XmodemRules, ReceiverBlockRules)
{
    { // Wrong complement: NAK, then the good block is stored.
        Cable k;
        k.xm.setRules(GetParam());
        std::vector<int> answers;
        k.runPeer([&](MemoryChannel& p) {
            EXPECT_EQ(rd(p), 'C');
            p.writeBytes(makeBlock(xm::SHORT, 1, {7, 7}, false));
            answers.push_back(rd(p));
            p.writeBytes(makeBlock(xm::SHORT, 1, {7, 7}));
            answers.push_back(rd(p));
            put(p, {xm::EOT});
            answers.push_back(rd(p));
        });
        std::vector<uint8_t> buf(64);
        EXPECT_EQ(k.xm.xmodemReceive(buf), 64);
        k.join();
        EXPECT_EQ(answers, (std::vector<int>{xm::NAK, xm::ACK, xm::ACK}));
        EXPECT_EQ(buf[0], 7);
    }
    { // A repeat of the previous block (its sender did not hear our ACK) is
      // acknowledged, not stored; the fourth repeat in a row ends the transfer.
        Cable k;
        k.xm.setRules(GetParam());
        std::vector<int> answers;
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            p.writeBytes(makeBlock(xm::SHORT, 1, {1}));
            answers.push_back(rd(p));
            for (int i = 0; i < 4; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the sender's wait for an answer
                p.writeBytes(makeBlock(xm::SHORT, 1, {9}));
                answers.push_back(rd(p));
            }
        });
        std::vector<uint8_t> buf(256);
        EXPECT_EQ(k.xm.xmodemReceive(buf), xr::TooManyRepeats);
        k.join();
        EXPECT_EQ(answers, (std::vector<int>{xm::ACK, xm::ACK, xm::ACK, xm::ACK, xm::CAN}));
        EXPECT_EQ(buf[0], 1);
        EXPECT_EQ(buf[64], 0);
    }
    { // A capacity smaller than the block: the rest is acknowledged and dropped.
        Cable k;
        k.xm.setRules(GetParam());
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            p.writeBytes(makeBlock(xm::SHORT, 1, {1, 2, 3, 4, 5, 6}));
            rd(p);
            put(p, {xm::EOT});
            rd(p);
        });
        std::vector<uint8_t> buf(4);
        EXPECT_EQ(k.xm.xmodemReceive(buf), 4);
        EXPECT_EQ(buf, (std::vector<uint8_t>{1, 2, 3, 4}));
    }
    { // Two CANs while waiting for a header.
        Cable k;
        k.xm.setRules(GetParam());
        int answer = -1;
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            put(p, {xm::CAN, xm::CAN});
            while ((answer = rd(p)) == 'C') {
            }
        });
        std::vector<uint8_t> buf(64);
        EXPECT_EQ(k.xm.xmodemReceive(buf), xr::Aborted);
        k.join();
        EXPECT_EQ(answer, xm::ACK);
    }
    { // Silence: 16 requests, then -2. The panel cancels; we do not, as no
      // transfer has begun that could be cancelled.
        Cable k(kFast);
        k.xm.setRules(GetParam());
        std::vector<uint8_t> buf(64);
        EXPECT_EQ(k.xm.xmodemReceive(buf), xr::NoStart);
        int requests = 0, cans = 0;
        for (int c; (c = k.peer->readByte(10)) >= 0;)
            (c == 'C' ? requests : cans) += 1;
        EXPECT_EQ(requests, 16);
        EXPECT_EQ(cans, GetParam() == Xmodem::Rules::Panel ? 3 : 0);
    }
}

// Ours only: leftovers of earlier exchanges are not taken for this one, and
// no sending gets more than one answer.
TEST(XmodemToolRules, ReceiverIgnoresWhatBelongsToEarlierTransfers)
{
    { // Ends of an earlier transfer already waiting: dropped unread. One
      // sent again after our request: answered, and not taken as the end.
        Cable k;
        put(*k.peer, {xm::EOT, xm::EOT, xm::EOT});
        std::vector<int> answers;
        k.runPeer([&](MemoryChannel& p) {
            EXPECT_EQ(rd(p), 'C');
            put(p, {xm::EOT});
            answers.push_back(rd(p));
            while (rd(p, 100) == 'C') {
            }
            p.writeBytes(makeBlock(xm::SHORT, 1, {5}));
            answers.push_back(rd(p));
            put(p, {xm::EOT});
            answers.push_back(rd(p));
        });
        std::vector<uint8_t> buf(64);
        EXPECT_EQ(k.xm.xmodemReceive(buf), 64);
        k.join();
        EXPECT_EQ(answers, (std::vector<int>{xm::ACK, xm::ACK, xm::ACK}));
        EXPECT_EQ(buf[0], 5);
        EXPECT_EQ(k.xm.counters().staleEnds, 1);
    }
    { // A repeat sent before its sender read our ACK (it took a stale byte
      // for the answer): our ACK answers the repeat, so it gets no other.
        Cable k;
        std::vector<int> answers;
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            std::vector<uint8_t> two = makeBlock(xm::SHORT, 1, {3});
            const auto again = two;
            two.insert(two.end(), again.begin(), again.end());
            p.writeBytes(two);
            answers.push_back(rd(p));
            answers.push_back(rd(p, 300));
            p.writeBytes(makeBlock(xm::SHORT, 2, {4}));
            answers.push_back(rd(p));
            put(p, {xm::EOT});
            answers.push_back(rd(p));
        });
        std::vector<uint8_t> buf(128);
        EXPECT_EQ(k.xm.xmodemReceive(buf), 128);
        k.join();
        EXPECT_EQ(answers, (std::vector<int>{xm::ACK, -1, xm::ACK, xm::ACK}));
        EXPECT_EQ(buf[64], 4);
    }
    { // A block that stops short is asked for again; the sender's repeat
      // comes through.
        Cable k;
        std::vector<int> answers;
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            auto b = makeBlock(xm::SHORT, 1, {8});
            p.writeBytes(std::span(b).first(40));
            answers.push_back(rd(p));
            p.writeBytes(b);
            answers.push_back(rd(p));
            put(p, {xm::EOT});
            answers.push_back(rd(p));
        });
        std::vector<uint8_t> buf(64);
        EXPECT_EQ(k.xm.xmodemReceive(buf), 64);
        k.join();
        EXPECT_EQ(answers, (std::vector<int>{xm::NAK, xm::ACK, xm::ACK}));
    }
}

TEST(XmodemToolRules, SenderTakesOneAnswerPerSending)
{
    { // A 'C' that crossed our first block is no answer: one sending only.
        // An EOT while we wait for the start is a peer still ending its
        // transfer to us: it gets its ACK.
        Cable k;
        std::vector<int> seen;
        k.runPeer([&](MemoryChannel& p) {
            put(p, {xm::EOT});
            seen.push_back(rd(p));
            put(p, {'C'});
            for (int i = 0; i < 69; ++i)
                seen.push_back(rd(p));
            put(p, {'C'});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            put(p, {xm::ACK});
            seen.push_back(rd(p));
            put(p, {xm::ACK});
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>{1, 2, 3}), 64);
        k.join();
        ASSERT_EQ(seen.size(), 71u);
        EXPECT_EQ(seen[0], xm::ACK);
        EXPECT_EQ(seen[1], xm::SHORT);
        EXPECT_EQ(seen[70], xm::EOT);
    }
    { // The receiver took our end but its answer was lost: -5, and the
      // caller learns that every block came through.
        Cable k(kFast);
        k.runPeer([&](MemoryChannel& p) {
            put(p, {'C'});
            for (int i = 0; i < 69; ++i)
                rd(p);
            put(p, {xm::ACK});
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>{1}), xr::EotNotAcknowledged);
        EXPECT_TRUE(k.xm.endUnconfirmed());
    }
    { // ... or it asks for its next transfer at once: it took our end.
        Cable k;
        k.runPeer([&](MemoryChannel& p) {
            put(p, {'C'});
            for (int i = 0; i < 69; ++i)
                rd(p);
            put(p, {xm::ACK});
            EXPECT_EQ(rd(p), xm::EOT);
            put(p, {'C'});
        });
        EXPECT_EQ(k.xm.xmodemSend(std::vector<uint8_t>{1}), 64);
        EXPECT_FALSE(k.xm.endUnconfirmed());
    }
}

TEST(Xmodem, RoundTripsIncludingBlockNumberWrap)
{
    // 300000 bytes is 293 blocks of 1024: the block number wraps past 255.
    for (std::size_t n : {1ul, 64ul, 65ul, 1000ul, 40440ul, 96000ul, 300000ul}) {
        SCOPED_TRACE(n);
        Cable k;
        Xmodem receiver(*k.peer);
        const auto payload = randomBytes(n, static_cast<unsigned>(n));
        std::vector<uint8_t> buf(n);
        int received = 0;
        k.runPeer([&](MemoryChannel&) { received = receiver.xmodemReceive(buf); });
        EXPECT_GT(k.xm.xmodemSend(payload), 0);
        k.join();
        EXPECT_EQ(received, static_cast<int>(n));
        EXPECT_EQ(buf, payload);
    }
}

TEST(FastBlock, RoundTripAndReceiverChecks)
{
    { // A relay session to a cellular panel: linkSend picks the fast protocol
      // and scrambles; linkReceive unscrambles.
        Cable k;
        k.xm.relaySession = true;
        Xmodem receiver(*k.peer);
        receiver.setSleep([](int) {});
        receiver.relaySession = true;
        VmpcKey key{};
        key.fill('k');
        k.xm.setLinkKey(key);
        receiver.setLinkKey(key);
        const auto payload = randomBytes(1000, 3);
        std::vector<uint8_t> buf(2000);
        int received = 0;
        k.runPeer([&](MemoryChannel&) { received = receiver.linkReceive(buf); });
        EXPECT_EQ(k.xm.linkSend(payload), 1000);
        k.join();
        ASSERT_EQ(received, 1000);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buf.begin()));
    }
    { // Announced length above the capacity: -1, payload not read.
        Cable k;
        k.runPeer([&](MemoryChannel& p) {
            EXPECT_EQ(rd(p), 'C');
            put(p, {'S', 0x00, 0x01}); // 256
            put(p, {1, 2, 3});
        });
        std::vector<uint8_t> buf(100);
        EXPECT_EQ(k.xm.fastBlockReceive(buf), xr::Aborted);
        k.join();
        EXPECT_EQ(k.ours->readByte(50), 1); // still waiting unread
    }
    { // Wrong CRC: -2 and the buffer is left as received (not unscrambled).
        Cable k;
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            put(p, {'S', 3, 0, 10, 20, 30, 0x12, 0x34});
        });
        std::vector<uint8_t> buf(3);
        EXPECT_EQ(k.xm.fastBlockReceive(buf), xr::FastLost);
        EXPECT_EQ(buf, (std::vector<uint8_t>{10, 20, 30}));
    }
    { // The first length byte lost: -1 rather than a wrong length.
        Cable k(kFast);
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            put(p, {'S'});
        });
        std::vector<uint8_t> buf(300);
        EXPECT_EQ(k.xm.fastBlockReceive(buf), xr::Aborted);
    }
    { // No header: -3 after four rounds of 64 requests.
        Cable k(kFast);
        std::vector<uint8_t> buf(3);
        EXPECT_EQ(k.xm.fastBlockReceive(buf), xr::FastNoHeader);
        int requests = 0;
        while (k.peer->readByte(10) == 'C')
            ++requests;
        EXPECT_EQ(requests, 256);
    }
    { // A one-byte transfer shows 100 % (no division by length - 1).
        Cable k;
        k.runPeer([&](MemoryChannel& p) {
            rd(p);
            const uint16_t crc = crc16Xmodem(std::vector<uint8_t>{42});
            put(p, {'S', 1, 0, 42, uint8_t(crc), uint8_t(crc >> 8)});
        });
        std::vector<uint8_t> buf(1);
        EXPECT_EQ(k.xm.fastBlockReceive(buf), 1);
        EXPECT_EQ(k.xm.progress, 100);
    }
}

TEST(FastBlock, SenderWaitsForReadyAndPacesBySlices)
{
    Cable k;
    std::vector<int> pauses;
    k.xm.setSleep([&](int ms) { pauses.push_back(ms); });
    k.xm.fastLink = false;
    std::vector<uint8_t> wire;
    k.runPeer([&](MemoryChannel& p) {
        // Ask until the sender answers: it purges before it listens, so a
        // request sent too early is gone (as a real receiver keeps asking).
        int first;
        do {
            put(p, {'C'});
            first = rd(p, 100);
        } while (first < 0);
        wire.push_back(static_cast<uint8_t>(first));
        for (int c; (c = rd(p, 60000)) >= 0;) // until the sender closes its end
            wire.push_back(static_cast<uint8_t>(c));
    });
    const auto payload = randomBytes(600, 4);
    EXPECT_EQ(k.xm.fastBlockSend(payload), 600);
    k.ours->close();
    k.join();
    ASSERT_EQ(wire.size(), 3 + 600 + 2u);
    EXPECT_EQ(wire[0], 'S');
    EXPECT_EQ(wire[1] | (wire[2] << 8), 600);
    const uint16_t crc = crc16Xmodem(payload);
    EXPECT_EQ(wire[603], crc & 0xFF); // low byte first
    EXPECT_EQ(wire[604], crc >> 8);
    // After bytes 256 and 512; a cellular panel gets 250 ms, then 500 ms at the end.
    EXPECT_EQ(pauses, (std::vector<int>{250, 250, 500}));

    Cable none(kFast);
    EXPECT_EQ(none.xm.fastBlockSend(payload), xr::Aborted); // no ready signal
}

TEST(Xmodem, NetworkTransfersAreScrambledUnderTheLinkKey)
{
    Cable k;
    k.xm.directLink = true; // LAN: XMODEM, scrambled
    Configuration cfg;
    const char key[] = "0123456789abcdef";
    std::copy(key, key + 16, cfg.records()[Sec::COMM].begin() + 13);
    k.xm.loadLinkKey(cfg.records());
    EXPECT_EQ(std::string(k.xm.linkKey().begin(), k.xm.linkKey().end()), key);

    const std::vector<uint8_t> payload(100, 0x41);
    std::vector<uint8_t> raw(100);
    int n = 0;
    k.runPeer([&](MemoryChannel& p) {
        Xmodem plain(p); // sees the wire as it is
        n = plain.xmodemReceive(raw);
    });
    EXPECT_GT(k.xm.linkSend(payload), 0);
    k.join();
    ASSERT_EQ(n, 100);
    EXPECT_NE(raw, payload);
    VmpcCrypt(raw, k.xm.linkKey(), builtinLinkIv());
    EXPECT_EQ(raw, payload);
}

TEST(Xmodem, AbortStopsEveryOperationWithoutWriting)
{
    Cable k;
    k.xm.linkAbort = true;
    std::vector<uint8_t> data(10, 1), buf(10);
    EXPECT_EQ(k.xm.xmodemSend(data), xr::Aborted);
    EXPECT_EQ(k.xm.xmodemReceive(buf), xr::Aborted);
    EXPECT_EQ(k.xm.fastBlockSend(data), xr::Aborted);
    EXPECT_EQ(k.xm.fastBlockReceive(buf), xr::Aborted);
    EXPECT_EQ(k.xm.linkSend(data), xr::Aborted);
    EXPECT_EQ(k.xm.linkReceive(buf), xr::Aborted);
    EXPECT_EQ(k.ours->bytesWritten(), 0u);

    // Abort from another thread in the middle of a receive.
    Cable m;
    std::vector<uint8_t> big(1000);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m.xm.linkAbort = true;
    });
    EXPECT_EQ(m.xm.xmodemReceive(big), xr::Aborted);
    stopper.join();
}

TEST(Xmodem, BrokenChannel)
{
    // A serial port that fails sets the abort flag; the transfer ends at once.
    Cable k(kFast);
    k.peer->close();
    std::vector<uint8_t> buf(64);
    EXPECT_EQ(k.xm.xmodemReceive(buf), xr::Aborted);
    EXPECT_TRUE(k.xm.linkAbort);
}

TEST(Xmodem, FaultInjectionNeverYieldsAWrongPayload)
{
    // Dropped, corrupted and held-back bytes in both directions, between our
    // rules and the panel's either way and between two of ours: none hangs,
    // and our receiver either delivers exactly the payload or fails with a
    // negative result. (The panel's receiver takes a byte 0x04 in the tail
    // of a block it gave up on for the end, and may stop short: what it
    // stored is still right, and the panel checks a configuration's CRC.)
    constexpr double kFaultScale = 0.05;
    using R = Xmodem::Rules;
    for (const auto& [senderRules, receiverRules] : {std::pair{R::Panel, R::Tool}, std::pair{R::Tool, R::Panel}, std::pair{R::Tool, R::Tool}}) {
        SCOPED_TRACE(senderRules == R::Panel ? "panel sends" : receiverRules == R::Panel ? "panel receives" : "ours both");
        int delivered = 0, failed = 0;
        uint64_t faults = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            auto [a, b] = makeMemoryChannelPair();
            a->setTimeScale(kFaultScale);
            b->setTimeScale(kFaultScale);
            FaultPlan plan;
            plan.seed = seed;
            plan.dropPpm = 150;
            plan.corruptPpm = 150;
            plan.delayPpm = 150;
            plan.delayMs = 300;
            FaultyChannel senderLine(*a, plan);
            plan.seed = seed + 1000;
            plan.dropPpm = plan.corruptPpm = plan.delayPpm = 20000; // answers are few bytes
            FaultyChannel receiverLine(*b, plan);
            const auto scaled = [](int ms) {
                std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(ms * 1000 * kFaultScale)));
            };
            senderLine.setSleep(scaled);
            receiverLine.setSleep(scaled);
            Xmodem sender(senderLine), receiver(receiverLine);
            sender.setRules(senderRules);
            receiver.setRules(receiverRules);

            const std::size_t n = 1 + seed * 97 % 4000;
            const auto payload = randomBytes(n, seed);
            std::vector<uint8_t> buf(n);
            int got = 0;
            const auto start = std::chrono::steady_clock::now();
            std::thread t([&] { got = receiver.xmodemReceive(buf); });
            sender.xmodemSend(payload);
            a->close(); // a sender that gave up leaves the line
            t.join();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

            if (got >= 0 && receiverRules == R::Panel) {
                ASSERT_LE(got, static_cast<int>(n));
                EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, payload.begin()));
                delivered += got == static_cast<int>(n);
                failed += got < static_cast<int>(n);
            } else if (got >= 0) {
                EXPECT_EQ(got, static_cast<int>(n));
                EXPECT_EQ(buf, payload);
                ++delivered;
            } else {
                ++failed;
            }
            faults += senderLine.counts().dropped + senderLine.counts().corrupted + senderLine.counts().delayed
                    + receiverLine.counts().dropped + receiverLine.counts().corrupted + receiverLine.counts().delayed;
        }
        // The plan must really have hurt, and the protocol must have coped often.
        EXPECT_GT(faults, 40u);
        EXPECT_GT(delivered, 15);
        std::printf("fault injection (%s sends, %s receives): %d delivered, %d failed, %llu faults\n",
                    senderRules == R::Panel ? "panel" : "tool", receiverRules == R::Panel ? "panel" : "tool", delivered,
                    failed, static_cast<unsigned long long>(faults));
    }
}

// Damaged sendings of one block, as a receiver keeps them, given back by
// their vote; a byte no two copies agree on only by the block's own CRC.
TEST(XmodemRebuild, DamagedCopiesGiveTheBlockBackOrNothing)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> block(1028);
    block[0] = 7;
    block[1] = 255 - 7;
    for (std::size_t i = 2; i < 1026; ++i)
        block[i] = static_cast<uint8_t>(rng());
    const uint16_t crc = crc16Xmodem({block.data() + 2, 1024});
    block[1026] = static_cast<uint8_t>(crc >> 8);
    block[1027] = static_cast<uint8_t>(crc);
    const auto right = [&](std::span<const uint8_t> b) {
        return b.size() == block.size() && b[0] == 7 && b[1] == 248
            && crc16Xmodem({b.data() + 2, 1024}) == ((b[1026] << 8) | b[1027]);
    };
    using Copy = std::vector<uint8_t>;
    const auto lose = [](Copy c, std::initializer_list<std::size_t> at) {
        for (auto it = std::rbegin(at); it != std::rend(at); ++it)
            c.erase(c.begin() + static_cast<std::ptrdiff_t>(*it));
        return c;
    };
    const auto damage = [](Copy c, std::size_t at, uint8_t how = 0x5a) {
        c[at] ^= how;
        return c;
    };
    const auto cut = [](Copy c, std::size_t n) {
        c.resize(c.size() - n);
        return c;
    };
    struct Case {
        const char* name;
        std::vector<Copy> copies;
        bool withCheck;
        bool rebuilt;
    };
    const Case cases[] = {
        {"three damaged elsewhere", {damage(block, 10), damage(block, 500), damage(block, 1000)}, false, true},
        {"two and three bytes lost", {lose(block, {5, 600}), lose(block, {40, 41, 900}), damage(block, 77)}, false, true},
        {"all short of the last byte: by the CRC", {cut(block, 1), cut(block, 1), lose(cut(block, 1), {1024})}, true, true},
        {"all short of the last byte, no check", {cut(block, 1), cut(block, 1), cut(block, 1)}, false, false},
        {"one byte held by one copy only: by the CRC", {damage(block, 300), lose(block, {300}), cut(block, 0)}, true, true},
        {"two bytes in doubt", {damage(cut(block, 1), 209), cut(block, 1), damage(lose(block, {3, 4, 5}), 206, 0x33)}, true, false},
        {"too few copies", {damage(block, 10), damage(block, 500)}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = rebuildBlock(c.copies, block.size(), c.withCheck ? std::function(right) : nullptr);
        EXPECT_EQ(out.has_value(), c.rebuilt);
        if (out)
            EXPECT_TRUE(*out == block) << "another block"; // never
    }
}
