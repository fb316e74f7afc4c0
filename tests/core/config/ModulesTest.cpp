/*
 * Exercises the module helpers that work on a configuration's device records. They build, reorder
 * and save the numbering table of input or output ranges, add, remove and adopt modules, name
 * where an input sits, and turn line measurements into wiring changes. Each test starts from a
 * factory configuration and edits device entries directly: 17 bytes per slot, with counts and
 * first indexes at bytes 2 to 5 and the present flag at byte 9. Results are checked both as
 * returned values and as the bytes left in the records, so each helper is seen to change only what
 * it should.
 */
#include "core/config/Configuration.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Layout.h"
#include "core/config/Modules.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace dm;
using namespace dm::modules;

namespace {

constexpr auto In = RangeKind::Inputs;
constexpr auto Out = RangeKind::Outputs;

// Unlike the entry bytes, fields here give each first index before its count, so {4, 24, 8, 0, 0}
// is slot 4 with 8 inputs from index 24 and no outputs.
struct Module {
    int slot;
    int inFirst, inCount, outFirst, outCount;
};

// A factory configuration with exactly these modules present and numbered.
WorkingRecords withModules(std::initializer_list<Module> modules)
{
    Configuration config;
    newConfiguration(config);
    WorkingRecords r = config.records();
    // Every slot is marked absent first, so only the listed modules are present; absent slots keep
    // their factory counts and first indexes.
    for (int s = 0; s < kSlots; ++s)
        r[Sec::DEV][17 * s + 9] = 0;
    for (const Module& m : modules) {
        uint8_t* e = r[Sec::DEV].data() + 17 * m.slot;
        e[2] = static_cast<uint8_t>(m.inCount), e[3] = static_cast<uint8_t>(m.inFirst);
        e[4] = static_cast<uint8_t>(m.outCount), e[5] = static_cast<uint8_t>(m.outFirst);
        e[9] = 1;
    }
    return r;
}

// Inputs are numbered from 1, so input n's type byte lies in record n - 1 of the input section.
std::size_t typeAt(int input) { return layout::input::RecordSize * static_cast<std::size_t>(input - 1) + layout::input::Type; }
uint8_t& typeByte(WorkingRecords& r, int input) { return r[Sec::INPUT][typeAt(input)]; }
uint8_t typeByte(const WorkingRecords& r, int input) { return r[Sec::INPUT][typeAt(input)]; }

// A NumberingRow is {slot, first, count}, as the cases use it; this turns a brace list into the
// vector a case field holds.
std::vector<NumberingRow> rows(std::initializer_list<NumberingRow> list) { return list; }

} // namespace

TEST(Modules, NumberingTableFollowsTheRules)
{
    // Each case gives the table as read, sorted by first index, and then what renumbering yields.
    // Renumbering lays the ranges out in slot order from index 8, each starting where the previous
    // one ends; for outputs, slot 5 takes 8 to 23 and slot 10 follows at 24. Marks flag rows whose
    // ranges meet, at the same first index or by partial overlap, and rows running past the end; a
    // gap alone marks nothing.
    struct Case {
        const char* what;
        WorkingRecords records;
        RangeKind kind;
        std::vector<NumberingRow> table;     // as the window opens
        std::vector<NumberingRow> renumber;  // after "renumber"
        std::vector<bool> overlaps, pastEnd; // marks of the opened table
    };
    const Case cases[] = {
        {"none present", withModules({}), In, {}, {}, {}, {}},
        {"sorted by first index, not slot",
         withModules({{4, 24, 8, 0, 0}, {8, 8, 8, 0, 0}}),
         In,
         rows({{8, 8, 8}, {4, 24, 8}}),
         rows({{4, 8, 8}, {8, 16, 8}}),
         {false, false},
         {false, false}},
        {"same first index: both marked, renumbered consecutive from input 9 in slot order",
         withModules({{9, 16, 8, 0, 0}, {4, 16, 8, 0, 0}}),
         In,
         rows({{4, 16, 8}, {9, 16, 8}}),
         rows({{4, 8, 8}, {9, 16, 8}}),
         {true, true},
         {false, false}},
        {"a partial overlap is marked too",
         withModules({{4, 16, 8, 0, 0}, {8, 20, 8, 0, 0}}),
         In,
         rows({{4, 16, 8}, {8, 20, 8}}),
         rows({{4, 8, 8}, {8, 16, 8}}),
         {true, true},
         {false, false}},
        {"a gap stays until renumbered",
         withModules({{4, 8, 8, 0, 0}, {8, 24, 8, 0, 0}}),
         In,
         rows({{4, 8, 8}, {8, 24, 8}}),
         rows({{4, 8, 8}, {8, 16, 8}}),
         {false, false},
         {false, false}},
        {"factory wireless range runs past input 32",
         withModules({{4, 16, 8, 0, 0}, {5, 32, 16, 24, 16}}),
         In,
         rows({{4, 16, 8}, {5, 32, 16}}),
         rows({{4, 8, 8}, {5, 16, 16}}),
         {false, false},
         {false, true}},
        {"outputs: past 24, modules without outputs left out",
         withModules({{4, 16, 8, 0, 0}, {5, 32, 16, 24, 16}, {10, 0, 0, 8, 8}}),
         Out,
         rows({{10, 8, 8}, {5, 24, 16}}),
         rows({{5, 8, 16}, {10, 24, 8}}),
         {false, false},
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dev = c.records[Sec::DEV];
        const auto table = numberingRows(dev, c.kind);
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(renumbered(dev, c.kind), c.renumber);
        // The marks are taken from the table as read, not from the renumbered one.
        const auto marks = markRows(table, c.kind);
        ASSERT_EQ(marks.size(), c.overlaps.size());
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].overlaps, c.overlaps[i]) << "row " << i;
            EXPECT_EQ(marks[i].pastEnd, c.pastEnd[i]) << "row " << i;
        }
    }
}

TEST(Modules, UpAndDownSwapModulesAndKeepRangesConsecutive)
{
    const auto start = rows({{4, 8, 8}, {5, 16, 16}, {8, 32, 8}});
    auto t = start;
    // Moves refuse the first row going up, the last row going down and any index past the end, and
    // leave the table unchanged. A move swaps two rows and lays the firsts out again from 8: after
    // slot 8 moves up it takes 16, and slot 5 follows at 16 + 8 = 24.
    EXPECT_FALSE(moveUp(t, 0));
    EXPECT_FALSE(moveDown(t, 2));
    EXPECT_FALSE(moveDown(t, 7));
    EXPECT_EQ(t, start);

    EXPECT_TRUE(moveUp(t, 2)); // the KIM-8R goes before the wireless system
    EXPECT_EQ(t, rows({{4, 8, 8}, {8, 16, 8}, {5, 24, 16}}));
    EXPECT_TRUE(moveDown(t, 0));
    EXPECT_EQ(t, rows({{8, 8, 8}, {4, 16, 8}, {5, 24, 16}}));

    // Saving stores the first indexes; the outputs also take their counts.
    WorkingRecords r = withModules({{4, 16, 8, 0, 0}, {5, 32, 16, 24, 16}, {8, 24, 8, 0, 0}});
    // Saving addresses each row by its slot, so the reordered rows land in the entries of slots 8,
    // 4 and 5.
    saveNumbering(r[Sec::DEV], t, In);
    EXPECT_EQ(range(r[Sec::DEV], 8, In), (Range{8, 8}));
    EXPECT_EQ(range(r[Sec::DEV], 4, In), (Range{16, 8}));
    EXPECT_EQ(range(r[Sec::DEV], 5, In), (Range{24, 16}));
    EXPECT_EQ(range(r[Sec::DEV], 5, Out), (Range{24, 16})); // untouched
    saveNumbering(r[Sec::DEV], rows({{5, 8, 12}}), Out);
    EXPECT_EQ(range(r[Sec::DEV], 5, Out), (Range{8, 12}));
}

TEST(Modules, AddAndRemoveTouchOnlyWhatTheyShould)
{
    WorkingRecords r = withModules({});
    // With no modules only the panel's own 8 inputs are shown, and 13 slots are offered for
    // adding.
    EXPECT_EQ(inputsShown(r[Sec::DEV]), 8);
    EXPECT_EQ(availableSlots(r[Sec::DEV]).size(), 13u);

    // A touch panel's display list starts as 1..32 whatever it held.
    r[Sec::M_DXT2][72] = 9;
    r[Sec::M_DXT2][120] = 3;
    // The 9 and 3 written before are overwritten: bytes 72 to 103 become 1 to 32 and byte 120
    // becomes 32.
    ASSERT_TRUE(addModule(r, 1));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(r[Sec::M_DXT2][72 + i], i + 1);
    EXPECT_EQ(r[Sec::M_DXT2][120], 32);
    EXPECT_FALSE(addModule(r, kEmptySlot));
    EXPECT_FALSE(addModule(r, 14));

    ASSERT_TRUE(addModule(r, 4)); // KIM-8, inputs 17-24
    EXPECT_EQ(presentSlots(r[Sec::DEV]), (std::vector<int>{1, 4}));
    EXPECT_EQ(inputsShown(r[Sec::DEV]), 32);
    // Every input gets wiring value 3, so the effect of removal can be seen on each one.
    for (int n = 1; n <= 32; ++n)
        typeByte(r, n) = static_cast<uint8_t>(0xA8 | 3); // a type, wired 2EOL/NC
    const WorkingRecords before = r;
    // Removal clears the wiring of only the module's own inputs, 17 to 24, leaving 0xA8 there and
    // 0xAB elsewhere.
    ASSERT_TRUE(removeModule(r, 4));
    EXPECT_FALSE(present(r[Sec::DEV], 4));
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ(typeByte(r, n), n >= 17 && n <= 24 ? 0xA8 : 0xAB) << "input " << n;

    // Ranges past the panel's inputs (factory wireless system: 16 from index
    // 32, or anything a file says) touch nothing outside the input records.
    r = before;
    // Slot 5 is made present with 255 inputs from index 200, far beyond the input records.
    r[Sec::DEV][17 * 5 + 2] = 255;
    r[Sec::DEV][17 * 5 + 3] = 200;
    r[Sec::DEV][17 * 5 + 9] = 1;
    const WorkingRecords wide = r;
    ASSERT_TRUE(removeModule(r, 5));
    // Restoring the present flag must give back wide byte for byte, so the removal changed that
    // flag alone.
    r[Sec::DEV][17 * 5 + 9] = 1;
    EXPECT_EQ(r, wide);
}

TEST(Modules, AdoptTakesTheChosenModulesAndThePanelsRanges)
{
    // 238 bytes hold 14 entries of 17, laid out like device entries, except that byte 10 flags a
    // detected module and byte 6 carries a value copied on adoption.
    std::array<uint8_t, 238> list{};
    auto report = [&](int slot, int inFirst, int inCount, int outFirst, int outCount, int specific) {
        uint8_t* e = list.data() + 17 * slot;
        e[2] = static_cast<uint8_t>(inCount), e[3] = static_cast<uint8_t>(inFirst);
        e[4] = static_cast<uint8_t>(outCount), e[5] = static_cast<uint8_t>(outFirst), e[6] = static_cast<uint8_t>(specific);
        e[10] = 1;
    };
    report(4, 16, 8, 0, 0, 0);
    report(8, 16, 8, 0, 0, 0); // answers with the same first input
    report(10, 0, 0, 8, 8, 7);
    EXPECT_EQ(detectedSlots(list), (std::vector<int>{4, 8, 10}));

    WorkingRecords r = withModules({{6, 0, 0, 0, 0}});
    // Adoption makes exactly the chosen slots present, which drops slot 6, and takes ranges and
    // byte 6 from the list. It is expected to return inputs only, since slots 4 and 8 both start
    // at 16.
    EXPECT_EQ(adoptModules(r, list, {4, 8, 10}), (std::vector<RangeKind>{In}));
    EXPECT_EQ(presentSlots(r[Sec::DEV]), (std::vector<int>{4, 8, 10}));
    EXPECT_EQ(range(r[Sec::DEV], 10, Out), (Range{8, 8}));
    EXPECT_EQ(r[Sec::DEV][17 * 10 + 6], 7);

    // Nothing chosen: nothing present, ranges still taken.
    EXPECT_TRUE(adoptModules(r, list, {}).empty());
    EXPECT_TRUE(presentSlots(r[Sec::DEV]).empty());
    // A short list changes only the whole entries it holds.
    r = withModules({{4, 16, 8, 0, 0}});
    // Byte 2 is slot 0's input count; the list is then cut to 84 bytes, four whole entries and 16
    // bytes of slot 4's.
    list[2] = 5;
    adoptModules(r, std::span(list).first(17 * 4 + 16), {4});
    // Slot 0 takes count 5 and first 0 from its whole entry, while the chosen slot 4 is still made
    // present.
    EXPECT_EQ(range(r[Sec::DEV], 0, In), (Range{0, 5}));
    EXPECT_EQ(range(r[Sec::DEV], 4, In), (Range{16, 8}));
    EXPECT_EQ(presentSlots(r[Sec::DEV]), (std::vector<int>{4}));
}

TEST(Modules, InputLocationNamesBoardOrModule)
{
    const WorkingRecords r = withModules({{4, 16, 8, 0, 0}, {5, 32, 16, 24, 16}});
    const auto dev = r[Sec::DEV];
    // Input n sits at index n - 1. Inputs 1 to 8 name the panel board, and 17 to 24 fall in slot
    // 4's range from index 16. Inputs 9 and 25 belong to no range and give an empty name.
    EXPECT_EQ(inputLocation(dev, 1, Lang::Polish), "Centrala");
    EXPECT_EQ(inputLocation(dev, 8, Lang::English), "Control panel");
    EXPECT_EQ(inputLocation(dev, 9, Lang::Polish), "");
    EXPECT_EQ(inputLocation(dev, 17, Lang::Polish), slotName(4, Lang::Polish) + " I1");
    EXPECT_EQ(inputLocation(dev, 24, Lang::Polish), slotName(4, Lang::Polish) + " I8");
    EXPECT_EQ(inputLocation(dev, 25, Lang::Polish), "");
    // slotByName reverses slotName in the same language; an empty name finds no slot.
    EXPECT_EQ(slotByName(slotName(5, Lang::Slovak), Lang::Slovak), 5);
    EXPECT_EQ(slotByName("", Lang::Polish), std::nullopt);
}

TEST(Modules, LineClassesAndTheirEdges)
{
    // Ok covers 801 to 1599 and Violated covers 1801 to 2699; everything else is out of range,
    // including 0, the band from 1600 to 1800, and 65535.
    const std::pair<uint16_t, LineClass> cases[] = {
        {0, LineClass::OutOfRange},      {800, LineClass::OutOfRange},  {801, LineClass::Ok},
        {1200, LineClass::Ok},           {1599, LineClass::Ok},         {1600, LineClass::OutOfRange},
        {1800, LineClass::OutOfRange},   {1801, LineClass::Violated},   {2699, LineClass::Violated},
        {2700, LineClass::OutOfRange},   {65535, LineClass::OutOfRange},
    };
    for (const auto& [m, cls] : cases)
        EXPECT_EQ(classifyLine(m), cls) << m;
}

TEST(Modules, AdoptingLineWiringChangesOnlyTheWiringBits)
{
    WorkingRecords r = withModules({});
    typeByte(r, 1) = 0x10 | kWiring2EolNc; // was 2EOL/NC, measures out of range → none
    typeByte(r, 2) = 0x18 | 1;             // other wiring, in range → 2EOL/NC
    typeByte(r, 3) = 0x20 | 2;             // unchecked in range: kept
    typeByte(r, 4) = 0x28 | kWiring2EolNc; // stays 2EOL/NC
    // checked[i] stands for input i + 1, so inputs 2 and 4 are checked. Checked inputs become
    // 2EOL/NC, and unchecked ones lose 2EOL/NC but keep any other wiring.
    std::array<bool, kPanelInputs> checked{};
    checked[1] = checked[3] = true;
    const WorkingRecords before = r;
    // The result lists, from 1, the inputs whose wiring changed; input 4 already had 2EOL/NC and
    // input 3 was kept, so neither appears.
    EXPECT_EQ(adoptLineWiring(r, checked), (std::vector<int>{1, 2}));
    EXPECT_EQ(typeByte(r, 1), 0x10 | kWiringNone);
    EXPECT_EQ(typeByte(r, 2), 0x18 | kWiring2EolNc);
    EXPECT_EQ(typeByte(r, 3), 0x20 | 2);
    EXPECT_EQ(typeByte(r, 4), 0x28 | kWiring2EolNc);
    // wiring returns only the wiring part of an input's type byte, without the 0x18 above it.
    EXPECT_EQ(wiring(r, 2), kWiring2EolNc);
    EXPECT_EQ(wiring(r, 33), 0);
    // No other byte of the records moved.
    WorkingRecords back = r;
    typeByte(back, 1) = typeByte(before, 1);
    typeByte(back, 2) = typeByte(before, 2);
    EXPECT_EQ(back, before);
}
