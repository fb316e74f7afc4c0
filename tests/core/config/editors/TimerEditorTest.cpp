// The timer page's rules on the bytes of TIMR.
#include "core/config/editors/TimerEditor.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dm::editors {
namespace {

constexpr std::size_t kRecord = layout::timer::RecordSize;

std::vector<uint8_t> record(const WorkingRecords& r, int k)
{
    const auto b = r[Sec::TIMR].subspan(kRecord * static_cast<std::size_t>(k - 1), kRecord);
    return {b.begin(), b.end()};
}
std::vector<uint8_t> moment(const WorkingRecords& r, int k, int m)
{
    const auto rec = record(r, k);
    const auto from = rec.begin() + 2 + 8 * (m - 1);
    return {from, from + 8};
}

// Every field set, so a mode's unused ones show up if they were stored.
TimerMoment full()
{
    TimerMoment x;
    x.on = true;
    x.year = 2030;
    x.month = 7;
    x.day = 15;
    x.hour = 12;
    x.minute = 34;
    x.second = 56;
    x.weekday = 3;
    return x;
}

TEST(TimerEditor, DailyMomentStoresOnlyItsTime)
{
    WorkingRecords r;
    std::fill(r[Sec::TIMR].begin(), r[Sec::TIMR].end(), uint8_t{0xAA});
    TimerState s;
    s.mode = 3;
    TimerMoment x = full();
    x.hour = 6;
    x.minute = 30;
    x.second = 0;
    s.moments = {x};
    EXPECT_TRUE(storeTimer(s, r, 2).empty());
    const auto rec = record(r, 2);
    EXPECT_EQ(rec[0], 3);
    EXPECT_EQ(rec[1], 1);
    EXPECT_EQ(moment(r, 2, 1), (std::vector<uint8_t>{1, 0, 0, 0, 6, 30, 0, 0}));
    for (std::size_t i = 10; i < kRecord; ++i)
        ASSERT_EQ(rec[i], 0) << i;
    // The neighbours keep their bytes.
    EXPECT_EQ(record(r, 1), std::vector<uint8_t>(kRecord, 0xAA));
    EXPECT_EQ(record(r, 3), std::vector<uint8_t>(kRecord, 0xAA));
}

TEST(TimerEditor, EachModeStoresTheColumnsItUses)
{
    struct Case {
        int mode;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, {1, 0, 7, 15, 12, 34, 56, 0}},   // yearly: month, day, time
        {1, {1, 0, 0, 15, 12, 34, 56, 0}},   // monthly: day, time
        {2, {1, 0, 0, 0, 12, 34, 56, 3}},    // weekly: time, weekday
        {3, {1, 0, 0, 0, 12, 34, 56, 0}},    // daily: time
        {4, {1, 130, 7, 15, 12, 34, 56, 0}}, // fixed date: year, month, day, time
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        TimerMoment off = full();
        off.on = false;
        TimerState s{c.mode, {full(), off}};
        storeTimer(s, r, 4);
        EXPECT_EQ(record(r, 4)[0], c.mode);
        EXPECT_EQ(record(r, 4)[1], 2);
        EXPECT_EQ(moment(r, 4, 1), c.bytes) << "mode " << c.mode;
        std::vector<uint8_t> second = c.bytes;
        second[0] = 0;
        EXPECT_EQ(moment(r, 4, 2), second) << "mode " << c.mode;
    }
}

TEST(TimerEditor, FixedDateYearIsStoredLessNineteenHundred)
{
    WorkingRecords r;
    TimerState s;
    setTimerMode(s, 4, 2025);
    s.moments[0].month = 12;
    s.moments[0].day = 31;
    storeTimer(s, r, 1);
    EXPECT_EQ(moment(r, 1, 1)[1], 125);
    EXPECT_EQ(showTimer(r, 1).moments[0].year, 2025);
    // The year editor's range is what one byte holds.
    for (int year : {1899, 2156}) {
        s.moments[0].year = year;
        const auto problems = storeTimer(s, r, 1);
        ASSERT_EQ(problems.size(), 1u) << year;
        EXPECT_EQ(problems.front().key, "timers[1].moments[1].year");
    }
}

TEST(TimerEditor, OffStoresOnlyModeAndCount)
{
    WorkingRecords r;
    std::fill(r[Sec::TIMR].begin(), r[Sec::TIMR].end(), uint8_t{0x55});
    TimerState s{5, {full(), full(), full()}};
    storeTimer(s, r, 3);
    std::vector<uint8_t> expected(kRecord, 0);
    expected[0] = 5;
    expected[1] = 3;
    EXPECT_EQ(record(r, 3), expected);
}

TEST(TimerEditor, MomentsCanBeAddedUpToTwentyAndRemovedDownToOne)
{
    TimerState s;
    setTimerMode(s, 3, 2025);
    ASSERT_EQ(s.moments.size(), 1u);
    EXPECT_TRUE(s.moments[0].on);
    EXPECT_FALSE(canRemoveMoment(s));
    EXPECT_FALSE(removeMoment(s, 0)); // the last remaining one stays
    s.moments[0].hour = 7;
    while (canAddMoment(s))
        ASSERT_TRUE(addMoment(s, s.moments.size() - 1));
    ASSERT_EQ(s.moments.size(), 20u);
    EXPECT_FALSE(addMoment(s, 19)); // a 21st is refused
    EXPECT_EQ(s.moments.size(), 20u);
    // Appended moments switch on and off in turn, starting from the first's time.
    for (std::size_t i = 0; i < s.moments.size(); ++i) {
        EXPECT_EQ(s.moments[i].on, i % 2 == 0) << i;
        EXPECT_EQ(s.moments[i].hour, 7) << i;
    }
    EXPECT_TRUE(removeMoment(s, 4));
    EXPECT_EQ(s.moments.size(), 19u);
    EXPECT_FALSE(removeMoment(s, 19)); // no such moment
    while (canRemoveMoment(s))
        ASSERT_TRUE(removeMoment(s, s.moments.size() - 1));
    EXPECT_EQ(s.moments.size(), 1u);

    // One added after the first goes second, with the other state.
    s.moments[0].on = false;
    s.moments.push_back(full());
    ASSERT_TRUE(addMoment(s, 0));
    EXPECT_TRUE(s.moments[1].on);
    EXPECT_EQ(s.moments[2], full());
}

TEST(TimerEditor, ModeChangeStartsOverWithOneMomentOn)
{
    TimerState s{2, {full(), full(), full()}};
    s.moments[0].on = false;
    setTimerMode(s, 0, 2026);
    ASSERT_EQ(s.moments.size(), 1u);
    EXPECT_TRUE(s.moments[0].on);
    EXPECT_EQ(s.moments[0].year, 2026);
    EXPECT_EQ(s.moments[0].month, 1);
    EXPECT_EQ(s.moments[0].day, 1);
    EXPECT_EQ(s.moments[0].hour, 0);
    EXPECT_EQ(s.mode, 0);
}

// A count from a file or a panel is shown as 1 to 20 moments: the grid never
// reads past the 162-byte record.
TEST(TimerEditor, LoadedCountIsShownWithinOneToTwenty)
{
    struct Case {
        uint8_t count;
        std::size_t rows;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{20, 20}, Case{21, 20}, Case{255, 20}}) {
        WorkingRecords r;
        const std::size_t last = kRecord * 3; // timer 4, the end of the section
        r[Sec::TIMR][last + 0] = 3;
        r[Sec::TIMR][last + 1] = c.count;
        r[Sec::TIMR][last + kRecord - 4] = 9; // moment 20's hour
        const TimerState s = showTimer(r, 4);
        EXPECT_EQ(s.moments.size(), c.rows) << int(c.count);
        if (c.rows == 20) {
            EXPECT_EQ(s.moments[19].hour, 9);
        }
        // Stored again, the count is one the panel accepts.
        storeTimer(s, r, 4);
        EXPECT_EQ(r[Sec::TIMR][last + 1], c.rows);
    }
}

TEST(TimerEditor, UnknownModeIsShownAndLeftAsLoaded)
{
    WorkingRecords r;
    std::mt19937 rng(3);
    for (uint8_t& b : r[Sec::TIMR])
        b = static_cast<uint8_t>(rng());
    r[Sec::TIMR][0] = 7;
    const WorkingRecords before = r;
    const TimerState s = showTimer(r, 1);
    EXPECT_EQ(s.mode, 7);
    EXPECT_TRUE(storeTimer(s, r, 1).empty());
    EXPECT_TRUE(r == before);
}

// Records the page wrote itself come back unchanged; anything loaded settles
// after one store (fields the mode does not use and values no editor can show
// become zero) and never spills into another timer.
TEST(TimerEditor, ShowThenStoreOfRandomRecords)
{
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 50; ++round) {
        WorkingRecords r;
        for (uint8_t& b : r[Sec::TIMR])
            b = static_cast<uint8_t>(rng());
        const int k = pick(1, 4);
        WorkingRecords loaded = r;
        storeTimer(showTimer(r, k), r, k);
        for (int other = 1; other <= 4; ++other)
            if (other != k) {
                ASSERT_EQ(record(r, other), record(loaded, other));
            }
        const WorkingRecords settled = r;
        storeTimer(showTimer(r, k), r, k);
        ASSERT_TRUE(r == settled) << "round " << round;

        // A state the editors can make.
        TimerState s;
        s.mode = pick(0, 5);
        s.moments.clear();
        const auto used = fields::momentColumns(s.mode);
        for (int m = pick(1, 20); m > 0; --m) {
            TimerMoment x;
            x.on = pick(0, 1) != 0;
            x.year = used.year ? pick(1900, 2155) : 1900;
            x.month = used.month ? pick(1, 12) : 0;
            x.day = used.day ? pick(1, 31) : 0;
            if (used.time) {
                x.hour = pick(0, 23);
                x.minute = pick(0, 59);
                x.second = pick(0, 59);
            }
            x.weekday = used.weekday ? pick(0, 6) : 0;
            s.moments.push_back(x);
        }
        ASSERT_TRUE(storeTimer(s, r, k).empty());
        const WorkingRecords written = r;
        const TimerState back = showTimer(r, k);
        if (s.mode != 5) {
            EXPECT_EQ(back, s) << "round " << round;
        }
        storeTimer(back, r, k);
        ASSERT_TRUE(r == written) << "round " << round;
    }
}

} // namespace
} // namespace dm::editors
