// The system events page's option boxes on EVNT and OPT, and the test
// transmission page's rules on TEST.
#include "core/config/editors/SystemEventsEditor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dm::editors {
namespace {

// Copies the section, so that later stores cannot change the snapshot.
std::vector<uint8_t> bytesOf(const WorkingRecords& r, Sec s)
{
    const auto b = r[s];
    return {b.begin(), b.end()};
}

void fillRandom(WorkingRecords& r, Sec s, unsigned seed)
{
    // Seeding on each call makes a section's random bytes reproducible; callers pass different
    // seeds so that the three sections differ.
    std::mt19937 rng(seed);
    for (uint8_t& b : r[s])
        b = static_cast<uint8_t>(rng());
}

// Each box changes its own byte (or zone bit) of its group and nothing else.
TEST(SystemEventsEditor, EachOptionBoxWritesItsOwnByteOfItsGroup)
{
    // Groups are 94 bytes apart in EVNT. Options 0 and 1 are whole bytes at 86 and 87, while
    // options 2 and 3 are bits 0 and 1 of byte 88, whose upper bits the store must keep.
    struct Case {
        std::size_t group, option;
        std::size_t offset; // in EVNT
        uint8_t value;      // the byte once ticked, from 0x00 (zone bits: from 0xF0)
    };
    const Case cases[] = {
        {0, 0, 86, 1},          {0, 1, 87, 1},          {0, 2, 88, 0xF1},       {0, 3, 88, 0xF2},
        {1, 0, 94 + 86, 1},     {1, 1, 94 + 87, 1},     {1, 3, 94 + 88, 0xF2},  {3, 0, 3 * 94 + 86, 1},
        {4, 0, 4 * 94 + 86, 1}, {4, 1, 4 * 94 + 87, 1}, {7, 0, 7 * 94 + 86, 1}, {8, 0, 8 * 94 + 86, 1},
        {9, 0, 9 * 94 + 86, 1},
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        // The zone bytes of groups 0 and 1 start with their upper four bits set, to show that the
        // store keeps them.
        r[Sec::EVNT][88] = r[Sec::EVNT][94 + 88] = 0xF0;
        r[Sec::EVNT][6 * 94 + 86] = 1; // the battery group's byte from the factory
        // expected is the record with only the case's byte changed; any other difference,
        // including one to group 6's preset byte, fails the comparison.
        WorkingRecords expected = r;
        SystemEventsState s = showSystemEvents(r);
        s.options[c.group][c.option] = true;
        EXPECT_TRUE(storeSystemEvents(s, r).empty());
        expected[Sec::EVNT][c.offset] = c.value;
        EXPECT_EQ(bytesOf(r, Sec::EVNT), bytesOf(expected, Sec::EVNT)) << c.group << "/" << c.option;
        // Showing what was stored gives back the same state.
        EXPECT_EQ(showSystemEvents(r), s);
        s.options[c.group][c.option] = false;
        storeSystemEvents(s, r);
        // Unticking restores the starting byte: 0 for a whole-byte option, 0xF0 for a zone bit.
        expected[Sec::EVNT][c.offset] = c.offset % 94 == 88 ? 0xF0 : 0;
        EXPECT_EQ(bytesOf(r, Sec::EVNT), bytesOf(expected, Sec::EVNT)) << c.group << "/" << c.option;
    }
}

TEST(SystemEventsEditor, DynamicBatteryTestIsBit5OfOptionsByte95)
{
    WorkingRecords r;
    // 0xC0 gains only bit 5, which gives 0xE0; the other bits are kept.
    r[Sec::OPT][95] = 0xC0;
    SystemEventsState s = showSystemEvents(r);
    s.dynamicBatteryTest = true;
    storeSystemEvents(s, r);
    EXPECT_EQ(r[Sec::OPT][95], 0xE0);
}

TEST(SystemEventsEditor, ShowThenStoreOfRandomRecordsChangesNothing)
{
    // Forty seeds are tried, and each section gets its own stream so that their contents are
    // unrelated.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        WorkingRecords r;
        fillRandom(r, Sec::EVNT, seed);
        fillRandom(r, Sec::OPT, seed + 1000);
        fillRandom(r, Sec::TEST, seed + 2000);
        const WorkingRecords before = r;
        // Show then store on both pages must leave all three sections byte for byte.
        storeSystemEvents(showSystemEvents(r), r);
        storeTest(showTest(r), r);
        ASSERT_EQ(bytesOf(r, Sec::EVNT), bytesOf(before, Sec::EVNT)) << "seed " << seed;
        ASSERT_EQ(bytesOf(r, Sec::OPT), bytesOf(before, Sec::OPT)) << "seed " << seed;
        ASSERT_EQ(bytesOf(r, Sec::TEST), bytesOf(before, Sec::TEST)) << "seed " << seed;
    }
}

TEST(TestTransmission, LastBelowFirstIsRaisedToTheFirst)
{
    struct Case {
        int64_t first, last, storedLast;
    };
    // Bytes 26 and 27 hold the first and last input, and bytes 28 and 29 the first and last
    // output, with outputs limited to 24. For 32 to 1, the last input is raised to 32 and the
    // outputs go from 24 to 1 to 24 to 24.
    const Case cases[] = {{7, 3, 7}, {1, 32, 32}, {5, 5, 5}, {32, 1, 32}};
    for (const Case& c : cases) {
        WorkingRecords r;
        r[Sec::TEST][26] = r[Sec::TEST][28] = 1;
        r[Sec::TEST][27] = 32;
        r[Sec::TEST][29] = 24;
        TestState s = showTest(r);
        s.firstInput = c.first;
        s.lastInput = c.last;
        s.firstOutput = std::min<int64_t>(c.first, 24);
        s.lastOutput = std::min<int64_t>(c.last, 24);
        EXPECT_TRUE(storeTest(s, r).empty());
        EXPECT_EQ(r[Sec::TEST][26], c.first);
        EXPECT_EQ(r[Sec::TEST][27], c.storedLast) << c.first << ".." << c.last;
        EXPECT_EQ(r[Sec::TEST][28], std::min<int64_t>(c.first, 24));
        EXPECT_EQ(r[Sec::TEST][29], std::min<int64_t>(c.storedLast, 24));
    }
}

// Sending 0 stores the period spins; 1 and 2 ("sterowany przez Timer 1",
// where the window shows neither) the picker's time of day.
TEST(TestTransmission, SendingModeChoosesSpinsOrPickerForBytes2And3)
{
    struct Case {
        int64_t sending;
        uint8_t hour, minute;
    };
    // Hours 100 and minutes 45 reach bytes 2 and 3 only in mode 0; in modes 1 and 2, the time of
    // day 6:30 is stored there instead.
    for (const Case c : {Case{0, 100, 45}, Case{1, 6, 30}, Case{2, 6, 30}}) {
        WorkingRecords r;
        TestState s = showTest(r);
        s.sending = c.sending;
        s.hours = 100;
        s.minutes = 45;
        s.timeHour = 6;
        s.timeMinute = 30;
        EXPECT_TRUE(storeTest(s, r).empty());
        EXPECT_EQ(r[Sec::TEST][1], c.sending);
        EXPECT_EQ(r[Sec::TEST][2], c.hour) << c.sending;
        EXPECT_EQ(r[Sec::TEST][3], c.minute) << c.sending;
    }
}

TEST(TestTransmission, RecipientsTextAndReportBitsKeepTheUpperBitsOfByte31)
{
    WorkingRecords r;
    r[Sec::TEST][31] = 0xFC;
    r[Sec::TEST][32] = 0x33; // reserved
    TestState s = showTest(r);
    s.recipients = 0x81;     // entries 1 and 8
    s.text = "Test zażółć";
    s.report = 0x90;         // inputs, zone s2
    s.humidity2 = true;
    EXPECT_TRUE(storeTest(s, r).empty());
    // Byte 31 starts as 0xFC and ends as 0xFE. The humidity box is bit 1, and bits 2 to 7 keep
    // their loaded value.
    EXPECT_EQ(r[Sec::TEST][4], 0x81);
    EXPECT_EQ(r[Sec::TEST][30], 0x90);
    EXPECT_EQ(r[Sec::TEST][31], 0xFE);
    EXPECT_EQ(r[Sec::TEST][32], 0x33);
    // The text starts at byte 5 with one byte per character, so "ż", the eighth character, lands
    // at byte 12.
    EXPECT_EQ(r[Sec::TEST][12], 0xBF); // "ż" in the code page
    EXPECT_EQ(showTest(r), s);
}

} // namespace
} // namespace dm::editors
