// The online commands of dravalon against the virtual panel program, over a
// pseudo-terminal and over TCP on the loopback interface.
#include "CliFixture.h"
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "support/SimProcess.h"
#include "core/Fixtures.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

using namespace dm;
namespace fs = std::filesystem;

namespace {

// One virtual panel program for a test; its first line tells where it listens.
struct Panel : test::SimProcess {
    explicit Panel(const std::string& args)
        : SimProcess(SIM_EXE, args)
    {
    }
};

class OnlineCliTest : public test::CliFixture {};

const char* kKey = "0123456789abcdef";

// "HOST:PORT" of a virtual panel started with --tcp (its first line); empty
// when it said something else.
std::string tcpAddress(const std::string& firstLine)
{
    return firstLine.rfind("tcp ", 0) == 0 ? firstLine.substr(4) : std::string();
}

} // namespace

TEST_F(OnlineCliTest, OverAPseudoTerminal)
{
    Panel panel("--pty --baud 0 --events 120");
    const std::string port = panel.firstLine();
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << port;
    const std::string at = "--port " + port + " --time-scale 0.1 ";

    test::CliRun r = run(at + "info --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject info = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(info["formatVersion"].toInt(), 26);
    EXPECT_TRUE(info["boardIdValid"].toBool());

    r = run(at + "read-config -o '" + p("panel.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(run("check '" + p("panel.rpn") + "'").exit, 0);

    r = run(at + "status --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject st = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(st["inputs"].toArray().size(), 32);
    EXPECT_EQ(st["outputs"].toArray().size(), 24);

    r = run(at + "outputs on 3");
    EXPECT_EQ(r.exit, 0) << r.err;
    r = run(at + "status --json");
    const QJsonObject st2 = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_TRUE(st2["outputs"].toArray()[2].toBool());

    EXPECT_EQ(run(at + "set-clock").exit, 0);
    EXPECT_EQ(run(at + "test-sms 'Zażółć'").exit, 0);
    EXPECT_EQ(run(at + "outputs on 25").exit, 2);
}

TEST_F(OnlineCliTest, AGivenUpReplyIsTriedAgainAndSaidSo)
{
    Panel panel("--pty --baud 0 --cancel-replies 1");
    const std::string at = "--port " + panel.firstLine() + " --time-scale 0.1 ";
    test::CliRun r = run(at + "read-config -o '" + p("panel.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("retrying, 2 of 3"), std::string::npos) << r.err;
    EXPECT_EQ(run("check '" + p("panel.rpn") + "'").exit, 0);
}

TEST_F(OnlineCliTest, WritesInEveryEncodingOverTcp)
{
    // The tool logs in first: the board ID goes to both sides.
    const std::string boardId = "ONLINE0TEST0TCP1";
    Panel panel(std::string("--tcp 0 --baud 0 --key ") + kKey + " --board-id " + boardId);
    const std::string address = tcpAddress(panel.firstLine());
    ASSERT_FALSE(address.empty()) << panel.firstLine();
    const std::string at = "--tcp " + address + " --key " + kKey + " --board-id " + boardId + " --time-scale 0.1 ";

    ASSERT_EQ(run(at + "read-config -o '" + p("panel.rpn") + "'").exit, 0);
    Configuration c;
    ASSERT_TRUE(loadConfigurationFile(c, p("panel.rpn"), FileCrypto::builtin()).ok());
    // Names the panel shows, edited as an installer would.
    const char* name = "Drzwi wejściowe";
    for (int i = 0; i < 4; ++i)
        std::copy(name, name + std::strlen(name) + 1, c.records()[Sec::INPUT].begin() + i * 122);
    ASSERT_TRUE(saveConfigurationFile(c, p("edited.rpn"), FileCrypto::builtin()).ok());

    for (const char* enc : {"changes", "compressed", "full", "auto"}) {
        SCOPED_TRACE(enc);
        test::CliRun r = run(at + "write-config '" + p("edited.rpn") + "' --encoding " + enc);
        EXPECT_EQ(r.exit, 0) << r.err;
        // What the panel now holds is what was intended.
        ASSERT_EQ(run(at + "read-config -o '" + p("back.rpn") + "'").exit, 0);
        Configuration back;
        ASSERT_TRUE(loadConfigurationFile(back, p("back.rpn"), FileCrypto::builtin()).ok());
        EXPECT_TRUE(std::equal(back.records()[Sec::INPUT].begin(), back.records()[Sec::INPUT].end(),
                               c.records()[Sec::INPUT].begin()));
    }
    // Unchanged: auto sends nothing and says so.
    test::CliRun r = run(at + "write-config '" + p("edited.rpn") + "'");
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.err.find("nothing sent"), std::string::npos) << r.err;

    // The wrong key: the login goes through, but nothing the panel says can
    // be unscrambled; the keys are named.
    r = run("--wait 5 --time-scale 0.1 --tcp " + address + " --key ffffffffffffffff --board-id " + boardId + " info");
    EXPECT_EQ(r.exit, 1);
    // Whether the task gives up first or the wait runs out, the last line
    // names the keys.
    const std::string last = r.err.substr(r.err.rfind("\ndravalon: ") + 1);
    EXPECT_NE(last.find("Connection error, check the TCP/IP keys"), std::string::npos) << r.err;
}

TEST_F(OnlineCliTest, WriteRefusesModulesNumberedTwiceAndSendsNothing)
{
    const std::string boardId = "ONLINE0TEST0TCP2";
    // Serves one client only: a refused write that had connected would leave
    // the read-back below nobody to talk to.
    Panel panel(std::string("--tcp 0 --baud 0 --once --key ") + kKey + " --board-id " + boardId);
    const std::string address = tcpAddress(panel.firstLine());
    ASSERT_FALSE(address.empty()) << panel.firstLine();
    const std::string at = "--tcp " + address + " --key " + kKey + " --board-id " + boardId + " ";

    // KIM-8 (slot 4) and KIM-8R:1 (slot 8) installed, both numbering inputs from 17.
    Configuration c;
    newConfiguration(c);
    auto dev = c.records()[Sec::DEV];
    for (std::size_t slot : {4u, 8u}) {
        dev[slot * 17 + 9] = 1;
        dev[slot * 17 + 3] = 16;
    }
    ASSERT_TRUE(saveConfigurationFile(c, p("clash.rpn"), FileCrypto::builtin()).ok());

    for (const auto& [lang, words] : {std::pair{"en", "Overlapping module input ranges (KIM-8, KIM-8R:1)"},
                                      std::pair{"pl", "Nakładające się zakresy wejść modułów"}}) {
        SCOPED_TRACE(lang);
        const test::CliRun r = run(std::string("--lang ") + lang + " " + at + "write-config '" + p("clash.rpn") + "'");
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Overlapping module output"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("written"), std::string::npos) << r.err;
    }

    // The panel's first and only client: it still has its own module table.
    const test::CliRun r = run(at + "read-config -o '" + p("panel.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    Configuration back;
    ASSERT_TRUE(loadConfigurationFile(back, p("panel.rpn"), FileCrypto::builtin()).ok());
    const auto panelDev = back.records()[Sec::DEV];
    EXPECT_EQ(panelDev[4 * 17 + 9], 0);
    EXPECT_EQ(panelDev[8 * 17 + 3], 24);
}

TEST_F(OnlineCliTest, RefusedPasswordAndNoPanel)
{
    Panel panel("--pty --baud 0 --refuse-password");
    const test::CliRun r = run("--time-scale 0.1 --port " + panel.firstLine() + " read-config -o '" + p("x.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p("x.rpn")));

    EXPECT_EQ(run("info").exit, 1); // no way to reach a panel given
    EXPECT_EQ(run("--wait 3 --port /dev/nonexistent-panel info").exit, 1);
}

TEST_F(OnlineCliTest, ThroughTheRelayInWifiAndGprsMode)
{
    const std::string id = "RELAY0123PANEL45";
    for (const char* mode : {"", " --gprs"}) {
        SCOPED_TRACE(*mode ? "gprs" : "wifi");
        Panel relay(std::string("--relay 0 --baud 0 --no-live --key ") + kKey + " --board-id " + id + mode);
        const std::string first = relay.firstLine();
        ASSERT_EQ(first.rfind("relay ", 0), 0u) << first;
        const std::string addr = first.substr(6, first.find(' ', 6) - 6);
        const std::string at = "--relay " + addr + " --key " + kKey + " --board-id " + id + " --sms-wait 0 --time-scale 0.1 ";
        test::CliRun r = run(at + "read-config -o '" + p("relay.rpn") + "'");
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(run("check '" + p("relay.rpn") + "'").exit, 0);
        EXPECT_NE(r.err.find("Paired with the control panel"), std::string::npos) << r.err;
        // Over GPRS the status poll announces itself (and runs the fast transfer).
        if (*mode) {
            r = run(at + "status");
            EXPECT_EQ(r.exit, 0) << r.err;
        }
        EXPECT_EQ(r.err.find("Reading the control panel status") != std::string::npos, *mode != 0) << r.err;
    }
}

TEST_F(OnlineCliTest, FatalLoginAnswersStopAtOnce)
{
    const std::string id = "RELAY0123PANEL45";
    Panel relay(std::string("--relay 0 --baud 0 --key ") + kKey + " --board-id " + id + " --relay-answer BAD_TCP_KEY");
    const std::string first = relay.firstLine();
    const std::string addr = first.substr(6, first.find(' ', 6) - 6);
    test::CliRun r = run("--relay " + addr + " --key " + kKey + " --board-id " + id + " --sms-wait 0 --time-scale 0.1 info");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Incorrect TCP/IP key."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("(2/20)"), std::string::npos) << r.err; // no second attempt

    // Nobody listening on the panel's port: the direct connection is refused,
    // and the message names the address rather than the panel's service mode.
    r = run("--tcp 127.0.0.1:9 --key " + std::string(kKey) + " --board-id " + id + " info");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Connection refused, nothing answers at 127.0.0.1:9"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("service mode"), std::string::npos) << r.err;

    // A board ID of the wrong length never goes out.
    EXPECT_EQ(run("--tcp 127.0.0.1:9 --key " + std::string(kKey) + " --board-id SHORT info").exit, 1);
}

TEST_F(OnlineCliTest, RegistersBoardIds)
{
    const std::string id = "RELAY0123PANEL45";
    Panel relay(std::string("--relay 0 --baud 0 --key ") + kKey + " --board-id " + id);
    const std::string first = relay.firstLine();
    const std::string registry = first.substr(first.find("registry ") + 9);
    const std::string relayAddr = first.substr(6, first.find(' ', 6) - 6);
    std::ofstream(p("config.ini")) << "[Relay]\nRegistryPort=" << registry.substr(registry.find(':') + 1) << "\n";
    std::ofstream(p("ids.txt")) << "NEWPANEL00000001\nbad-id\n" << id << "\n";
    const test::CliRun r = run("--relay " + relayAddr + " register-ids '" + p("ids.txt") + "'");
    EXPECT_EQ(r.exit, 1) << r.err; // two of three lines fail
    EXPECT_NE(r.err.find("NEWPANEL00000001: registered"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ALREADY_REGISTERED  3"), std::string::npos) << r.err;
}
