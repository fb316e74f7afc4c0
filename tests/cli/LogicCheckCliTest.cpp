// `dravalon logic check` on script files and on configuration files.
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/logic/ScriptText.h"
#include "CliFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>

using namespace dm;

namespace {

class LogicCheckCli : public test::CliFixture {
protected:
    // Writes the bytes in binary mode, so "\r\n" and bare "\r" reach the file unchanged and each
    // case really tests its own line ends.
    void write(const char* name, const std::string& bytes) const
    {
        std::ofstream(p(name), std::ios::binary) << bytes;
    }
};

} // namespace

// Each case writes a script, checks it with English messages, and compares the exit code with the
// first line of standard output.
TEST_F(LogicCheckCli, ScriptFilesAreCheckedWithTheirLineEnds)
{
    struct Case {
        const char* name;
        std::string file;
        int exit;
        std::string out; // the first line of standard output
    };
    const Case cases[] = {
        {"good.txt", "int a;\r\nmain(){\r\na=1;\r\n};\r\n", 0, "OK"},
        {"lf.txt", "int a;\nmain(){\nprint(\"Zażółć\");\n};\n", 0, "OK"},
        // The undeclared name is on the third line, whatever ends the lines.
        {"error.txt", "int a;\nmain(){\nb=1;\n};\n", 1, "not a variable in line: 3"},
        {"crlf.txt", "int a;\r\nmain(){\r\nb=1;\r\n};\r\n", 1, "not a variable in line: 3"},
    };
    for (const Case& c : cases) {
        write(c.name, c.file);
        const test::CliRun r = run("--lang en logic check '" + p(c.name) + "'");
        EXPECT_EQ(r.exit, c.exit) << c.name << r.err;
        // If the output has no newline, find returns npos and substr keeps the whole output.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.out) << c.name;
    }

    const test::CliRun j = run("logic check --json '" + p("error.txt") + "'");
    EXPECT_EQ(j.exit, 1);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(j.out)).object();
    // The fallback true means a missing or non-boolean "ok" fails this check, so it must be
    // present and false.
    EXPECT_FALSE(o.value("ok").toBool(true));
    EXPECT_EQ(o.value("line").toInt(), 3);
    EXPECT_EQ(o.value("error").toInt(), 4);
}

TEST_F(LogicCheckCli, RefusesWhatIsNoScriptAndWrongCommandLines)
{
    // Bare CR line ends; 2100 spaces push the script past the size limit, so it is refused before
    // any parsing.
    write("long.txt", "main(){\r" + std::string(2100, ' ') + "};\r");
    // The explicit length keeps the embedded NUL; without it the string would stop at "main(){".
    write("binary.txt", std::string("main(){\0};", 10));
    struct Case {
        std::string args;
        int exit;
        const char* err; // a part of standard error
    };
    const Case cases[] = {
        {"--lang en logic check '" + p("long.txt") + "'", 1, "Script size exceeded"},
        {"--lang en logic check '" + p("binary.txt") + "'", 1, "not a text file"},
        {"--lang en logic check '" + p("missing.txt") + "'", 1, "cannot be read"},
        {"--lang en logic check '" + p("missing.rpn") + "'", 1, "missing.rpn"},
        {"logic check", 2, "usage"},
        {"logic check a.txt b.txt", 2, "usage"},
        {"logic check a.txt --bogus", 2, ""},
    };
    for (const Case& c : cases) {
        const test::CliRun r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        // No refusal may print anything on standard output.
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST_F(LogicCheckCli, ConfigurationFilesAreCheckedByTheirScript)
{
    // The script goes into the LOGTXT record of a fresh configuration, and check has to read it
    // back out of the saved file.
    const auto save = [&](const char* name, const std::string& script) {
        Configuration c;
        newConfiguration(c, {});
        // An ASSERT here leaves only the lambda; the failure is still recorded for the test.
        ASSERT_TRUE(logic::storeScript(c.records()[Sec::LOGTXT], script));
        ASSERT_TRUE(saveConfigurationFile(c, p(name), FileCrypto::builtin()).ok());
    };
    save("good.rpn", "int a;\rmain(){\ra=1;\r};\r");
    save("bad.rpn", "int a;\rmain(){\ra=(1;\r};\r");
    test::CliRun r = run("--lang en logic check '" + p("good.rpn") + "'");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
    r = run("--lang en logic check '" + p("bad.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("in line: 3"), std::string::npos) << r.out;
}
