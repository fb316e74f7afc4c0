// The thermostat, humidity, shutter, clock and note rules on the bytes of
// their records.
#include "core/config/editors/HomeEditors.h"

#include "core/config/Layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace dm::editors {
namespace {

// Fills every byte of one section from rng. With a fixed seed the filled bytes repeat from run to
// run.
void fillRandom(WorkingRecords& r, Sec s, std::mt19937& rng)
{
    for (uint8_t& b : r[s])
        b = static_cast<uint8_t>(rng());
}

float floatAt(const WorkingRecords& r, Sec s, std::size_t off)
{
    // memcpy reads the four bytes in host byte order without assuming the offset is aligned for a
    // float.
    float f;
    std::memcpy(&f, r[s].data() + off, 4);
    return f;
}

uint32_t u32At(const WorkingRecords& r, Sec s, std::size_t off)
{
    // Assembles the word little-endian byte by byte, so the result does not depend on the host's
    // byte order.
    const auto b = r[s];
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}

// The sections that differ between two sets of records.
std::vector<Sec> changed(const WorkingRecords& a, const WorkingRecords& b)
{
    std::vector<Sec> out;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const Sec s = static_cast<Sec>(i);
        if (!std::equal(a[s].begin(), a[s].end(), b[s].begin()))
            out.push_back(s);
    }
    // The NTP host copy lives outside the section loop above. A difference in it is reported as
    // NAPIS, which holds the other copy of the host.
    if (a.ntpHost() != b.ntpHost())
        out.push_back(Sec::NAPIS);
    return out;
}

// ---------------------------------------------------------------- thermostat

TEST(ThermostatEditor, LevelsAreStoredAsFloatsOnTheHalfDegree)
{
    struct Case {
        double typed;
        float stored;
    };
    // A typed level is rounded to the nearest half degree and kept within 5–35. So 21.3 becomes
    // 21.5, 4.8 and -0.2 become 5.0, and 35.2 and 300 become 35.0. levels[1] is the float at
    // TERMOST byte 44.
    const Case cases[] = {{21.5, 21.5f}, {19.0, 19.0f}, {21.3, 21.5f}, {4.8, 5.0f}, {-0.2, 5.0f}, {35.2, 35.0f}, {300.0, 35.0f}};
    for (const Case& c : cases) {
        WorkingRecords r;
        ThermostatState s = showThermostat(r, 0);
        s.levels[1] = c.typed;
        EXPECT_TRUE(storeThermostat(s, r).empty());
        EXPECT_EQ(floatAt(r, Sec::TERMOST, 44), c.stored) << c.typed;
        EXPECT_EQ(showThermostat(r, 0).levels[1], static_cast<double>(c.stored));
    }
    // 21.5 is 0x41AC0000 little-endian.
    WorkingRecords r;
    ThermostatState s = showThermostat(r, 0);
    s.levels[0] = 21.5;
    storeThermostat(s, r);
    // 21.5 is 1.34375·2^4, which gives exponent 131 (0x83) and mantissa 0x2C0000, hence
    // 0x41AC0000. levels[0] sits at byte 40.
    EXPECT_EQ(u32At(r, Sec::TERMOST, 40), 0x41AC0000u);
}

// The week schedule is seven days of 12 bytes from byte 60 to byte 143. Day d starts at 60 + 12·d,
// so Monday (day 1) is bytes 72–83. Each of the four periods is three bytes in the order the test
// writes them. Storing writes only the day shown, and copyDayToOtherDays writes the shown day into
// all seven directly in the records.
TEST(ThermostatEditor, StoringWritesTheShownDayOnlyAndCopyMakesTheSevenDaysEqual)
{
    std::mt19937 rng(3);
    WorkingRecords r;
    fillRandom(r, Sec::TERMOST, rng);
    const WorkingRecords loaded = r;
    ThermostatState s = showThermostat(r, 1); // Monday
    s.periods = {{{6, 30, 0}, {8, 0, 3}, {15, 45, 1}, {22, 15, 2}}};
    storeThermostat(s, r);
    const auto t = r[Sec::TERMOST];
    const uint8_t monday[12] = {6, 30, 0, 8, 0, 3, 15, 45, 1, 22, 15, 2};
    EXPECT_TRUE(std::equal(monday, monday + 12, t.begin() + 72));
    for (std::size_t i = 60; i < 144; ++i) {
        if (i < 72 || i >= 84) {
            ASSERT_EQ(t[i], loaded[Sec::TERMOST][i]) << i;
        }
    }

    // Another day shown, then Monday again: the edit is there.
    showThermostatDay(s, r, 4);
    // Day 4 still holds seed-3 random bytes, so its first period cannot be the Monday edit.
    EXPECT_NE(s.periods[0], (ThermostatPeriod{6, 30, 0}));
    showThermostatDay(s, r, 1);
    EXPECT_EQ(s.periods[3], (ThermostatPeriod{22, 15, 2}));

    // Bytes before 60 and from 144 on must stay as loaded after the copy.
    copyDayToOtherDays(s, r);
    for (std::size_t d = 0; d < 7; ++d)
        EXPECT_TRUE(std::equal(monday, monday + 12, t.begin() + 60 + 12 * static_cast<std::ptrdiff_t>(d))) << d;
    EXPECT_TRUE(std::equal(t.begin(), t.begin() + 60, loaded[Sec::TERMOST].begin()));
    EXPECT_TRUE(std::equal(t.begin() + 144, t.end(), loaded[Sec::TERMOST].begin() + 144));
}

// Each store copies TERMOST bytes 0–31 into bytes 2457–2488 of all four touch-panel sections and
// leaves the rest of those sections alone.
TEST(ThermostatEditor, TheFirst32BytesGoToEveryTouchPanelAndNothingElseThere)
{
    std::mt19937 rng(5);
    WorkingRecords r;
    for (Sec s : {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4})
        fillRandom(r, s, rng);
    const WorkingRecords loaded = r;
    ThermostatState s = showThermostat(r, 0);
    s.name = "Salon";
    s.active = true;
    s.relay = 2;
    s.ipControl = true;
    storeThermostat(s, r);
    for (Sec p : {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4}) {
        const auto d = r[p];
        EXPECT_TRUE(std::equal(d.begin() + 2457, d.begin() + 2489, r[Sec::TERMOST].begin()));
        EXPECT_TRUE(std::equal(d.begin(), d.begin() + 2457, loaded[p].begin()));
        EXPECT_TRUE(std::equal(d.begin() + 2489, d.end(), loaded[p].begin() + 2489));
    }
    // The relay value 2 is byte 29 of the copied 32 bytes.
    EXPECT_EQ(r[Sec::M_DXT3][2457 + 29], 2);
}

// The LIN channel is the low three bits of byte 144, so 0xF8 | 4 gives 0xFC and channel 0 gives
// 0xF8 back. In byte 36, bit 0 is window detection and bit 1 is schedule priority, so 0xFC becomes
// 0xFD and then 0xFE.
TEST(ThermostatEditor, LinChannelAndWindowBitsKeepTheirNeighbours)
{
    WorkingRecords r;
    r[Sec::TERMOST][144] = 0xF8; // bits 3-7 belong to nobody
    r[Sec::TERMOST][36] = 0xFC;
    ThermostatState s = showThermostat(r, 0);
    s.linChannel = 4;
    s.windowDetection = true;
    storeThermostat(s, r);
    EXPECT_EQ(r[Sec::TERMOST][144], 0xFC);
    EXPECT_EQ(r[Sec::TERMOST][36], 0xFD);
    s.linChannel = 0;
    s.windowDetection = false;
    s.schedulePriority = true;
    storeThermostat(s, r);
    EXPECT_EQ(r[Sec::TERMOST][144], 0xF8);
    EXPECT_EQ(r[Sec::TERMOST][36], 0xFE);
}

// ---------------------------------------------------------------- humidity

TEST(HumidityEditor, OptionBitsAreSetOneByOneAndTheOtherSensorIsLeftAlone)
{
    // Sensor k's record starts at 168·(k−1). addHumidity sets bit 0 of byte 26 and the other two
    // options set bits 1–2, while bits 3–7 keep 0xA8. Hysteresis is capped at 20 and the interval
    // at 1440 minutes, which is 16-bit little-endian at 156–157. Sensor 1's record (byte 26 still
    // 0x55, bytes 27–167 still zero) must be untouched.
    struct Case {
        bool add, log, noEvents;
        uint8_t byte26;
    };
    const Case cases[] = {{false, false, false, 0xA8}, {true, false, false, 0xA9}, {false, true, true, 0xAE},
                          {true, true, true, 0xAF}};
    for (const Case& c : cases) {
        WorkingRecords r;
        r[Sec::HUMI][168 + 26] = 0xAA; // sensor 2; bits 3-7 are not options
        r[Sec::HUMI][26] = 0x55;
        HumidityState s = showHumidity(r, 2);
        s.addHumidity = c.add;
        s.logHumidity = c.log;
        s.noEventLog = c.noEvents;
        s.thresholdA = 75;
        s.hysteresis = 50; // past the 20 the field holds
        s.alarmB = 1;
        s.intervalMin = 5000;
        s.sensor = 3;
        s.name = "Łazienka";
        EXPECT_TRUE(storeHumidity(s, r, 2).empty());
        const auto h = r[Sec::HUMI];
        EXPECT_EQ(h[168 + 26], c.byte26);
        EXPECT_EQ(h[168 + 21], 75);
        EXPECT_EQ(h[168 + 23], 20);
        EXPECT_EQ(h[168 + 25], 1);
        EXPECT_EQ(h[168 + 156] | h[168 + 157] << 8, 1440); // a day at most
        EXPECT_EQ(h[168 + 158], 3);
        // The expected state already holds the capped values, 20 and 1440, so the caps hold on the
        // way back too.
        EXPECT_EQ(showHumidity(r, 2), (HumidityState{"Łazienka", 75, 0, 20, 0, 1, c.add, c.log, c.noEvents, 1440, 3}));
        EXPECT_EQ(h[26], 0x55);
        EXPECT_TRUE(std::all_of(h.begin() + 27, h.begin() + 168, [](uint8_t b) { return b == 0; }));
    }
}

// ---------------------------------------------------------------- shutters

// A shutter in row 3 with this module and id: which output gets its
// "shutter module" bit, and what else changes.
TEST(ShutterEditor, AKrltSShutterMarksItsOutputOnlyForOutputs1To24)
{
    // A row with module 1 and id 1–24 sets bit 25 of the 32-bit word at OUT 200·(id−1)+24, which
    // is bit 1 of that output's byte 27. Ids 0, negative or above 24, or module 2, change only
    // SHUTT.
    struct Case {
        int64_t module, id;
        int marked; // 0: none
    };
    const Case cases[] = {{1, 5, 5}, {1, 1, 1}, {1, 24, 24}, {1, 25, 0}, {1, 30, 0}, {1, -1, 0}, {1, 0, 0}, {2, 5, 0}};
    for (const Case& c : cases) {
        WorkingRecords r;
        const WorkingRecords before = r;
        ShuttersState s = showShutters(r, 1);
        s.rows[2] = {"Kuchnia", c.module, c.id};
        EXPECT_TRUE(storeShutters(s, r).empty());
        for (int out = 1; out <= 24; ++out)
            EXPECT_EQ(u32At(r, Sec::OUT, 200 * static_cast<std::size_t>(out - 1) + 24), out == c.marked ? 1u << 25 : 0u)
                << "id " << c.id << " output " << out;
        // Byte 693 counts the rows in use. Row 3 now has a module, so the count is at least 3.
        EXPECT_GE(r[Sec::SHUTT][693], 3) << c.id;
        // The row's id byte is 28 within its 32-byte row and keeps the low byte even of a refused
        // id, e.g. -1 as 0xFF.
        EXPECT_EQ(r[Sec::SHUTT][2 * 32 + 28], static_cast<uint8_t>(c.id));
        const std::vector<Sec> expect = c.marked ? std::vector<Sec>{Sec::OUT, Sec::SHUTT} : std::vector<Sec>{Sec::SHUTT};
        EXPECT_EQ(changed(before, r), expect) << c.id;
    }
}

// A page storing at every change passes ids on the way (3, 4, then 5):
// against the marks it was shown with, only the last id stays marked.
TEST(ShutterEditor, AgainstTheMarksShownOnlyTheRowsOutputsAreMarked)
{
    WorkingRecords r;
    // Bit 1 of byte 27 is bit 25 of output 7's word, so shutterMarks reports bit 6, one bit per
    // output n at n−1.
    r[Sec::OUT][200 * 6 + 27] |= 0x02; // output 7, marked on the outputs page
    const uint32_t shown = shutterMarks(r);
    EXPECT_EQ(shown, 1u << 6);
    ShuttersState s = showShutters(r, 1);
    s.rows[2] = {"Kuchnia", 1, 3};
    // With the marks shown passed in, ids 3 and 4 lose their marks on the next store because
    // neither was marked when shown. Only output 7 and the row's last id, 5, stay marked.
    for (int64_t id : {3, 4, 5}) {
        s.rows[2].output = id;
        storeShutters(s, r, shown);
    }
    EXPECT_EQ(shutterMarks(r), (1u << 6) | (1u << 4));
    s.rows[2].module = 2; // no longer a KRLT-S
    storeShutters(s, r, shown);
    EXPECT_EQ(shutterMarks(r), 1u << 6);
    // Without the marks shown, nothing is unmarked.
    s.rows[2] = {"Kuchnia", 1, 9};
    // Without the marks shown, a store only adds marks. Ids 9 and 10 both stay marked, as bits 8
    // and 9.
    storeShutters(s, r);
    s.rows[2].output = 10;
    storeShutters(s, r);
    EXPECT_EQ(shutterMarks(r), (1u << 6) | (1u << 8) | (1u << 9));
}

TEST(ShutterEditor, InUseCountsToTheLastRowWithAModuleAndAnUnknownTypeIsKept)
{
    WorkingRecords r;
    // Row 9 holds a type the list does not have (-1, from a file).
    r[Sec::SHUTT][8 * 32 + 24] = r[Sec::SHUTT][8 * 32 + 25] = r[Sec::SHUTT][8 * 32 + 26] = r[Sec::SHUTT][8 * 32 + 27] = 0xFF;
    ShuttersState s = showShutters(r, 1);
    EXPECT_EQ(s.rows[8].module, -1);
    s.rows[3].module = 2;
    storeShutters(s, r);
    // The count is the position of the last row whose module is non-zero. Row 9 gives 9, clearing
    // it leaves row 4 (index 3) and gives 4, and clearing that gives 0.
    EXPECT_EQ(r[Sec::SHUTT][693], 9);
    EXPECT_EQ(u32At(r, Sec::SHUTT, 8 * 32 + 24), 0xFFFFFFFFu);
    EXPECT_EQ(u32At(r, Sec::SHUTT, 3 * 32 + 24), 2u);
    s.rows[8].module = 0;
    storeShutters(s, r);
    EXPECT_EQ(r[Sec::SHUTT][693], 4);
    s.rows[3].module = 0;
    storeShutters(s, r);
    EXPECT_EQ(r[Sec::SHUTT][693], 0);
}

TEST(ShutterEditor, TheShownGroupGoesIntoItsOwnRecord)
{
    WorkingRecords r;
    // Group n's 34-byte record starts at 512 + 34·(n−1).
    r[Sec::SHUTT][512 + 2 * 34 + 25] = 0xFF; // group 3: bits 8-15 of the raise events are nobody's
    r[Sec::SHUTT][512 + 2 * 34 + 31] = 0xF8;
    ShuttersState s = showShutters(r, 3);
    s.groupState = {"Parter", 0x8001, 0x11, 0x80, 2, 4, 16, true, false, true};
    s.raiseOnFire = true;
    storeShutters(s, r);
    const auto g = r[Sec::SHUTT].subspan(512 + 2 * 34, 34);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.data())), "Parter");
    // From byte 22: 0x8001 little-endian, then 0x11, then byte 25 keeps its 0xFF, then 0x80 as a
    // 16-bit value. The three single bytes 2, 4 and 16 follow. Byte 31 keeps 0xF8 and takes bits 0
    // and 2 from true, false, true.
    const uint8_t expect[] = {0x01, 0x80, 0x11, 0xFF, 0x80, 0x00, 2, 4, 16, 0xFD};
    EXPECT_TRUE(std::equal(expect, expect + 10, g.begin() + 22));
    // raiseOnFire lands in byte 648 outside the group records. Byte 649 stays 0.
    EXPECT_EQ(r[Sec::SHUTT][648], 1);
    EXPECT_EQ(r[Sec::SHUTT][649], 0);
    for (int other : {1, 2, 4})
        EXPECT_EQ(showShutters(r, other).groupState, ShutterGroupState{}) << other;
    EXPECT_EQ(showShutters(r, 3).groupState.name, "Parter");
}

// ---------------------------------------------------------------- clock and note

TEST(ClockEditor, OptionsAndTheNtpHostReachBothCopiesOfNapis)
{
    // The clock correction is a signed byte at OPT 80. The GMT offset at 81 is capped at 24.
    // Summer time and NTP set bits 0 and 1 of byte 96, turning 0xF8 into 0xFB. The NTP host is
    // written both to ntpHost() and to NAPIS from byte 809.
    WorkingRecords r;
    r[Sec::OPT][96] = 0xF8;
    ClockState s = showClock(r);
    s.correctionS = -45;
    s.gmtOffsetH = 99; // past the 24 the field holds
    s.summerTime = true;
    s.ntpSync = true;
    s.ntpHost = "pool.ntp.example";
    EXPECT_TRUE(storeClock(s, r).empty());
    EXPECT_EQ(static_cast<int8_t>(r[Sec::OPT][80]), -45);
    EXPECT_EQ(r[Sec::OPT][81], 24);
    EXPECT_EQ(r[Sec::OPT][96], 0xFB);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ntpHost().data())), "pool.ntp.example");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r[Sec::NAPIS].data() + 809)), "pool.ntp.example");
    // The offset was stored capped, so the state is brought to 24 before the round-trip compare.
    s.gmtOffsetH = 24;
    EXPECT_EQ(showClock(r), s);
}

TEST(NoteEditor, ALongNoteIsCutAt512AndTheBytesAfterItsFieldStay)
{
    std::mt19937 rng(9);
    WorkingRecords r;
    fillRandom(r, Sec::NAPIS, rng);
    // The separate NTP host and keyfob copies are set to match their NAPIS ranges, as in loaded
    // records, so only the note's own bytes can differ.
    std::memcpy(r.ntpHost().data(), r[Sec::NAPIS].data() + 809, 62);
    std::memcpy(r.keyfobs().data(), r[Sec::NAPIS].data() + 520, r.keyfobs().size());
    const WorkingRecords loaded = r;
    EXPECT_TRUE(storeInstallerNote(std::string(600, 'x'), r).empty());
    const auto n = r[Sec::NAPIS];
    EXPECT_TRUE(std::all_of(n.begin(), n.begin() + 512, [](uint8_t b) { return b == 'x'; }));
    // The note takes bytes 0–511 and byte 512 holds its NUL. Everything from 513 on is left alone.
    // installerNoteLength counts the whole text, 600, not the cut part.
    EXPECT_EQ(n[512], 0);
    EXPECT_TRUE(std::equal(n.begin() + 513, n.end(), loaded[Sec::NAPIS].begin() + 513));
    EXPECT_EQ(installerNoteLength(std::string(600, 'x')), 600u);

    // Line ends are kept as CR LF and count two; Polish letters one byte each.
    const std::string note = "Centrala w szafie\nKod serwisowy u właściciela";
    EXPECT_TRUE(storeInstallerNote(note, r).empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n.data()), 19), "Centrala w szafie\r\n");
    EXPECT_EQ(showInstallerNote(r), note);
    // The one "\n" counts two as CR LF, and each two-byte UTF-8 letter counts one, hence size + 1
    // − 2.
    EXPECT_EQ(installerNoteLength(note), note.size() + 1 - 2); // "ł", "ś": two UTF-8 bytes, one stored
    EXPECT_TRUE(std::equal(n.begin() + 513, n.end(), loaded[Sec::NAPIS].begin() + 513));

    // A line end cut at the limit leaves no lone CR.
    storeInstallerNote(std::string(511, 'y') + "\nz", r);
    // 511 'y' leave one byte before the limit, too few for CR LF. The whole line end and the "z"
    // are dropped and byte 511 holds the NUL.
    EXPECT_EQ(n[510], 'y');
    EXPECT_EQ(n[511], 0);
    // What the code page cannot hold is refused and the note stays.
    EXPECT_FALSE(storeInstallerNote("Ключ", r).empty());
    EXPECT_EQ(n[0], 'y');
}

// ---------------------------------------------------------------- all

TEST(HomeEditors, ShowThenStoreOfRandomRecordsChangesNothing)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 40; ++round) {
        WorkingRecords r;
        for (Sec s : {Sec::TERMOST, Sec::HUMI, Sec::SHUTT, Sec::OPT, Sec::NAPIS, Sec::OUT, Sec::M_DXT1, Sec::M_DXT2,
                      Sec::M_DXT3, Sec::M_DXT4})
            fillRandom(r, s, rng);
        std::memcpy(r.ntpHost().data(), r[Sec::NAPIS].data() + 809, 62);
        std::memcpy(r.keyfobs().data(), r[Sec::NAPIS].data() + 520, r.keyfobs().size());
        // The touch panels hold what the thermostat would give them, and the
        // outputs of the KRLT-S rows are marked already: the only two things a
        // store adds by rule.
        std::memcpy(r[Sec::M_DXT1].data() + 2457, r[Sec::TERMOST].data(), 32);
        for (Sec p : {Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4})
            std::memcpy(r[p].data() + 2457, r[Sec::TERMOST].data(), 32);
        // On even rounds every row is module 1 with an id from 1 to 24. The 32-bit module field is
        // set as 1 followed by three zero bytes.
        for (int row = 0; row < 16; ++row)
            if (round % 2 == 0) {
                r[Sec::SHUTT][32 * static_cast<std::size_t>(row) + 24] = 1;
                std::fill_n(r[Sec::SHUTT].begin() + 32 * row + 25, 3, uint8_t{0});
                r[Sec::SHUTT][32 * static_cast<std::size_t>(row) + 28] = static_cast<uint8_t>(rng() % 24 + 1);
            }
        // Every output is marked beforehand, so no row can add a mark.
        for (int out = 0; out < 24; ++out)
            r[Sec::OUT][200 * static_cast<std::size_t>(out) + 27] |= 0x02;
        // The count in use is the rule's, not random.
        ShuttersState sh = showShutters(r, 1);
        std::array<int64_t, 16> modules{};
        for (std::size_t i = 0; i < 16; ++i)
            modules[i] = sh.rows[i].module;
        // Byte 693 is recomputed from the shown modules, the last non-zero row position, so the
        // store has no count to correct.
        r[Sec::SHUTT][693] = 0;
        for (int i = 16; i > 0; --i)
            if (modules[static_cast<std::size_t>(i - 1)] != 0) {
                r[Sec::SHUTT][693] = static_cast<uint8_t>(i);
                break;
            }
        const WorkingRecords loaded = r;
        const int day = static_cast<int>(rng() % 7);
        storeThermostat(showThermostat(r, day), r);
        for (int k = 1; k <= 2; ++k)
            storeHumidity(showHumidity(r, k), r, k);
        storeShutters(showShutters(r, static_cast<int>(rng() % 4) + 1), r);
        storeClock(showClock(r), r);
        storeInstallerNote(showInstallerNote(r), r);
        ASSERT_EQ(changed(loaded, r), std::vector<Sec>{}) << "round " << round;
        // changed() names the differing sections if a round fails. The full == then checks the
        // whole object.
        ASSERT_TRUE(r == loaded) << "round " << round;
    }
}

} // namespace
} // namespace dm::editors
