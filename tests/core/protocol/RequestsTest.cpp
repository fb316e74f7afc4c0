#include "core/base/ByteOrder.h"
#include "core/base/Crc16.h"
#include "core/protocol/Requests.h"
#include "core/protocol/MemoryChannel.h"
#include "core/protocol/Xmodem.h"
#include "../Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <thread>

using namespace dm;

namespace {

ConfigDatabase packedImage(unsigned seed)
{
    // Mostly empty records with a few names: compresses like a real image.
    Configuration c;
    for (int i = 0; i < 32; ++i)
        c.records()[Sec::INPUT][static_cast<std::size_t>(i) * 122] = static_cast<uint8_t>('A' + (seed + i) % 26);
    c.packConfiguration();
    return c.database();
}

ConfigDatabase withChanges(ConfigDatabase d, int changes)
{
    for (int i = 0; i < changes; ++i)
        d.bytes()[db::DataArea + 1000 + static_cast<std::size_t>(i) * 7] ^= 0x5A;
    d.writeCrc();
    return d;
}

} // namespace

TEST(ConfigWritePlan, EncodingChoice)
{
    const ConfigDatabase base = packedImage(1);

    const WritePlan same = planConfigWrite(base, &base, false, false);
    EXPECT_TRUE(same.unchanged);

    const ConfigDatabase c65 = withChanges(base, 65);
    const WritePlan p65 = planConfigWrite(c65, &base, false, false);
    EXPECT_EQ(p65.encoding, WriteEncoding::ChangeList);
    EXPECT_EQ(p65.code, 48);
    EXPECT_EQ(p65.data.size(), 195u);
    EXPECT_EQ(p65.crc, c65.storedCrc());
    const auto h = p65.header();
    EXPECT_EQ(h, (std::vector<uint8_t>{48, 195, 0, uint8_t(c65.storedCrc()), uint8_t(c65.storedCrc() >> 8)}));

    const WritePlan p66 = planConfigWrite(withChanges(base, 66), &base, false, false);
    EXPECT_EQ(p66.encoding, WriteEncoding::Compressed);
    EXPECT_EQ(p66.code, 52);
    EXPECT_LT(p66.data.size(), 6000u);

    // A full rewrite flagged by the panel, a failed write or no baseline: no list.
    EXPECT_EQ(planConfigWrite(withChanges(base, 1), &base, true, false).encoding, WriteEncoding::Compressed);
    EXPECT_EQ(planConfigWrite(withChanges(base, 1), &base, false, true).encoding, WriteEncoding::Compressed);
    EXPECT_EQ(planConfigWrite(withChanges(base, 1), nullptr, false, false).encoding, WriteEncoding::Compressed);

    // Nothing compresses below 6000 bytes: the full image.
    ConfigDatabase noisy;
    const auto r = test::randomBytes(kConfigDatabaseSize, 3);
    std::memcpy(noisy.bytes().data(), r.data(), r.size());
    const WritePlan full = planConfigWrite(noisy, nullptr, false, false);
    EXPECT_EQ(full.encoding, WriteEncoding::Full);
    EXPECT_EQ(full.code, 2);
    EXPECT_EQ(full.data.size(), 40440u);
    EXPECT_EQ(full.header()[1] | (full.header()[2] << 8), 40440);
}

TEST(ConfigWritePlan, PanelSideReproducesTheImage)
{
    const ConfigDatabase base = packedImage(2);
    const ConfigDatabase target = withChanges(base, 40);
    for (WriteEncoding e : {WriteEncoding::Full, WriteEncoding::ChangeList, WriteEncoding::Compressed}) {
        const WritePlan plan = planConfigWrite(target, &base, e);
        ASSERT_EQ(plan.encoding, e);
        const auto header = parseWriteHeader(plan.header());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->length, plan.data.size());
        ConfigDatabase panel = base;
        switch (e) {
        case WriteEncoding::Full: std::memcpy(panel.bytes().data(), plan.data.data(), plan.data.size()); break;
        case WriteEncoding::ChangeList: ASSERT_TRUE(applyChangeList(panel, plan.data)); break;
        case WriteEncoding::Compressed: {
            std::vector<uint8_t> reply{uint8_t(plan.data.size()), uint8_t(plan.data.size() >> 8)};
            reply.insert(reply.end(), plan.data.begin(), plan.data.end());
            auto img = parseConfigReply(reply);
            ASSERT_TRUE(img);
            panel = *img;
            break;
        }
        }
        // A change list only covers the data area: the panel checks the
        // result against the header's CRC.
        EXPECT_TRUE(std::equal(panel.bytes().begin() + db::DataArea, panel.bytes().begin() + db::DataArea + db::DataAreaSize,
                               target.bytes().begin() + db::DataArea));
        EXPECT_EQ(panel.computedCrc(), header->crc);
    }
    // A change list with an index past the data area is refused whole.
    ConfigDatabase panel = base;
    EXPECT_FALSE(applyChangeList(panel, std::vector<uint8_t>{0, 0, 1, 0x40, 0x9C, 7})); // index 40000
    EXPECT_EQ(panel.bytes(), base.bytes());
    EXPECT_FALSE(applyChangeList(panel, std::vector<uint8_t>{0, 0}));
}

TEST(ConfigReadReply, RawCompressedAndDamaged)
{
    const ConfigDatabase img = packedImage(3);
    const auto compressed = buildConfigReply(img, true);
    ASSERT_LT(compressed.size(), 6002u);
    EXPECT_EQ(parseConfigReply(compressed)->bytes(), img.bytes());
    // The receiver keeps the padding of the last block: still fine.
    auto padded = compressed;
    padded.push_back(0x1A);
    padded.resize(((padded.size() + 1023) / 1024) * 1024, 0);
    EXPECT_EQ(parseConfigReply(padded)->bytes(), img.bytes());

    const auto raw = buildConfigReply(img, false);
    ASSERT_EQ(raw.size(), 40440u);
    EXPECT_EQ(parseConfigReply(raw)->bytes(), img.bytes());

    // 40440 bytes are raw even when they would also parse as compressed.
    std::vector<uint8_t> ambiguous(40440, 0);
    std::copy(compressed.begin(), compressed.end(), ambiguous.begin());
    EXPECT_EQ(parseConfigReply(ambiguous)->bytes()[0], compressed[0]);
    // 40439 bytes are always taken as compressed (and here do not decompress).
    std::vector<uint8_t> almost(raw.begin(), raw.end() - 1);
    EXPECT_FALSE(parseConfigReply(almost));

    // A length field that promises more than arrived reads only what came.
    auto cut = compressed;
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(parseConfigReply(cut));
    EXPECT_FALSE(parseConfigReply(std::vector<uint8_t>{0xFF}));
    EXPECT_FALSE(parseConfigReply(std::vector<uint8_t>{}));
}

TEST(Identify, ReplyFields)
{
    // A reply as an LTE panel sends it, byte by byte.
    // 0: kind, software 3.6, hardware 1.0, format 26, Slovak, Wi-Fi/LAN
    std::vector<uint8_t> reply = {'u', 36, 10, 26, 2, 1};
    // 6: the board ID, not terminated; 22: the modem type in 11 bytes;
    // 33: the modem software, then zeros.
    for (std::string_view field : {std::string_view("ABCD0123EFGH4567"), std::string_view("EG91\0\0\0\0\0\0\0", 11),
                                   std::string_view("EG91EFBR06A06M4G")})
        reply.insert(reply.end(), field.begin(), field.end());
    reply.resize(100, 0);
    ASSERT_EQ(reply[22], 'E');
    ASSERT_EQ(reply[33], 'E');

    const IdentifyInfo out = parseIdentify(reply);
    EXPECT_EQ(out.kind, 'u');
    EXPECT_EQ(out.softVersion, 36);
    EXPECT_EQ(out.hardVersion, 10);
    EXPECT_EQ(out.formatVersion, 26);
    EXPECT_EQ(out.language, 2);
    EXPECT_EQ(out.fastLink, 1);
    EXPECT_EQ(std::string(out.boardId.begin(), out.boardId.end()), "ABCD0123EFGH4567");
    EXPECT_TRUE(out.compatible());
    EXPECT_TRUE(out.lte());
    EXPECT_TRUE(out.boardIdValid());
    EXPECT_EQ(out.languageCode(), "sk");
    EXPECT_EQ(out.modemType, "EG91");
    EXPECT_EQ(out.modemSoftware, "EG91EFBR06A06M4G");
    // The virtual panel's side sends the same bytes.
    EXPECT_EQ(buildIdentifyReply(out), reply);

    // Below 2.3 the texts are empty whatever the bytes hold.
    reply[1] = 22;
    EXPECT_EQ(parseIdentify(reply).modemType, "");
    EXPECT_EQ(parseIdentify(reply).modemSoftware, "");
    // Texts without a terminator stay inside their fields.
    reply[1] = 23;
    std::memset(&reply[22], 'M', 78);
    EXPECT_EQ(parseIdentify(reply).modemType, std::string(11, 'M'));
    EXPECT_EQ(parseIdentify(reply).modemSoftware, std::string(67, 'M'));
    // A short reply reads as zeros; an odd kind is incompatible.
    const IdentifyInfo shortOne = parseIdentify(std::span(reply).first(3));
    EXPECT_EQ(shortOne.formatVersion, 0);
    reply[0] = 'q';
    EXPECT_FALSE(parseIdentify(reply).compatible());
    reply[10] = '-';
    EXPECT_FALSE(parseIdentify(reply).boardIdValid());
    reply[4] = 9;
    EXPECT_EQ(parseIdentify(reply).languageCode(), "pl");
}

TEST(EventPlan, BlockCounts)
{
    struct Case {
        int32_t count;
        bool valid;
        int blocks, stored;
    };
    const Case cases[] = {{0, true, 1, 1},       {49, true, 1, 1},      {50, true, 2, 2},       {120, true, 3, 3},
                          {1499, true, 30, 30}, {1500, true, 31, 30}, {-1, false, 0, 0},     {1501, false, 0, 0},
                          {70000, false, 0, 0}};
    for (const auto& c : cases) {
        const EventPlan p = planEventRead(c.count);
        EXPECT_EQ(p.valid, c.valid) << c.count;
        EXPECT_EQ(p.blocks, c.blocks) << c.count;
        EXPECT_EQ(p.storedBlocks, c.stored) << c.count;
        EXPECT_LE(static_cast<std::size_t>(p.storedBlocks) * kEventBlockSize, kEventStoreSize);
    }
}

TEST(EventRead, TheLastTransferMayBreakOffAfterItsRecords)
{
    // The last transfer holds what is left of the count, then zeros. A panel
    // that gives it up after its first 1024-byte block (its sending to us)
    // has still delivered 16 records of it.
    struct Case {
        int32_t count;
        EventReadOutcome::Kind kind;
    };
    for (const Case c : {Case{50, EventReadOutcome::Kind::Ok}, Case{66, EventReadOutcome::Kind::Ok},
                         Case{67, EventReadOutcome::Kind::Broken}}) {
        SCOPED_TRACE(c.count);
        auto [ours, theirs] = makeMemoryChannelPair();
        std::vector<uint8_t> records(static_cast<std::size_t>(c.count) * kEventRecordSize);
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i] = static_cast<uint8_t>(1 + i % 250);
        std::thread panel([&, p = theirs.get()] {
            Xmodem xm(*p);
            xm.setRules(Xmodem::Rules::Panel);
            xm.linkSend(resultWordBytes(c.count));
            std::vector<uint8_t> first(kEventBlockSize, 0);
            std::copy(records.begin(), records.begin() + 50 * kEventRecordSize, first.begin());
            xm.linkSend(first);
            // The last transfer: its first block, then a cancel.
            std::vector<uint8_t> block{xm::STX, 1, 254};
            block.resize(3 + 1024, 0);
            const auto rest = records.begin() + 50 * kEventRecordSize;
            std::copy(rest, rest + std::min<std::ptrdiff_t>(1024, records.end() - rest), block.begin() + 3);
            const uint16_t crc = crc16Xmodem(std::span(block).subspan(3));
            block.push_back(static_cast<uint8_t>(crc >> 8));
            block.push_back(static_cast<uint8_t>(crc));
            while (p->readByte(2000) != 'C') {
            }
            p->writeBytes(block);
            p->readByte(2000); // our ACK
            const uint8_t cans[3] = {xm::CAN, xm::CAN, xm::CAN};
            p->writeBytes(cans);
        });
        Xmodem xm(*ours);
        const EventReadOutcome out = receiveEvents(xm);
        panel.join();
        EXPECT_EQ(out.kind, c.kind);
        if (out.kind == EventReadOutcome::Kind::Ok) {
            EXPECT_EQ(out.kept, c.count);
            EXPECT_TRUE(std::equal(records.begin(), records.end(), out.store.begin()));
            EXPECT_TRUE(std::all_of(out.store.begin() + static_cast<std::ptrdiff_t>(records.size()), out.store.end(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
}

TEST(Requests, PayloadLayouts)
{
    EXPECT_EQ(messageBytes(makeReadConfig("640287")), (std::vector<uint8_t>{3, '6', '4', '0', '2', '8', '7'}));
    EXPECT_EQ(messageBytes(makeReadConfig("12")), (std::vector<uint8_t>{3, '1', '2', 0, 0, 0, 0}));
    EXPECT_EQ(messageBytes(makeReadEvents(false)), (std::vector<uint8_t>{4, 0}));
    EXPECT_EQ(messageBytes(makeSetClock({2026, 12, 14, 6, 30, 5, 0x1F4, 2})),
              (std::vector<uint8_t>{13, 26, 12, 14, 6, 30, 5, 0xF4, 2}));
    EXPECT_EQ(parseClock(makeSetClock({2026, 12, 14, 6, 30, 5, 0, 2}).payload).minute, 30);

    // 50-byte text fields always keep a terminator; empty texts get the defaults.
    const Request sms = makeTestSms(std::string(80, 'x'));
    ASSERT_EQ(sms.payload.size(), 50u);
    EXPECT_EQ(sms.payload[48], 'x');
    EXPECT_EQ(sms.payload[49], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(makeTestSms("").payload.data())), "Test sms");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(makeTestPush("").payload.data())), "Test push");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(makeTestEmail().payload.data())), "E-mail test");
    // Polish letters go out in the 8-bit code page.
    EXPECT_EQ(makeTestSms("żółw").payload[0], 0xBF);

    const Request ev = makeTestEventSms("+48600100200", "ABCD0123EFGH4567");
    EXPECT_EQ(messageBytes(ev)[0], rq::TestSms);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ev.payload.data())),
              "+48600100200;Event=ABCD0123EFGH4567,1,602,00,000=");

    EXPECT_EQ(makeOutput(true, 3).payload, (std::vector<uint8_t>{3}));
    EXPECT_EQ(makeOutput(false, 3).code, rq::OutputOff);
    EXPECT_EQ(makeScreens(false, 2).payload, (std::vector<uint8_t>{2, 1}));
    EXPECT_EQ(makeScreens(true, 2).payload, (std::vector<uint8_t>{2, 100, 5}));
    EXPECT_EQ(makeChangeMasterCode("7294", "1111").payload,
              (std::vector<uint8_t>{'7', '2', '9', '4', 0, '1', '1', '1', '1', 0}));
    EXPECT_EQ(makeWriteBoardId("ABCD0123EFGH4567").payload.size(), 16u);

    for (int code : {15, 19, 27, 54})
        EXPECT_TRUE(droppedInRemoteMode(code)) << code;
    EXPECT_FALSE(droppedInRemoteMode(3));

    EXPECT_EQ(resultWord(resultWordBytes(-1)), -1);
    EXPECT_EQ(resultWord(resultWordBytes(48)), 48);
    EXPECT_EQ(resultWord(std::vector<uint8_t>{1, 0}), rw::TimedOut);
}
