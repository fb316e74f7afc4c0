/*
 * Tests checkModuleNumbering, which scans the module entries of the device table and reports, for
 * inputs and for outputs, two present modules that start numbering from the same first index.
 * Hand-built tables cover several cases: ranges that differ, coincide or only overlap, modules
 * that are absent or unnumbered, and tables cut short. A second test runs the check on the factory
 * device records, first as shipped and then with every slot marked present. Each expected problem
 * gives the kind, the two slots and a string identifier.
 */
#include "core/config/FactoryDefaults.h"
#include "core/config/Layout.h"
#include "core/config/ModuleCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace dm;

namespace {

// One module entry to place; fields list each count before its first index, the same order as the
// bytes of the entry.
struct Module {
    std::size_t slot;
    uint8_t present, inCount, inFirst, outCount, outFirst;
};

using Table = std::array<uint8_t, layout::dev::TableSize>;

// Builds a zeroed table and writes each module's counts, first indexes and present byte into its
// slot's entry; slots not listed stay all zero and so are absent.
Table table(std::initializer_list<Module> modules)
{
    Table t{};
    for (const Module& m : modules) {
        uint8_t* e = t.data() + m.slot * layout::dev::EntrySize;
        e[2] = m.inCount, e[3] = m.inFirst, e[4] = m.outCount, e[5] = m.outFirst, e[9] = m.present;
    }
    return t;
}

using P = ModuleNumberingProblem;
constexpr auto In = RangeKind::Inputs;
constexpr auto Out = RangeKind::Outputs;

struct Case {
    const char* what;
    Table dev;
    std::size_t length; // bytes of the table given to the check
    // Problems in the order the check is expected to report them; empty means the table passes.
    std::vector<P> expected;
};

} // namespace

TEST(ModuleCheck, FindsModulesNumberingFromTheSameIndex)
{
    const std::size_t full = layout::dev::TableSize;
    // A module counts for a kind only when its present byte is exactly 1 and its count for that
    // kind is nonzero. In the nothing-numbered case slot 9 keeps slot 2's first indexes but has
    // zero counts, so no problem is found. At most one problem per kind is expected, naming the
    // lowest pair of slots, as the three-alike case shows.
    const Case cases[] = {
        {"empty table", table({}), full, {}},
        {"distinct ranges", table({{2, 1, 8, 16, 4, 8}, {9, 1, 8, 24, 4, 12}}), full, {}},
        {"same first input and output", table({{2, 1, 8, 16, 4, 8}, {9, 1, 8, 16, 4, 8}}), full,
         {{In, 2, 9, "IDS_9096"}, {Out, 2, 9, "IDS_9097"}}},
        {"same first input only", table({{0, 1, 2, 8, 0, 0}, {1, 1, 2, 8, 1, 0}}), full, {{In, 0, 1, "IDS_9096"}}},
        {"same first output only", table({{10, 1, 0, 0, 8, 8}, {11, 1, 0, 0, 8, 8}}), full, {{Out, 10, 11, "IDS_9097"}}},
        // Only a shared first index is refused, not ranges that overlap from different starts.
        {"overlap from another index", table({{4, 1, 8, 16, 0, 0}, {8, 1, 8, 20, 0, 0}}), full, {}},
        {"one absent", table({{2, 1, 8, 16, 4, 8}, {9, 0, 8, 16, 4, 8}}), full, {}},
        {"present is exactly 1", table({{2, 1, 8, 16, 4, 8}, {9, 2, 8, 16, 4, 8}}), full, {}},
        {"nothing numbered", table({{2, 1, 8, 16, 4, 8}, {9, 1, 0, 16, 0, 8}}), full, {}},
        {"three alike: the first pair", table({{3, 1, 2, 8, 0, 0}, {5, 1, 2, 8, 0, 0}, {7, 1, 2, 8, 0, 0}}), full,
         {{In, 3, 5, "IDS_9096"}}},
        {"the last slot", table({{2, 1, 8, 16, 0, 0}, {13, 1, 8, 16, 0, 0}}), full, {{In, 2, 13, "IDS_9096"}}},
        // A short table is read only as far as it holds whole entries.
        {"last slot cut off", table({{2, 1, 8, 16, 0, 0}, {13, 1, 8, 16, 0, 0}}), 13 * 17 + 10, {}},
        {"no whole entry", table({{0, 1, 8, 16, 0, 0}, {1, 1, 8, 16, 0, 0}}), 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The span is cut to c.length bytes. 13 * 17 + 10 stops ten bytes into slot 13's entry,
        // and 16 bytes hold no full entry, so the shared first index in those cases goes unseen.
        EXPECT_EQ(checkModuleNumbering(std::span(c.dev).first(c.length)), c.expected);
    }
}

TEST(ModuleCheck, FactoryTableMayBeWrittenAndItsFullSetMayNot)
{
    Configuration config;
    newConfiguration(config);
    auto dev = config.records()[Sec::DEV];
    EXPECT_TRUE(checkModuleNumbering(dev).empty());
    // Every module installed: NXx-Brisa, KIM-8R:2 and NXm-Lin number inputs
    // from index 32; KOM-8R:2 and NXm-Lin number outputs from index 16.
    for (std::size_t slot = 0; slot < layout::dev::Slots; ++slot)
        dev[slot * layout::dev::EntrySize + layout::dev::Present] = 1;
    // With every slot present, the factory ranges clash once per kind; the expected pairs are the
    // lowest two slots sharing each index.
    const auto problems = checkModuleNumbering(dev);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], (P{In, 5, 9, "IDS_9096"}));
    EXPECT_EQ(problems[1], (P{Out, 11, 12, "IDS_9097"}));
}
