/*
 * Checks that the Creator functions edit a LOGBIN byte image and that showCreator reads it back as
 * the cell texts a user typed. Each test builds a fresh Tables fixture, changes it through
 * setCell, the row and rule insert and delete calls or setComment, then checks raw bytes at logbin
 * offsets and the shown view. Value codes are read as little-endian 32-bit words, and texts as
 * NUL-ended strings in 31-byte slots. storeCreator is checked as the inverse of showCreator:
 * storing what was shown writes nothing, even for random bytes. A last test checks which output
 * records markDrivenOutputs flags from a script.
 */
#include "core/logic/Creator.h"

#include "core/config/Fields.h"
#include "core/logic/ScriptText.h"
#include "../Fixtures.h"
#include "LogicTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dm::logic {
namespace {

using test::shippedLists;
using test::Tables;

// Assembles four bytes at `at` as a little-endian word, so bytes E7 03 00 00 give 999. The top
// byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more does not shift
// into the sign bit of an int.
int32_t code(const std::vector<uint8_t>& b, std::size_t at)
{
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
// Offset of the first rule record; fields of rule 1 are addressed from here.
constexpr std::size_t kRule0 = logbin::Rules;
constexpr std::size_t kThen0 = kRule0 + logbin::ThenActions; // then-action 1 of rule 1
// Slot n starts 31 bytes after slot n-1, counting from logbin::TextArea, and is read up to its
// first NUL byte. An empty result means the slot is free.
std::string slotText(const std::vector<uint8_t>& b, int slot)
{
    return std::string(reinterpret_cast<const char*>(b.data() + logbin::TextArea + 31 * slot));
}

// What a typed cell stores and how it shows again.
TEST(Creator, CellsStoreValueCodesAndShowThemBack)
{
    // One typed cell: the grid and column it lands in, the function set on the row first, the
    // typed text, the byte offset of the stored code, the code expected there and the text shown
    // again.
    struct Case {
        Grid grid;
        int column;
        const char* function; // of the action, before the cell is typed
        const char* text;
        std::size_t at;       // the value code's place
        int32_t stored;
        const char* shown;
    };
    // Numbers are stored 1000 away from zero: 15 becomes 1015, -5 becomes -1005 and 0 becomes
    // 1000. Empty or non-numeric text stores 1000 and shows "0". Variable names such as I3 store
    // codes below 1000. The largest accepted number, 2147482647, plus 1000 is exactly INT32_MAX.
    const Case cases[] = {
        {Grid::Conditions, 2, nullptr, "-5", kRule0 + 8, -1005, "-5"},
        {Grid::Conditions, 2, nullptr, "0", kRule0 + 8, 1000, "0"},
        {Grid::Conditions, 2, nullptr, "", kRule0 + 8, 1000, "0"},
        {Grid::Conditions, 2, nullptr, "abc", kRule0 + 8, 1000, "0"},
        {Grid::Conditions, 2, nullptr, "I3", kRule0 + 8, 3, "I3"},
        {Grid::Conditions, 2, nullptr, "2147482647", kRule0 + 8, 2147483647, "2147482647"},
        {Grid::Then, 2, "=", "15", kThen0 + 4, 1015, "15"},
        {Grid::Then, 2, "=", "-2147482647", kThen0 + 4, -2147483647, "-2147482647"},
        {Grid::Then, 2, "=", "M2", kThen0 + 4, 58, "M2"},
        {Grid::Then, 3, "PRINT", "7", kThen0 + 8, 1007, "7"},
        {Grid::Then, 2, "SMS", "15", kThen0 + 4, 0, "15"}, // the message, in a text slot
    };
    // A fresh Tables per case keeps earlier cases from leaving bytes behind. The function is set
    // before the value cell because the function decides whether column 2 holds a number or a
    // text.
    for (const Case& c : cases) {
        Tables t;
        if (c.function)
            t.row(c.grid, 0, 0, {"O1", c.function});
        // setCell gives no error on success and an error key otherwise.
        EXPECT_FALSE(setCell(t.bin, c.grid, 0, 0, c.column, c.text, shippedLists())) << c.text;
        EXPECT_EQ(code(t.bin, c.at), c.stored) << c.text;
        EXPECT_EQ(showCreator(t.bin, 0, shippedLists()).rows(c.grid)[0][static_cast<std::size_t>(c.column)], c.shown)
            << c.text;
    }
    // An SMS row keeps its message in a text slot. The value code stays 0, and byte 38 of the
    // then-action holds the slot number, here 1.
    Tables sms;
    sms.row(Grid::Then, 0, 0, {"O1", "SMS", "15"});
    EXPECT_EQ(sms.bin[kThen0 + 38], 1);
    EXPECT_EQ(slotText(sms.bin, 1), "15");

    // Numbers a code cannot hold are refused and change nothing.
    for (auto [grid, column, text] : {std::tuple{Grid::Conditions, 2, "2147482648"}, {Grid::Then, 2, "-2147482648"}}) {
        Tables t;
        t.row(Grid::Then, 0, 0, {"O1", "="});
        const auto before = t.bin;
        EXPECT_EQ(setCell(t.bin, grid, 0, 0, column, text, shippedLists()), "DM_LOGIC_NUMBER_RANGE");
        EXPECT_EQ(t.bin, before);
    }

    // Relays: "----" as type or output is 0xFF and shows "----"; a time must be a number.
    Tables r;
    // A relay row is type, two inputs, output and time, in that column order.
    r.row(Grid::Relays, 0, 0, {"tond opóźnione załączenie", "I1", "I2", "O3", "10"});
    EXPECT_EQ(showCreator(r.bin, 0, shippedLists()).relays[0],
              (Row{"tond opóźnione załączenie", "I1", "I2", "O3", "10"}));
    EXPECT_FALSE(setCell(r.bin, Grid::Relays, 0, 0, 0, "----", shippedLists()));
    // Column 0 of relay row 1 is the byte at logbin::Relays + 1.
    EXPECT_EQ(r.bin[logbin::Relays + 1], 0xFF);
    EXPECT_EQ(showCreator(r.bin, 0, shippedLists()).relays[0][0], "----");
    const auto before = r.bin;
    // A time with a unit suffix is not a number; it is refused with IDS_815 and the bytes stay as
    // they were.
    EXPECT_EQ(setCell(r.bin, Grid::Relays, 0, 0, 4, "10s", shippedLists()), "IDS_815");
    EXPECT_EQ(r.bin, before);
}

// Changing the function decides again whether A1 is a number or the message.
TEST(Creator, FunctionDecidesWhetherA1IsANumberOrText)
{
    // One row goes through "=", then SMS, then "=" again. The number moves from the value code
    // into slot 1 as text, then back into the code, and the slot is freed.
    Tables t;
    t.row(Grid::Then, 0, 0, {"O1", "=", "15"});
    EXPECT_EQ(code(t.bin, kThen0 + 4), 1015);
    t.row(Grid::Then, 0, 0, {"O1", "SMS"});
    EXPECT_EQ(code(t.bin, kThen0 + 4), 0);
    EXPECT_EQ(t.bin[kThen0 + 38], 1);
    EXPECT_EQ(slotText(t.bin, 1), "15");
    t.row(Grid::Then, 0, 0, {"O1", "="});
    EXPECT_EQ(code(t.bin, kThen0 + 4), 1015);
    EXPECT_EQ(t.bin[kThen0 + 38], 0);
    // A first byte of 0 makes slotText read slot 1 as empty.
    EXPECT_EQ(t.bin[logbin::TextArea + 31], 0) << "the slot is free again";
}

// Nine texts fit; the tenth is refused without writing past the text area,
// and a deleted row gives its slot back.
TEST(Creator, TextSlotsOneToNineOnly)
{
    // Two rules: rule 1 fills slots 1 to 9 with eight Then rows and one Start row, and rule 2 then
    // asks for a tenth text.
    Tables t;
    t.rules(2);
    for (int i = 0; i < 8; ++i)
        t.row(Grid::Then, 0, i, {"", "PRINT", "text " + std::to_string(i + 1)});
    t.row(Grid::Start, 0, 0, {"", "PRINT", "start"});
    for (int s = 1; s <= 9; ++s)
        EXPECT_NE(slotText(t.bin, s), "") << s;
    const auto before = t.bin;
    // A tenth text has no slot, so it is refused with IDS_791.
    EXPECT_EQ(setCell(t.bin, Grid::Then, 1, 0, 2, "tenth", shippedLists()), "IDS_791");
    // Bytes from logbin::Comments to the end of the image are compared, together with rule 2's
    // slot byte below.
    EXPECT_TRUE(std::equal(before.begin() + logbin::Comments, before.end(), t.bin.begin() + logbin::Comments));
    EXPECT_EQ(t.bin[logbin::Rules + logbin::RuleSize + logbin::ThenActions + 38], 0);

    // Deleting the third Then row frees slot 3, and later rows move up, so row 3 now shows "text
    // 4".
    deleteRow(t.bin, Grid::Then, 0, 2); // "text 3" in slot 3
    EXPECT_EQ(slotText(t.bin, 3), "");
    EXPECT_EQ(showCreator(t.bin, 0, shippedLists()).thenActions[2][2], "text 4");
    // The freed slot 3 is taken by the text that was refused before.
    EXPECT_FALSE(setCell(t.bin, Grid::Then, 1, 0, 2, "tenth", shippedLists()));
    EXPECT_EQ(slotText(t.bin, 3), "tenth");
    // Deleting a rule frees its texts.
    deleteRule(t.bin, 1);
    EXPECT_EQ(slotText(t.bin, 3), "");
    EXPECT_EQ(ruleCount(t.bin), 1);
}

TEST(Creator, RowsAndRulesStayWithinTheirLimits)
{
    const VocabularyLists& lists = shippedLists();
    for (Grid g : {Grid::Conditions, Grid::Then, Grid::Else, Grid::Start, Grid::Relays}) {
        Tables t;
        // An empty rule already shows one row, so maxRows - 1 inserts fill each grid. One more
        // insert is refused and leaves the image unchanged.
        for (int i = 1; i < maxRows(g); ++i)
            EXPECT_TRUE(insertRow(t.bin, g, 0, 0));
        const auto full = t.bin;
        EXPECT_FALSE(insertRow(t.bin, g, 0, 0)) << static_cast<int>(g);
        EXPECT_EQ(t.bin, full);
        EXPECT_EQ(static_cast<int>(showCreator(t.bin, 0, lists).rows(g).size()), maxRows(g));
    }
    // "+" puts the empty row below the clicked one; "-" on the only row empties it.
    Tables t;
    // row returns the fixture, so two rows are written in one chain.
    t.row(Grid::Then, 0, 0, {"O1", "=", "1"}).row(Grid::Then, 0, 1, {"O2", "=", "2"});
    // Inserting at row 1 puts the empty row at row 2 and moves "O2" to row 3.
    EXPECT_TRUE(insertRow(t.bin, Grid::Then, 0, 0));
    auto v = showCreator(t.bin, 0, lists);
    EXPECT_EQ(v.thenActions[1][0], "----");
    EXPECT_EQ(v.thenActions[2][0], "O2");
    // Three deletes on three rows leave one row whose ten cells all show "----", not an empty
    // grid.
    deleteRow(t.bin, Grid::Then, 0, 0);
    deleteRow(t.bin, Grid::Then, 0, 0);
    deleteRow(t.bin, Grid::Then, 0, 0);
    v = showCreator(t.bin, 0, lists);
    ASSERT_EQ(v.thenActions.size(), 1u);
    EXPECT_EQ(v.thenActions[0], (Row{"----", "----", "----", "----", "----", "----", "----", "----", "----", "----"}));

    // Rules: inserting shifts the later rules and their comments.
    Tables r;
    // insertRule(r.bin, 0) adds the new rule after rule 1. "second" is written on the new rule,
    // and the next insert pushes it to rule 3 with its comment.
    setComment(r.bin, 0, "first");
    r.row(Grid::Then, 0, 0, {"O1", "=", "1"});
    EXPECT_TRUE(insertRule(r.bin, 0));
    setComment(r.bin, 1, "second");
    EXPECT_TRUE(insertRule(r.bin, 0));
    v = showCreator(r.bin, 2, lists);
    EXPECT_EQ(v.comments, (std::vector<std::string>{"first", "----", "second"}));
    // ruleLabel joins the one-based rule number and the comment with a dot.
    EXPECT_EQ(ruleLabel(v), "3.second");
    EXPECT_EQ(showCreator(r.bin, 0, lists).thenActions[0][0], "O1");
    // Deleting rule 1 takes its comment and its Then rows with it.
    deleteRule(r.bin, 0);
    EXPECT_EQ(showCreator(r.bin, 0, lists).comments, (std::vector<std::string>{"----", "second"}));
    EXPECT_EQ(showCreator(r.bin, 0, lists).thenActions[0][0], "----");
    // Inserting until refused ends at kMaxRules, and the same count is stored in the 32-bit word
    // at logbin::RuleCount.
    while (insertRule(r.bin, 0)) {
    }
    EXPECT_EQ(ruleCount(r.bin), kMaxRules);
    EXPECT_EQ(code(r.bin, logbin::RuleCount), kMaxRules);
}

// LOGBIN from a file or a panel is shown without reading past any list or
// record, and storing what was shown writes nothing.
TEST(Creator, AnyLogbinShowsBoundedAndStoresBackUnchanged)
{
    const VocabularyLists& lists = shippedLists();
    Tables wild;
    // Counts of 255 are clamped on show to 4 condition rows, 8 Then rows and 20 relay rows.
    wild.bin[kRule0 + logbin::ConditionRows] = 255;
    wild.bin[kRule0 + logbin::ThenRows] = 255;
    // Bytes 0x60 0xEA are the little-endian index 60000, beyond every list, so the result cell
    // shows "----". Slot 200 does not exist, so the text cell shows "----" too.
    wild.bin[kThen0] = 0x60; // result index 60000
    wild.bin[kThen0 + 1] = 0xEA;
    wild.bin[kThen0 + 38] = 200; // text slot
    wild.bin[logbin::RelayRows] = 255;
    auto v = showCreator(wild.bin, 0, lists);
    EXPECT_EQ(v.conditions.size(), 4u);
    EXPECT_EQ(v.thenActions.size(), 8u);
    EXPECT_EQ(v.relays.size(), 20u);
    EXPECT_EQ(v.thenActions[0][0], "----");
    EXPECT_EQ(v.thenActions[0][2], "----");

    // Forty seeded images of random bytes, so a failure can be repeated from its seed.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::vector<uint8_t> bin = dm::test::randomBytes(logbin::Size, seed);
        // On odd seeds the rule count becomes seed % 11, between 0 and 10, so the loop below
        // visits real rules.
        if (seed % 2) { // plausible counts too, so the rows past 1 are reached
            bin[logbin::RuleCount] = static_cast<uint8_t>(seed % 11);
            bin[logbin::RuleCount + 1] = bin[logbin::RuleCount + 2] = bin[logbin::RuleCount + 3] = 0;
        }
        const std::vector<uint8_t> before = bin;
        for (int rule = 0; rule < ruleCount(bin); ++rule) {
            const CreatorView shown = showCreator(bin, rule, lists);
            // storeCreator returns an empty list of problems, and the image must stay byte for
            // byte the same after each rule.
            EXPECT_TRUE(storeCreator(shown, bin, lists).empty());
            ASSERT_EQ(bin, before) << "seed " << seed << " rule " << rule;
        }
    }
}

// A state of cell texts goes into LOGBIN and shows as it was.
TEST(Creator, StoredStateShowsAgain)
{
    const VocabularyLists& lists = shippedLists();
    Tables t;
    // The view comes from an empty image and is then filled by hand. Setting v.rule to 1 targets
    // rule 2, whose comment is "drugi".
    CreatorView v = showCreator(t.bin, 0, lists);
    v.comments = {"wejście", "drugi"};
    v.rule = 1;
    v.conditions = {{"I1", "==", "1", "i"}, {"M3", ">=", "-7", "----"}};
    v.thenActions = {{"O1", "=", "1", "----", "----", "----", "----", "----", "----", "----"},
                     {"----", "PRINT", "Żółw", "M1", "----", "----", "----", "----", "----", "----"}};
    v.relays = {{"blnk miganie (czas fazy)", "I5", "----", "O7", "2"}};
    EXPECT_TRUE(storeCreator(v, t.bin, lists).empty());
    // Showing rule 2 again must give every text back exactly, including non-ASCII letters and the
    // relay type name.
    EXPECT_EQ(showCreator(t.bin, 1, lists), v);
    EXPECT_EQ(ruleLabel(v), "2.drugi");
}

TEST(Creator, MarksTheOutputsTheScriptDrives)
{
    WorkingRecords r;
    // Reads the logic_processor flag of output n through the field table, looked up by its item
    // key.
    const auto logic = [&](int n) {
        return std::get<bool>(fields::getValue(r, *fields::findField(fields::itemKey("outputs", n, "logic_processor")).ref));
    };
    // Output 5 is flagged beforehand; the script does not drive it, so after marking it must read
    // false.
    fields::setValue(r, *fields::findField("outputs[5].logic_processor").ref, true);
    // Statements are split by CR. Only seto(1,...) and seto(24,...) count here: output 25 is
    // beyond the checked range 1 to 24, and the trailing "seto(" is cut off.
    markDrivenOutputs(r, "seto(1,O1);\rseto(24,O24);\rseto(25,x);seto(");
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(logic(n), n == 1 || n == 24) << n;
}

} // namespace
} // namespace dm::logic
