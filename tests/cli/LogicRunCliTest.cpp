// `dravalon logic run`: a script run headless against the simulated panel.
#include "CliFixture.h"

#include <fstream>

namespace dm::test {
namespace {

class LogicRunCli : public CliFixture {
protected:
    // Writes the bytes in binary mode, so each script keeps its own line ends and encoding, and
    // returns the file's path.
    std::string script(const char* name, const std::string& bytes)
    {
        std::ofstream(p(name), std::ios::binary) << bytes;
        return p(name);
    }
};

// Input 2 through a 2 s on delay to output 3, with a comment in UTF-8 and
// Windows line ends.
const char* const kRelayScript = "/* wejście 2 - wyjście 3 */\r\n"
                                  "int m1, l1;\r\n"
                                  "main()\r\n{\r\nwhile(1)\r\n{\r\n"
                                  "m1=geti(2);\r\nl1=tond(0,m1,0,2);\r\nseto(3,l1);\r\n"
                                  "}\r\n}\r\n";

// Input 2 has to stay on for the full 2 s delay: at 1.9 s output 3 is still 0, at 2.3 s it is 1,
// and with the input never set it stays 0. Each run stops on its time limit and still exits 0.
TEST_F(LogicRunCli, TheSimulatedClockDrivesTheRelays)
{
    const std::string file = script("relay.txt", kRelayScript);
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"--set in2=1 --seconds 1.9", "o3=0 "},
        {"--set in2=1 --seconds 2.3", "o3=1 "},
        {"--seconds 5", "o3=0 "},
    };
    for (const Case& c : cases) {
        const CliRun r = run("logic run " + file + " " + c.args);
        EXPECT_EQ(r.exit, 0) << c.args << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("status: time limit"), std::string::npos) << r.out;
    }
    const CliRun r = run("logic run " + file + " --set in2=1 --seconds 3 --json");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("\"status\":\"time limit\""), std::string::npos) << r.out;
    // The fourth case in JSON: outputs are listed from output 1, so the third element, 1, is
    // output 3.
    EXPECT_NE(r.out.find("\"outputs\":[0,0,1,0,"), std::string::npos) << r.out;
    // The script's variables appear by name with their last values.
    EXPECT_NE(r.out.find("\"m1\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"l1\":1,"), std::string::npos) << r.out;
}

TEST_F(LogicRunCli, EndStatusesAndExitCodes)
{
    // Windows-1250 text with bare LF line ends; "żółw" printed.
    const std::string printing = script("print.txt", "main()\n{\nprint(\"\xBF\xF3\xB3w \", 7);\n}\n");
    CliRun r = run("logic run " + printing);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("printed: żółw 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status: finished"), std::string::npos) << r.out;

    // Alarm commands are not built-ins off the panel.
    const std::string sms = script("sms.txt", "main()\r{\rint x;\rx=1;\rSMS(\"alarm\");\r}\r");
    r = run("logic run " + sms + " --json");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("\"status\":\"error\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"number\":8,\"line\":5"), std::string::npos) << r.out;

    // An unpaced endless loop ends on the step budget, not an error.
    const std::string endless = script("endless.txt", "int x;\rmain()\r{\rwhile(1)\r{\rwhile(1)\r{\rx=x+1;\r}\r}\r}\r");
    // The inner loop never yields, so only the 5000-step budget ends the run, and that still
    // counts as exit 0.
    r = run("logic run " + endless + " --steps 5000");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("status: step budget"), std::string::npos) << r.out;

    // The size check refuses the script before it runs.
    r = run("logic run " + script("long.txt", "main()\r{\r" + std::string(2100, ' ') + "}\r"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Script size exceeded"), std::string::npos) << r.err;
    EXPECT_EQ(run("logic run " + p("missing.txt")).exit, 1);
    // UTF-8 the panel's code page cannot hold is refused, not mangled.
    r = run("logic run " + script("arrow.txt", "main()\r{\rprint(\"\u2192\");\r}\r"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Windows-1250"), std::string::npos) << r.err;
}

TEST_F(LogicRunCli, WrongCommandLinesAreUsageErrors)
{
    const std::string file = script("relay.txt", kRelayScript);
    for (const std::string args : {"", " --set in33=1", " --set in1=2", " --set ai=100001", " --set t1=-56",
                                   " --set flag4=1", " --set out0=1", " --set x=1", " --steps 0", " --seconds -1",
                                   " --frobnicate", " other.txt"}) {
        // With empty args only "logic run" is given; otherwise the script is followed by one bad
        // option, value or extra file, and each must exit with usage code 2.
        const CliRun r = run("logic run" + (args.empty() ? args : " " + file + args));
        EXPECT_EQ(r.exit, 2) << args;
    }
}

} // namespace
} // namespace dm::test
