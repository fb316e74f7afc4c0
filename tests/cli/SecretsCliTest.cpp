// Where dravalon takes the communication password and the TCP/IP key from:
// an argument (warned about: others see it), a file, the environment, the
// settings; and that neither is ever printed.
#include "CliFixture.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace dm;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "4kq9Zx";
const std::string kKey = "k3Y9fQ2mZ7xW4pLs";
// Fixed values the simulator is started with; expectNoSecret searches both streams for them
// verbatim.
const std::string kBoardId = "SEEUSY8FDTY2BR76";

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    // Each search restarts one character past the last hit, so overlapping occurrences are counted
    // too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class SecretsCliTest : public test::CliFixture {
protected:
    // A file holding `text`, readable by its owner only unless `mode` says otherwise.
    std::string secretFile(const char* name, const std::string& text, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write)
    {
        std::ofstream(p(name), std::ios::binary) << text;
        // Permissions are set after writing. The default 0600 keeps the tool from warning about a
        // shared file, as the key test expects.
        fs::permissions(p(name), mode);
        return p(name);
    }
    void settings(const std::string& ini) { std::ofstream(p("config.ini")) << ini; }
    // Nothing of a secret on either stream.
    static void expectNoSecret(const test::CliRun& r)
    {
        // "S3cr3tTypo" is the value given to the misspelt option, and it must not be echoed back
        // in the unknown-option error.
        for (const std::string& s : {kPassword, kKey, std::string("S3cr3tTypo")}) {
            EXPECT_EQ(r.out.find(s), std::string::npos) << s;
            EXPECT_EQ(r.err.find(s), std::string::npos) << s << "\n" << r.err;
        }
    }
};

// Only the prefix is matched, because the full warning may go on to list the options, as in the
// key test.
const char* kArgumentWarning = "warning: secrets given on the command line";

} // namespace

TEST_F(SecretsCliTest, ThePasswordComesFromArgumentFileEnvironmentOrSettingsInThatOrder)
{
    test::SimProcess panel(SIM_EXE, "--pty --baud 0 --password " + kPassword);
    const std::string port = panel.firstLine();
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << port;
    const std::string good = secretFile("good", kPassword + "\n");
    const std::string goodCrLf = secretFile("good-crlf", kPassword + "\r\n");
    // A different password, so any case that takes its value from this file ends in refusal.
    const std::string wrong = secretFile("wrong", "000000\n");

    // Precedence shown by the cases: argument over file, file over environment, environment over
    // settings. A wrong value from the source that wins gives exit 1, even when a lower source
    // holds the right one.
    const struct {
        const char* what;
        std::string args;
        std::string env;
        std::string ini;
        int exit;
        bool warned;
    } cases[] = {
        {"file", "--password-file '" + good + "'", "", "", 0, false},
        {"file with CRLF", "--password-file '" + goodCrLf + "'", "", "", 0, false},
        {"environment", "", "DRAVALON_PASSWORD=" + kPassword, "", 0, false},
        {"argument", "--password " + kPassword, "", "", 0, true},
        {"argument with =", "--password=" + kPassword, "", "", 0, true},
        {"settings", "", "", "[Defaults]\nCommPassword=" + kPassword + "\n", 0, false},
        {"environment before settings", "", "DRAVALON_PASSWORD=000000", "[Defaults]\nCommPassword=" + kPassword + "\n", 1, false},
        {"file before environment", "--password-file '" + good + "'", "DRAVALON_PASSWORD=000000", "", 0, false},
        {"argument before file", "--password " + kPassword + " --password-file '" + wrong + "'", "", "", 0, true},
        {"file, wrong", "--password-file '" + wrong + "'", "DRAVALON_PASSWORD=" + kPassword, "", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty case still writes a single newline, replacing the previous case's settings so
        // none carry over.
        settings(c.ini.empty() ? "\n" : c.ini);
        // run's second argument supplies the environment variables for this run.
        const test::CliRun r = run("--port " + port + " --time-scale 0.1 " + c.args + " read-config -o '" + p("out.rpn") + "'", c.env);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        if (c.exit == 1)
            EXPECT_NE(r.err.find("refused the communication password"), std::string::npos) << r.err;
        EXPECT_EQ(count(r.err, kArgumentWarning), c.warned ? 1 : 0) << r.err;
        // Besides the single argument warning, no other warning may appear; reading from a file,
        // the environment or the settings gives none at all.
        EXPECT_EQ(count(r.err, "warning"), c.warned ? 1 : 0) << r.err;
        expectNoSecret(r);
    }
}

TEST_F(SecretsCliTest, TheKeyComesFromFileOrEnvironmentAndArgumentsAreWarnedAboutOnce)
{
    test::SimProcess panel(SIM_EXE, "--tcp 0 --baud 0 --key " + kKey + " --board-id " + kBoardId);
    ASSERT_EQ(panel.firstLine().rfind("tcp ", 0), 0u) << panel.firstLine();
    const std::string at = "--tcp " + panel.address() + " --board-id " + kBoardId + " --time-scale 0.1 ";

    // The CRLF ending is stripped, so the 16-character key is read intact.
    test::CliRun r = run(at + "--key-file '" + secretFile("key", kKey + "\r\n") + "' info");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(count(r.err, "warning"), 0) << r.err;
    expectNoSecret(r);

    r = run(at + "info", "DRAVALON_KEY=" + kKey);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(count(r.err, "warning"), 0) << r.err;
    expectNoSecret(r);

    // Both secrets on the command line: one warning that names both.
    r = run(at + "--key " + kKey + " --password " + kPassword + " info");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(count(r.err, "warning"), 1) << r.err;
    // One warning lists both options, password first, even though --key came first on the command
    // line.
    EXPECT_NE(r.err.find(std::string(kArgumentWarning) + " (--password, --key)"), std::string::npos) << r.err;
    expectNoSecret(r);

    // A key file others may read still works, with a warning of its own.
    const std::string shared = secretFile("shared-key", kKey + "\n", fs::perms::owner_read | fs::perms::owner_write
                                                                      | fs::perms::group_read | fs::perms::others_read);
    r = run(at + "--key-file '" + shared + "' info");
    EXPECT_EQ(r.exit, 0) << r.err;
    // A file others can read gets its own warning but not the command-line one.
    EXPECT_EQ(count(r.err, "warning: other users can read the file " + shared), 1) << r.err;
    EXPECT_EQ(count(r.err, kArgumentWarning), 0) << r.err;
    expectNoSecret(r);
}

TEST_F(SecretsCliTest, UnusableSecretsAreClearErrorsThatShowNoSecret)
{
    // Passing a directory as the password file makes the read fail with "Is a directory".
    fs::create_directories(p("folder"));
    // Exit 2 means a secret source could not be read or held nothing. A missing key file fails
    // even with --key present. Exit 1 means a key of the wrong length, or no key at all for --tcp.
    const struct {
        const char* what;
        std::string args;
        int exit;
        std::string message;
    } cases[] = {
        {"missing file", "--password-file '" + p("missing") + "'", 2,
         "cannot read the file " + p("missing") + ": No such file or directory"},
        {"missing key file", "--key-file '" + p("missing") + "' --key " + kKey, 2, "cannot read the file " + p("missing")},
        {"empty file", "--key-file '" + secretFile("empty", "\n") + "'", 2, "holds no password or key"},
        {"a folder", "--password-file '" + p("folder") + "'", 2, "cannot read the file " + p("folder") + ": Is a directory"},
        {"short key", "--tcp 127.0.0.1:9 --board-id " + kBoardId + " --key-file '" + secretFile("short", kKey.substr(0, 5)) + "'", 1,
         "the TCP/IP key from --key-file " + p("short") + " has 5 characters; it needs 16"},
        {"no key", "--tcp 127.0.0.1:9 --board-id " + kBoardId, 1, "--key-file FILE, DRAVALON_KEY or --key KEY16"},
        {"misspelt option", "--pasword=S3cr3tTypo", 2, "unknown option --pasword "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::CliRun r = run(c.args + " info");
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        expectNoSecret(r);
    }
}
