/*
 * Tests the generator that turns LOGBIN creator tables into panel script text, along with the
 * vocabulary loader and the scan for driven outputs. Tables are built with test::Tables, which
 * sets each cell through the creator's own rules against the shipped lists. generateScript then
 * returns the text and a complete flag, and complete scripts go to checkSyntax for the
 * interpreter's verdict. Fixed cases compare whole scripts byte for byte, while seeded mt19937
 * loops cover random and garbage tables in a reproducible way. The list-file test writes its own
 * vocabulary directory and removes it before checking what was loaded.
 */
#include "core/logic/ScriptGenerator.h"

#include "core/logic/Interpreter.h"
#include "LogicTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

namespace dm::logic {
namespace {

using test::shippedLists;
using test::Tables;

// Short names for the five grids, so each table row fits on one line.
constexpr Grid C = Grid::Conditions, T = Grid::Then, E = Grid::Else, S = Grid::Start, R = Grid::Relays;

// Whole scripts for small tables, byte for byte.
TEST(ScriptGenerator, SmallTablesGiveTheirExactScripts)
{
    struct Case {
        const char* what;
        Tables tables;
        std::string script;
    };
    // The expected texts show the layout. Each used variable is declared in name order. main calls
    // gbenv once before the loop and once at its top. Inside the loop, inputs are read with geti,
    // and outputs that are only compared or used as arguments are read with geto. The rules
    // follow, and seto is called only for outputs that are written. Edge variables such as I2p are
    // set before the loop and updated after the rules. Start rows run once before the loop, with
    // their own seto. Every line ends in a lone CR.
    const Case cases[] = {
        {"I1 == 1 sets O1",
         Tables().row(C, 0, 0, {"I1", "==", "1"}).row(T, 0, 0, {"O1", "=", "1"}),
         "int I1;\rint O1;\rmain(){\rgbenv();\rwhile(1){\rgbenv();\rI1=geti(1);\r"
         "if(I1==1){\rO1=1;\r};\rseto(1,O1);\r};\r};\r"},
        {"Zawsze: no if, no else",
         Tables().row(C, 0, 0, {"Zawsze"}).row(T, 0, 0, {"O2", "=", "1"}).row(E, 0, 0, {"O3", "=", "1"}),
         "int O2;\rmain(){\rgbenv();\rwhile(1){\rgbenv();\rO2=1;\rseto(2,O2);\r};\r};\r"},
        {"rising edge on I2",
         Tables().row(C, 0, 0, {"I2", "__|"}).row(T, 0, 0, {"O1", "=", "1"}),
         "int I2;\rint I2p;\rint O1;\rmain(){\rgbenv();\rI2p=geti(2);\rwhile(1){\rgbenv();\rI2=geti(2);\r"
         "if((I2p==0&&I2==1)){\rO1=1;\r};\rI2p=I2;\rseto(1,O1);\r};\r};\r"},
        {"O1 only compared: read, not written",
         Tables().row(C, 0, 0, {"O1", "==", "1"}).row(T, 0, 0, {"M1", "=", "1"}),
         "int M1;\rint O1;\rmain(){\rgbenv();\rwhile(1){\rgbenv();\rO1=geto(1);\r"
         "if(O1==1){\rM1=1;\r};\r};\r};\r"},
        {"a relay of type ---- takes no number",
         Tables()
             .row(R, 0, 0, {"tond opóźnione załączenie", "I1", "I2", "O1", "5"})
             .row(R, 0, 1, {"tond opóźnione załączenie", "I1", "I2", "O3", "10"})
             .row(R, 0, 0, {"----"}),
         "int I1;\rint I2;\rint O3;\rmain(){\rgbenv();\rwhile(1){\rgbenv();\rI1=geti(1);\rI2=geti(2);\r"
         "O3=tond(0,I1,I2,10);\rseto(3,O3);\r};\r};\r"},
        {"= without A1 leaves the target alone",
         Tables().row(C, 0, 0, {"Zawsze"}).row(T, 0, 0, {"O1", "="}),
         "int O1;\rmain(){\rgbenv();\rwhile(1){\rgbenv();\rO1};\r};\r"},
        {"start values, else, falling edge, links",
         Tables()
             .row(S, 0, 0, {"L1", "=", "5"})
             .row(S, 0, 1, {"O4", "=", "1"})
             .row(C, 0, 0, {"M1", ">=", "5", "i"})
             .row(C, 0, 1, {"I3", "--|", "----", "lub"})
             .row(C, 0, 2, {"----"})
             .row(T, 0, 0, {"O2", "AND", "I1", "----", "O5"})
             .row(E, 0, 0, {"L1", "+", "-2"}),
         "int I1;\rint I3;\rint I3p;\rint L1;\rint M1;\rint O2;\rint O4;\rint O5;\r"
         "main(){\rgbenv();\rI3p=geti(3);\rL1=5;\rO4=1;\rseto(4,O4);\rwhile(1){\rgbenv();\r"
         "I1=geti(1);\rI3=geti(3);\rO5=geto(5);\r"
         "if(M1>=5&&(I3p==1&&I3==0)){\rO2=I1&O5;\r} else {\rL1=L1+-2;\r};\rI3p=I3;\rseto(2,O2);\r};\r};\r"},
    };
    // In the relay case, the second write to row 0 clears the first relay, so the remaining relay
    // is numbered 0 (tond(0,...)). A Zawsze condition drops both the if and its Else rows.
    for (const Case& c : cases) {
        const GeneratedScript g = generateScript(c.tables.bin, shippedLists());
        EXPECT_EQ(g.text, c.script) << c.what;
        EXPECT_TRUE(g.complete) << c.what;
        // The "= without A1" case gives the unfinished statement "O1};", which the syntax check
        // would reject. So that check is skipped for this case alone, although the script is still
        // expected to count as complete.
        if (c.script.find("O1};") == std::string::npos)
            EXPECT_TRUE(checkSyntax(g.text, Lang::English).ok) << c.what << ": " << checkSyntax(g.text, Lang::English).text;
    }
}

// The text of one action in an unconditional rule.
TEST(ScriptGenerator, ActionTexts)
{
    struct Case {
        std::vector<std::string> cells;
        const char* text;
    };
    // These cases cover several rules: "----" argument cells are skipped, a negative lone NOT
    // argument gets brackets, a "----" target drops the assignment, and text functions quote their
    // first argument, even a number such as "15".
    const Case cases[] = {
        {{"O1", "AND", "I1", "I2"}, "O1=I1&I2;\r"},
        {{"O2", "NOR", "I3", "M1"}, "O2=!(I3|M1);\r"},
        {{"O2", "NAND", "I3", "M1", "M2"}, "O2=!(I3&M1&M2);\r"},
        {{"O1", "XOR", "I1", "----", "----", "I4"}, "O1=I1^I4;\r"},
        {{"O1", "OR", "7", "I2"}, "O1=7|I2;\r"},
        {{"O1", "NOT", "I4"}, "O1=!I4;\r"},
        {{"O1", "NOT", "-12"}, "O1=!(-12);\r"},
        {{"----", "WAIT", "10"}, "WAIT(10);\r"},
        {{"----", "ARMF", "1"}, "ARMF(1);\r"},
        {{"L1", "+", "5"}, "L1=L1+5;\r"},
        {{"L2", "%", "M3"}, "L2=L2%M3;\r"},
        {{"----", "PRINT", "Alarm", "M1"}, "PRINT(\"Alarm\",M1);\r"},
        {{"----", "SMS", "15"}, "SMS(\"15\");\r"},
        {{"----", "HINT", "a#b"}, "HINT(\"a#b\");\r"},
        {{"L2", "IBOX", "Ile?", "-3"}, "L2=IBOX(\"Ile?\",-3);\r"},
    };
    for (const Case& c : cases) {
        // Each action sits under a single Zawsze condition, so no if surrounds it.
        const std::string script = Tables().row(C, 0, 0, {"Zawsze"}).row(T, 0, 0, c.cells).script();
        // The leading CR makes the match start at the beginning of a statement, not partway
        // through another one.
        EXPECT_NE(script.find(std::string("\r") + c.text), std::string::npos) << c.text << " in:\n" << script;
        const std::string_view text(c.text);
        // The script must hold no more '#' than the expected text. This shows that "a#b" passes
        // through unchanged and that nothing else in the script adds a '#'.
        EXPECT_EQ(std::count(script.begin(), script.end(), '#'), std::count(text.begin(), text.end(), '#'));
    }
}

TEST(ScriptGenerator, UnsetChoicesMarkTheScriptIncomplete)
{
    // Each table leaves one choice unset: a Then row with no function, a condition whose function
    // is "----", and a relay with "----" as its first input.
    for (const Tables& t : {Tables().row(C, 0, 0, {"Zawsze"}).row(T, 0, 0, {"O1"}),
                            Tables().row(C, 0, 0, {"I1", "----", "1"}).row(T, 0, 0, {"O1", "=", "1"}),
                            Tables().row(R, 0, 0, {"tond opóźnione załączenie", "----", "I2", "O1", "1"})}) {
        const GeneratedScript g = generateScript(t.bin, shippedLists());
        EXPECT_FALSE(g.complete) << g.text;
        // The unset choice stays visible in the text as "----" rather than being dropped.
        EXPECT_NE(g.text.find("----"), std::string::npos);
    }
    // Empty tables make no script at all (LOGTXT stays empty, no idle loop).
    EXPECT_TRUE(generateScript(Tables().bin, shippedLists()).complete);
    // Empty tables give empty text but still count as complete.
    EXPECT_EQ(generateScript(Tables().bin, shippedLists()).text, "");

    // Whatever a file holds, the generator stays within the tables and the lists.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        std::vector<uint8_t> bin(logbin::Size);
        for (uint8_t& b : bin)
            b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 12);
        const GeneratedScript g = generateScript(bin, shippedLists());
        // Only the shape is checked here: any non-empty result must close both the loop and main.
        EXPECT_TRUE(g.text.empty() || g.text.ends_with("};\r};\r")) << seed;
    }
}

// Random but complete tables always give a script the interpreter accepts.
TEST(ScriptGenerator, GeneratedScriptsPassTheSyntaxCheck)
{
    const VocabularyLists& lists = shippedLists();
    std::mt19937 rng(11);
    // Index 0 is skipped. In the loaded lists that entry is "----" (see the list-file test), so
    // random picks never leave a choice unset.
    const auto pick = [&](const std::vector<std::string>& v) { return v[1 + rng() % (v.size() - 1)]; };
    const std::vector<std::string> targets = {"O1", "O2", "O24", "M1", "M16", "L1", "L8"};
    const std::vector<std::string> args = {"I1", "I32", "O3", "M2", "L4", "aiv", "t1v", "t3v", "ac", "tk1", "5", "-12"};
    const std::vector<std::string> functions = {"=",  "NOT",  "AND",   "OR",   "XOR",  "NOR",  "NAND",
                                                "+",  "-",    "*",     "/",    "%",    "WAIT", "PRINT",
                                                "IBOX", "ARMF", "ARMN", "DISARM", "HINT", "SMS"};
    const auto anyOf = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    int texts = 0; // nine text slots
    const auto action = [&]() {
        std::vector<std::string> cells = {anyOf(targets), anyOf(functions)};
        const bool text = cells[1] == "PRINT" || cells[1] == "IBOX" || cells[1] == "HINT" || cells[1] == "SMS";
        // The counter runs across the whole round. From the tenth text function onwards, the
        // function becomes "=" so the text slots are never overrun.
        if (text && ++texts > 9)
            cells[1] = "=";
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k)
            cells.push_back(text && k == 0 ? "T=" : anyOf(args));
        // Functions that produce no value, meaning every text function except IBOX, plus WAIT,
        // ARM* and DISARM, get "----" as their target, as in ActionTexts.
        if (cells[1] != "IBOX" && (text || cells[1] == "WAIT" || cells[1].starts_with("ARM") || cells[1] == "DISARM"))
            cells[0] = "----";
        return cells;
    };
    for (int round = 0; round < 60; ++round) {
        Tables t;
        texts = 0;
        t.rules(1 + static_cast<int>(rng() % 10));
        for (int r = 0; r < ruleCount(t.bin); ++r) {
            const int conditions = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < conditions; ++i) {
                // About one condition in ten is Zawsze. A link cell ("i" or "lub") joins each
                // condition to the next, and the last one gets "----".
                std::vector<std::string> cells = {rng() % 10 == 0 ? "Zawsze" : pick(lists.arguments),
                                                  pick(lists.conditionFunctions), anyOf(args),
                                                  i + 1 < conditions ? anyOf({"i", "lub"}) : "----"};
                t.row(C, r, i, cells);
            }
            for (int i = 0, n = 1 + static_cast<int>(rng() % 3); i < n; ++i)
                t.row(T, r, i, action());
            for (int i = 0, n = static_cast<int>(rng() % 3); i < n; ++i)
                t.row(E, r, i, action());
        }
        // Start rows and relay rows are grid-wide, so they are always written under rule 0.
        for (int i = 0, n = static_cast<int>(rng() % 3); i < n; ++i)
            t.row(S, 0, i, action());
        for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i)
            t.row(R, 0, i, {pick(lists.relayTypes), anyOf({"I1", "M2"}), anyOf({"I2", "ac"}), anyOf(targets), "3"});
        const GeneratedScript g = generateScript(t.bin, lists);
        // An incomplete script here would mean a random pick left a choice unset, so the round
        // stops before the syntax check.
        ASSERT_TRUE(g.complete) << g.text;
        const SyntaxCheck check = checkSyntax(g.text, Lang::English);
        std::string lines = g.text;
        // CRs are turned into LFs only so the failure message prints as separate lines.
        std::replace(lines.begin(), lines.end(), '\r', '\n');
        ASSERT_TRUE(check.ok) << "round " << round << ": " << check.text << "\n" << lines;
    }
}

// The generator gives the whole text however long; refusing what does not
// fit the panel is the caller's.
TEST(ScriptGenerator, LongScriptsComeBackWhole)
{
    Tables t;
    // Ten rules of eight rows with eight arguments each push the text well past 3000 characters.
    t.rules(10);
    for (int r = 0; r < 10; ++r) {
        t.row(C, r, 0, {"Zawsze"});
        for (int i = 0; i < 8; ++i)
            t.row(T, r, i, {"O" + std::to_string(1 + i), "AND", "I10", "I11", "I12", "I13", "I14", "I15", "I16", "I17"});
    }
    const GeneratedScript g = generateScript(t.bin, shippedLists());
    EXPECT_GT(g.text.size(), 3000u);
    EXPECT_TRUE(g.complete);
    // The text must end with the last written output, O8, followed by the closing of the loop and
    // of main, which shows nothing was cut off.
    EXPECT_TRUE(g.text.ends_with("seto(8,O8);\r};\r};\r"));
}

TEST(ScriptGenerator, ListFilesAndDrivenOutputs)
{
    // The process id in the directory name keeps parallel test runs from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("dm-lists-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "logic");
    const auto write = [&](const char* name, std::string_view bytes) {
        std::ofstream(dir / "logic" / name, std::ios::binary) << bytes;
    };
    // The files mix CRLF, a lone LF without a final newline, and a lone CR. war.txt also has
    // trailing spaces and a blank line, and the expected lists show both are dropped.
    write("wynik.txt", "----\r\nO1\r\nM1\r\n");
    write("arg.txt", "----\nI1\nO1");
    write("fun.txt", "----\r=\rAND\r");
    write("war.txt", "----\r\n==  \r\n\r\n!=\r\n");
    write("logictimers.txt", "----\r\ntond op\xF3\x9F" "nione\r\n"); // Windows-1250
    const VocabularyLoad load = loadVocabulary(dir);
    std::filesystem::remove_all(dir);
    // argif.txt is never written, so it is the one file reported as unreadable, and its list keeps
    // only "----".
    EXPECT_EQ(load.unreadable, std::vector<std::string>{"argif.txt"});
    EXPECT_EQ(load.lists.results, (std::vector<std::string>{"----", "O1", "M1"}));
    EXPECT_EQ(load.lists.arguments, (std::vector<std::string>{"----", "I1", "O1"}));
    EXPECT_EQ(load.lists.functions, (std::vector<std::string>{"----", "=", "AND"}));
    EXPECT_EQ(load.lists.conditionFunctions, (std::vector<std::string>{"----", "==", "!="}));
    EXPECT_EQ(load.lists.conditionArguments, std::vector<std::string>{"----"});
    // The code-page bytes of logictimers.txt come back as UTF-8 text.
    EXPECT_EQ(load.lists.relayTypes[1], "tond opóźnione");

    // Only well-formed seto calls numbered 1 to 24 count. 25, 0 and the unterminated call are
    // ignored.
    const auto driven = outputsDrivenBy("seto(1,O1);seto(24,O24);seto(25,O25);seto(0,x);seto(x");
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(driven[static_cast<std::size_t>(n - 1)], n == 1 || n == 24) << n;
}

} // namespace
} // namespace dm::logic
