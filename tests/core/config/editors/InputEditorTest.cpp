// The input page's rules, on the records without widgets.
#include "core/config/Layout.h"
#include "core/config/editors/InputEditor.h"
#include "core/text/TextCodec.h"

#include <gtest/gtest.h>

#include <random>

namespace dm::editors {
namespace {

// Bytes per input. Input n's record starts at (n−1)·kRec.
constexpr std::size_t kRec = layout::input::RecordSize;

std::span<const uint8_t> inputBytes(const WorkingRecords& r, int n)
{
    return r[Sec::INPUT].subspan(std::size_t(n - 1) * kRec, kRec);
}

uint32_t u32At(std::span<const uint8_t> b, std::size_t at)
{
    // Assembles the 32-bit word little-endian from four bytes.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(InputEditor, ZonesAndTheActiveWhenChoice)
{
    struct Case {
        bool zone1, zone2;
        uint8_t byte23, byte24;
        bool activeWhenEnabled;
        uint8_t activeBit; // stored "either zone" choice
    };
    // Bytes 23 and 24 are the zone flags. With no zone ticked, zone 1 is stored. The "either zone"
    // choice is bit 1 of byte 22 and is kept only while both zones are ticked. Otherwise it is
    // cleared.
    const Case cases[] = {
        {false, false, 1, 0, false, 0}, // no zone at all is zone 1
        {true, false, 1, 0, false, 0},
        {false, true, 0, 1, false, 0},
        {true, true, 1, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone1 << c.zone2);
        WorkingRecords r;
        auto in = r[Sec::INPUT];
        // 3·kRec − kRec is the start of input 3's record.
        in[3 * kRec - kRec + 23] = 1; // input 3 in both zones, "either zone"
        in[3 * kRec - kRec + 24] = 1;
        in[3 * kRec - kRec + 22] = 0b10;
        InputState s = showInput(r, 3);
        ASSERT_TRUE(s.activeWhenEnabled);
        ASSERT_EQ(s.activeWhen, 1);
        s.zone1 = c.zone1;
        s.zone2 = c.zone2;
        storeInput(s, r, 3);
        const auto b = inputBytes(r, 3);
        EXPECT_EQ(b[23], c.byte23);
        EXPECT_EQ(b[24], c.byte24);
        EXPECT_EQ((b[22] >> 1) & 1, c.activeBit);
        const InputState back = showInput(r, 3);
        // A set zone 1 byte, or no zone 2, shows as zone 1.
        EXPECT_EQ(back.zone1, c.zone1 || !c.zone2);
        EXPECT_EQ(back.zone2, c.zone2);
        EXPECT_EQ(back.activeWhenEnabled, c.activeWhenEnabled);
        EXPECT_EQ(back.activeWhen, c.activeBit);
    }
}

TEST(InputEditor, ZoneBytesBothZeroShowAsZone1AndStayUntilTheZonesAreEdited)
{
    WorkingRecords r;
    InputState s = showInput(r, 1);
    EXPECT_TRUE(s.zone1);
    EXPECT_FALSE(s.zone2);
    EXPECT_FALSE(s.activeWhenEnabled);
    s.delayS = 30;
    storeInput(s, r, 1);
    // All-zero zone bytes show as zone 1 ticked. Since the zones were not edited, byte 23 keeps
    // its 0. The delay is at byte 32.
    EXPECT_EQ(inputBytes(r, 1)[23], 0) << "only what was edited is written";
    EXPECT_EQ(inputBytes(r, 1)[32], 30);
}

TEST(InputEditor, TheFieldAt26FollowsTheWiring)
{
    struct Case {
        int64_t wiring;
        int64_t sensitivity, output;
        uint16_t stored;
    };
    // Bytes 26–27 hold the driving output number when the wiring (low three bits of byte 21) is 5,
    // and the sensitivity in ms otherwise. The 500 loaded here is 0x01F4.
    const Case cases[] = {
        {5, 500, 7, 7},     // driven by output 7
        {0, 350, 7, 350},   // NO: the sensitivity
        {4, 65535, 1, 65535},
        {5, 500, 24, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wiring);
        WorkingRecords r;
        r[Sec::INPUT][26] = 0xF4; // 500 ms
        r[Sec::INPUT][27] = 0x01;
        InputState s = showInput(r, 1);
        s.wiring = c.wiring;
        s.sensitivityMs = c.sensitivity;
        s.drivingOutput = c.output;
        storeInput(s, r, 1);
        const auto b = inputBytes(r, 1);
        EXPECT_EQ(b[26] | b[27] << 8, c.stored);
        EXPECT_EQ(b[21] & 7, c.wiring);
        const InputState back = showInput(r, 1);
        EXPECT_EQ(back.drivenByOutput, c.wiring == 5);
        if (c.wiring == 5)
            EXPECT_EQ(back.drivingOutput, c.output);
        else
            EXPECT_EQ(back.sensitivityMs, c.sensitivity);
    }
}

TEST(InputEditor, NamesAreCutToTheFieldAtACharacterBoundary)
{
    // The name field is 20 bytes plus a NUL at 20, cut on a character boundary. Twenty two-byte
    // letters leave 10. "Brama garażowa prawa" is 21 bytes because of "ż", so the last "a" goes.
    const std::pair<std::string, std::string> cases[] = {
        {"ŻÓŁĆĘŚĄŹŃżółćęśąźńŁÓ", "ŻÓŁĆĘŚĄŹŃż"},           // 20 letters of 2 bytes: 10 fit
        {"Brama garażowa prawa", "Brama garażowa praw"}, // ż takes two bytes
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        WorkingRecords r;
        auto in = r[Sec::INPUT];
        // Filling with 0x41 shows which bytes the store writes. Byte 21 staying 0x41 proves the
        // name stops at its field.
        std::fill(in.begin(), in.end(), uint8_t{0x41});
        InputState s = showInput(r, 32);
        s.name = typed;
        storeInput(s, r, 32);
        const auto b = inputBytes(r, 32);
        const std::string field(b.begin(), b.begin() + 21);
        EXPECT_EQ(b[20], 0);
        EXPECT_EQ(field.substr(0, field.find('\0')), stored);
        EXPECT_EQ(utf8FromBytes(std::span(reinterpret_cast<const uint8_t*>(stored.data()), stored.size())), stored);
        EXPECT_EQ(b[21], 0x41) << "the byte after the name is the wiring's";
        EXPECT_EQ(showInput(r, 32).name, stored);
    }
}

TEST(InputEditor, TypingANameMakesTheDefaultViolationTextAndCaption)
{
    WorkingRecords r;
    InputState s = showInput(r, 3);
    // nameTyped derives the violation text: the name's letters without diacritics, then the input
    // number in brackets. The text is stored from byte 40.
    nameTyped(s, 3, "Żaluzja łazienka");
    EXPECT_EQ(s.violation.text, "Zaluzja lazienka (3)");
    EXPECT_EQ(inputCaption(3, s.name), "I3. Żaluzja łazienka");
    storeInput(s, r, 3);
    const auto b = inputBytes(r, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 36 + 4), "Zaluzja lazienka (3)");
}

TEST(InputEditor, NumbersAreBroughtWithinTheirFields)
{
    WorkingRecords r;
    InputState s = showInput(r, 2);
    // blockAfterAlarmMin is capped at 255 in byte 25. type takes bits 3–7 of byte 21. The two
    // booleans set bits 0 and 4 of byte 22.
    s.blockAfterAlarmMin = 600; // one byte: the most is 255
    s.type = 13;
    s.nightLine = s.only3Alarms = true;
    storeInput(s, r, 2);
    const auto b = inputBytes(r, 2);
    EXPECT_EQ(b[25], 255);
    EXPECT_EQ(b[21] >> 3, 13);
    EXPECT_EQ(b[22], 0b10001);
}

TEST(InputEditor, OptionsAndGroups)
{
    WorkingRecords r;
    InputOptionsState s = showInputOptions(r);
    // Groups are 32-bit masks at OPT 100 and 104, with bit n−1 for input n.
    s.group1 |= 1u << 31; // input 32 in group 1
    s.group2 |= 1u;       // input 1 in group 2
    // The block time at 108 is cut down to a multiple of 10: 12344 is stored as 12340.
    s.group1BlockS = 12344; // steps of 10
    s.impulseLine = true;
    s.noInfoEvents = true;
    s.violationCounter = 64;
    s.counterResetS = 60;
    s.inputsListed = 8;
    storeInputOptions(s, r);
    const auto opt = r[Sec::OPT];
    EXPECT_EQ(u32At(opt, 100), 0x80000000u);
    EXPECT_EQ(u32At(opt, 104), 1u);
    EXPECT_EQ(u32At(opt, 108), 12340u);
    EXPECT_EQ(opt[95], 0x40);
    EXPECT_EQ(opt[96], 0x40);
    EXPECT_EQ(opt[78], 64);
    EXPECT_EQ(opt[79], 60);
    EXPECT_EQ(opt[86], 8);
    EXPECT_EQ(inputsListed(r), 8);
    // inputsListed reads 1–32 as stored. A stored 0, or anything above 32, shows as 32.
    const std::pair<uint8_t, int> listed[] = {{0, 32}, {1, 1}, {32, 32}, {33, 32}, {255, 32}};
    for (const auto& [stored, shown] : listed) {
        r[Sec::OPT][86] = stored;
        EXPECT_EQ(inputsListed(r), shown) << int(stored);
    }
}

TEST(InputEditor, ShowThenStoreOfRandomRecordsChangesNothing)
{
    // Show then store of every input and the options must leave random bytes alone. An edit of
    // delayS then may change only bytes 32–33 of input 5, at 4·kRec.
    std::mt19937 rng(1414);
    for (int round = 0; round < 20; ++round) {
        WorkingRecords r;
        for (Sec s : {Sec::INPUT, Sec::OPT})
            for (uint8_t& b : r[s])
                b = static_cast<uint8_t>(rng());
        const WorkingRecords before = r;
        for (int n = 1; n <= kInputCount; ++n)
            storeInput(showInput(r, n), r, n);
        storeInputOptions(showInputOptions(r), r);
        ASSERT_EQ(r, before) << "round " << round;
        // An edit of one field leaves the bits no field of the page shows.
        InputState s = showInput(r, 5);
        s.delayS = 1;
        storeInput(s, r, 5);
        for (std::size_t i = 0; i < r[Sec::INPUT].size(); ++i) {
            if (i != 4 * kRec + 32 && i != 4 * kRec + 33) {
                ASSERT_EQ(r[Sec::INPUT][i], before[Sec::INPUT][i]) << "byte " << i;
            }
        }
    }
}

} // namespace
} // namespace dm::editors
