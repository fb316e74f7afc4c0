// The output page's rules on the bytes of OUT.
#include "core/config/editors/OutputEditor.h"

#include "core/config/Layout.h"

#include <gtest/gtest.h>

#include <random>

namespace dm::editors {
namespace {

constexpr std::size_t kRecord = layout::out::RecordSize;

std::size_t at(int n, std::size_t offset) { return kRecord * static_cast<std::size_t>(n - 1) + offset; }

uint32_t u32At(const WorkingRecords& r, std::size_t off)
{
    const auto b = r[Sec::OUT];
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}

void fillRandom(WorkingRecords& r, Sec s, unsigned seed)
{
    std::mt19937 rng(seed);
    for (uint8_t& b : r[s])
        b = static_cast<uint8_t>(rng());
}

TEST(OutputEditor, ZonesAreStoredAsTickedAnOutputMayBeInNeither)
{
    struct Case {
        bool zone1, zone2;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        WorkingRecords r;
        r[Sec::OUT][at(5, 94)] = 1; // the factory puts outputs in zone 1
        OutputState s = showOutput(r, 5);
        s.zone1 = c.zone1;
        s.zone2 = c.zone2;
        EXPECT_TRUE(storeOutput(s, r, 5).empty());
        EXPECT_EQ(r[Sec::OUT][at(5, 94)], c.zone1);
        EXPECT_EQ(r[Sec::OUT][at(5, 95)], c.zone2);
        const OutputState back = showOutput(r, 5);
        EXPECT_EQ(back.zone1, c.zone1);
        EXPECT_EQ(back.zone2, c.zone2);
    }
}

TEST(OutputEditor, ClipCallersAndAnyCallerShareTheU16At100)
{
    WorkingRecords r;
    OutputState s = showOutput(r, 3);
    s.clipAny = true;
    storeOutput(s, r, 3);
    EXPECT_EQ(r[Sec::OUT][at(3, 100)], 0x00);
    EXPECT_EQ(r[Sec::OUT][at(3, 101)], 0x01); // bit 8 of the u16
    s.clipCallers = 0x81;                      // entries 1 and 8
    s.clipAny = false;
    storeOutput(s, r, 3);
    EXPECT_EQ(r[Sec::OUT][at(3, 100)], 0x81);
    EXPECT_EQ(r[Sec::OUT][at(3, 101)], 0x00);
}

// Bit 17 goes, the bits no control edits stay: bits 26-31 of the sources and
// bits 5-7 of byte 29, whatever the page changes around them.
TEST(OutputEditor, StoreClearsSourceBit17AndKeepsTheBitsNoControlEdits)
{
    WorkingRecords r;
    std::fill(r[Sec::OUT].begin(), r[Sec::OUT].end(), uint8_t{0xFF});
    OutputState s = showOutput(r, 7);
    s.sources.fill(false);
    s.humidityThreshold = 1;
    s.inputsLogic = 2;
    storeOutput(s, r, 7);
    EXPECT_EQ(u32At(r, at(7, 24)), 0xFC000000u);
    EXPECT_EQ(r[Sec::OUT][at(7, 29)], 0xE0 | 2 << 3 | 1);

    s.sources.fill(true);
    storeOutput(s, r, 7);
    EXPECT_EQ(u32At(r, at(7, 24)), 0xFFFDFFFFu);
}

TEST(OutputEditor, EverySourceCheckBoxIsItsOwnBit)
{
    for (std::size_t i = 0; i < kOutputSources.size(); ++i) {
        WorkingRecords r;
        OutputState s;
        s.sources[i] = true;
        storeOutput(s, r, 1);
        const uint32_t bits = u32At(r, at(1, 24));
        const unsigned bit = static_cast<unsigned>(i < 17 ? i : i + 1); // no check box for bit 17
        EXPECT_EQ(bits, 1u << bit) << kOutputSources[i];
        EXPECT_TRUE(showOutput(r, 1).source(kOutputSources[i]));
    }
}

// The last output's record ends the section; its notification records start
// at 4708 and 4751, and a store of output 24 writes nowhere else.
TEST(OutputEditor, Output24StaysInsideItsRecord)
{
    WorkingRecords r;
    OutputState s;
    s.name = "Syrena";
    s.sources.fill(true);
    s.polarity = 1;
    s.action = 1;
    s.keyfobButton = 4;
    s.thermostat = 4;
    s.humidityThreshold = 3;
    s.inputsLogic = 3;
    s.timers.fill(true);
    s.onTimeS = 1000000;
    s.delayOnS = 600;
    s.smsOn = "ZAŁĄCZ WSZYSTKO TERA"; // 20 characters, 20 bytes in the code page
    s.smsOff = "WYŁĄCZ";
    s.dtmfOn = "1234";
    s.dtmfOff = "4321";
    s.zone1 = s.zone2 = true;
    s.clipCallers = 0xFF;
    s.clipAny = true;
    s.controlInputs = 0xFFFFFFFFu;
    s.switchedOn.recipients[0][0] = true;                        // SMS to entry 1
    s.switchedOn.text = "Brama otwarta";
    s.switchedOff.recipients[0][7] = true;                       // SMS to entry 8
    s.switchedOff.push = true;
    const auto problems = storeOutput(s, r, 24);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front().key);
    const auto b = r[Sec::OUT];
    ASSERT_EQ(b.size(), at(24, kRecord));
    for (std::size_t i = 0; i < at(24, 0); ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[4600], 'S');
    EXPECT_EQ(u32At(r, 4600 + 36), 1000000u);
    EXPECT_EQ(b[4600 + 94], 1);
    EXPECT_EQ(u32At(r, 4600 + 104), 0xFFFFFFFFu);
    EXPECT_EQ(b[4708], 0x01);
    EXPECT_EQ(b[4708 + 4], 'B');
    EXPECT_EQ(b[4751], 0x80);
    EXPECT_EQ(b[4751 + 40], 0x04);
    EXPECT_EQ(showOutput(r, 24), s);
}

// What the controls cannot hold is refused with the field's key, and that
// field keeps its bytes.
TEST(OutputEditor, RefusedValuesLeaveTheirFieldAsItWas)
{
    struct Case {
        const char* field;
        void (*edit)(OutputState&);
    };
    const Case cases[] = {
        {"outputs[2].on_time_s", [](OutputState& s) { s.onTimeS = 1000001; }},
        {"outputs[2].delay_on_s", [](OutputState& s) { s.delayOnS = 7; }},
        {"outputs[2].sms_on", [](OutputState& s) { s.smsOn = "włącz ж"; }},
        {"outputs[2].dtmf_off", [](OutputState& s) { s.dtmfOff = "12345"; }},
        {"outputs[2].thermostat", [](OutputState& s) { s.thermostat = 6; }},
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        OutputState s = showOutput(r, 2);
        s.name = "Brama";
        c.edit(s);
        const auto problems = storeOutput(s, r, 2);
        ASSERT_EQ(problems.size(), 1u) << c.field;
        EXPECT_EQ(problems.front().key, c.field);
        OutputState expected = showOutput(WorkingRecords{}, 2);
        expected.name = "Brama";
        EXPECT_EQ(showOutput(r, 2), expected) << c.field;
    }
}

TEST(OutputEditor, NameIsCutToTwentyBytesAtACharacter)
{
    WorkingRecords r;
    OutputState s;
    s.name = "ŻÓŁWIE ŻĄDAJĄ ŚWIATŁA"; // 21 letters, most of them two bytes
    EXPECT_TRUE(storeOutput(s, r, 9).empty());
    const std::string stored = showOutput(r, 9).name;
    EXPECT_LE(stored.size(), 20u);
    EXPECT_EQ(stored, "ŻÓŁWIE ŻĄDAJĄ ");
    EXPECT_EQ(r[Sec::OUT][at(9, 20)], 0);
}

// Showing and storing again changes nothing but bit 17, whatever was loaded:
// values out of the table's limits, enum numbers no item names, names that
// are no valid UTF-8.
TEST(OutputEditor, ShowThenStoreOfRandomRecordsChangesOnlyBit17)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        WorkingRecords r;
        fillRandom(r, Sec::OUT, seed);
        WorkingRecords expected = r;
        for (int n = 1; n <= 24; ++n)
            expected[Sec::OUT][at(n, 26)] &= static_cast<uint8_t>(~0x02);
        for (int n = 1; n <= 24; ++n)
            storeOutput(showOutput(r, n), r, n);
        for (std::size_t i = 0; i < r[Sec::OUT].size(); ++i)
            ASSERT_EQ(r[Sec::OUT][i], expected[Sec::OUT][i]) << "seed " << seed << " output " << i / kRecord + 1
                                                             << " offset " << i % kRecord;
    }
}

TEST(OutputEditor, ListedOutputsComeFromOpt87Bounded)
{
    struct Case {
        uint8_t stored;
        int shown;
    };
    for (const Case c : {Case{0, 24}, Case{1, 1}, Case{12, 12}, Case{24, 24}, Case{25, 24}, Case{255, 24}}) {
        WorkingRecords r;
        r[Sec::OPT][87] = c.stored;
        EXPECT_EQ(outputsShown(r), c.shown) << int(c.stored);
    }
}

} // namespace
} // namespace dm::editors
