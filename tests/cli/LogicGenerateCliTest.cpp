// `dravalon logic generate`, and the creator tables through export/import.
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/logic/Creator.h"
#include "core/text/Localisation.h"
#include "CliFixture.h"
#include "core/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace dm;

namespace {

class LogicGenerateCli : public test::CliFixture {
protected:
    // A configuration whose creator tables say: if I1 == 1 then O1 = 1.
    Configuration config()
    {
        Configuration c;
        newConfiguration(c);
        cell(c, logic::Grid::Conditions, 0, {"I1", "==", "1"});
        cell(c, logic::Grid::Then, 0, {"O1", "=", "1"});
        return c;
    }
    // Adds rows until the row exists, then sets each given cell by column; setCell must return
    // false for every cell.
    void cell(Configuration& c, logic::Grid g, int rule, const std::vector<std::string>& cells, int row = 0)
    {
        // Static, so the vocabulary is loaded once and shared by every later call.
        static const logic::VocabularyLists lists = logic::loadVocabulary(std::string(sourceDataDir())).lists;
        auto bin = c.records()[Sec::LOGBIN];
        // For example, with one row and row 2 asked for, it inserts twice until rowCount is 3.
        while (logic::rowCount(bin, g, rule) <= row)
            logic::insertRow(bin, g, rule, row);
        for (std::size_t k = 0; k < cells.size(); ++k)
            ASSERT_FALSE(logic::setCell(bin, g, rule, row, static_cast<int>(k), cells[k], lists));
    }
    void save(Configuration& c, const char* name) { ASSERT_TRUE(saveConfigurationFile(c, p(name), FileCrypto::builtin()).ok()); }
    std::string read(const char* name)
    {
        std::ifstream f(p(name), std::ios::binary);
        // Reads the whole file as bytes; a missing file gives an empty string.
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

TEST_F(LogicGenerateCli, PrintsOrWritesTheScript)
{
    Configuration c = config();
    save(c, "a.rpn");
    // The generated script ends its lines with bare CR.
    const std::string script = "int I1;\rint O1;\rmain(){\rgbenv();\rwhile(1){\rgbenv();\rI1=geti(1);\r"
                               "if(I1==1){\rO1=1;\r};\rseto(1,O1);\r};\r};\r";
    std::string shown = script;
    // On standard output the CRs become LFs, while -o writes the bytes unchanged.
    std::replace(shown.begin(), shown.end(), '\r', '\n');

    const test::CliRun toStdout = run("logic generate " + p("a.rpn"));
    EXPECT_EQ(toStdout.exit, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, shown);

    const test::CliRun toFile = run("logic generate " + p("a.rpn") + " -o " + p("s.txt"));
    EXPECT_EQ(toFile.exit, 0) << toFile.err;
    EXPECT_EQ(read("s.txt"), script);

    // No file, or -o without a path, is a usage error (2); a missing file is exit 1.
    EXPECT_EQ(run("logic generate").exit, 2);
    EXPECT_EQ(run("logic generate " + p("a.rpn") + " -o").exit, 2);
    EXPECT_EQ(run("logic generate " + p("missing.rpn")).exit, 1);
}

TEST_F(LogicGenerateCli, IncompleteOrOversizedScriptsAreRefused)
{
    Configuration unset = config();
    // Row 1 of the Then grid keeps "----", an unset value, so generation fails and no file may
    // appear.
    cell(unset, logic::Grid::Then, 0, {"O2", "----"}, 1);
    save(unset, "unset.rpn");
    const test::CliRun r = run("logic generate " + p("unset.rpn") + " -o " + p("u.txt"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Error generating the script!"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(p("u.txt")));

    Configuration big = config();
    // Nine inserted rules plus rule 0 from config() give rules 0 to 9.
    for (int rule = 0; rule < 9; ++rule)
        logic::insertRule(big.records()[Sec::LOGBIN], rule);
    // Ten rules of eight AND rows over six inputs each, 80 rows in all, push the script past the
    // size limit.
    for (int rule = 0; rule < 10; ++rule) {
        cell(big, logic::Grid::Conditions, rule, {"Zawsze"});
        for (int i = 0; i < 8; ++i)
            cell(big, logic::Grid::Then, rule, {"O" + std::to_string(i + 1), "AND", "I1", "I2", "I3", "I4", "I5", "I6"}, i);
    }
    save(big, "big.rpn");
    const test::CliRun b = run("logic generate " + p("big.rpn") + " -o " + p("b.txt"));
    EXPECT_EQ(b.exit, 1);
    EXPECT_NE(b.err.find("Script size exceeded !!!"), std::string::npos) << b.err;
    EXPECT_FALSE(std::filesystem::exists(p("b.txt")));
}

// The creator tables survive export and import byte for byte.
TEST_F(LogicGenerateCli, CreatorTablesExportAndImportExactly)
{
    Configuration c = config();
    cell(c, logic::Grid::Then, 0, {"----", "SMS", "Żółta strefa", "M3"}, 1);
    // A large negative operand and a Polish word check that unusual cell values survive the JSON.
    cell(c, logic::Grid::Conditions, 0, {"M1", "<=", "-2147482647", "lub"}, 1);
    cell(c, logic::Grid::Relays, 0, {"blnk miganie (czas fazy)", "I4", "----", "O9", "-3"}, 2);
    logic::insertRule(c.records()[Sec::LOGBIN], 0);
    logic::setComment(c.records()[Sec::LOGBIN], 1, "Łąka");
    // Sets a byte that these calls never write, so the round trip must carry the whole record, not
    // only the cells.
    c.records()[Sec::LOGBIN][6048] = 0xA5; // reserved bytes too
    save(c, "a.rpn");
    const test::CliRun e = run("export " + p("a.rpn") + " -o " + p("a.json"));
    ASSERT_EQ(e.exit, 0) << e.err;
    // The exported JSON names creator cells with keys such as "condition_1_a2".
    EXPECT_NE(read("a.json").find("\"condition_1_a2\""), std::string::npos);
    const test::CliRun i = run("import " + p("a.json") + " -o " + p("b.rpn"));
    ASSERT_EQ(i.exit, 0) << i.err;
    Configuration a, b;
    ASSERT_TRUE(loadConfigurationFile(a, p("a.rpn"), FileCrypto::builtin()).ok());
    ASSERT_TRUE(loadConfigurationFile(b, p("b.rpn"), FileCrypto::builtin()).ok());
    const auto x = a.records()[Sec::LOGBIN], y = b.records()[Sec::LOGBIN];
    // The four-iterator equal also fails if the records differ in length.
    EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end()));
}

} // namespace
