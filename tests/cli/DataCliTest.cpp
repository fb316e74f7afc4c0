// The configuration as data on the command line: export, import, get, set,
// schema, diff and validate, run as a script would, also against the virtual
// panel program.
#include "CliFixture.h"
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"
#include "support/SimProcess.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace dm;
namespace fs = std::filesystem;

namespace {

class DataCliTest : public test::CliFixture {
protected:
    std::vector<uint8_t> bytes(const std::string& path) const
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next command reads it; an existing file is truncated.
    void write(const std::string& path, const std::string& content) const
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    // Wraps the path from p in single quotes, the same quoting these tests use for every argument
    // with spaces or brackets, so a path keeps to one argument.
    std::string q(const char* name) const { return "'" + p(name) + "'"; }
};

// The keys a diff printed: the text in brackets before ": " on each line.
std::set<std::string> diffKeys(const std::string& out)
{
    // A set, so comparisons ignore the order of the diff lines and count a repeated key once.
    std::set<std::string> keys;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The search goes back from the first "): " to the nearest " (", so for "Name
        // (inputs[2].name): a -> b" the key is the text between, "inputs[2].name"; a line without
        // "): " is skipped by the check below, because rfind from npos would search the whole
        // line.
        const auto colon = line.find("): ");
        const auto open = line.rfind(" (", colon);
        if (colon != std::string::npos && open != std::string::npos)
            keys.insert(line.substr(open + 2, colon - open - 2));
    }
    return keys;
}

} // namespace

// Factory file to JSON and back must rebuild the file byte for byte, whether from a file, over
// another base, or from standard input.
TEST_F(DataCliTest, FactoryFileGoesOutAndComesBackByteForByte)
{
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    test::CliRun r = run("export " + q("f.rpn") + " -o " + q("f.json"));
    ASSERT_EQ(r.exit, 0) << r.err;
    // Standard output carries the same document when asked to show the
    // secrets; the file is private (it holds the passwords).
    const test::CliRun out = run("export " + q("f.rpn") + " --show-secrets");
    const std::vector<uint8_t> json = bytes(p("f.json"));
    // Export to a file includes the secrets without asking, so it equals standard output only when
    // --show-secrets is given.
    EXPECT_EQ(out.out, std::string(json.begin(), json.end()));
    // Masking with perms::all compares only the permission bits: the file must be read-write for
    // the owner and nothing for group or others.
    EXPECT_EQ(fs::status(p("f.json")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    r = run("import " + q("f.json") + " -o " + q("g.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(bytes(p("g.rpn")), bytes(p("f.rpn")));
    // Over another base the document still rebuilds the whole file.
    ASSERT_EQ(run("set " + q("f.rpn") + " 'inputs[1].name=Other' -o " + q("other.rpn")).exit, 0);
    // other.rpn differs from the factory file in one name, yet the import equals f.rpn, so every
    // field comes from the document and none is left from the base.
    ASSERT_EQ(run("import " + q("f.json") + " --base " + q("other.rpn") + " -o " + q("h.rpn")).exit, 0);
    EXPECT_EQ(bytes(p("h.rpn")), bytes(p("f.rpn")));
    // From standard input.
    r = run("import - -o " + q("i.rpn"), {}, out.out);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(bytes(p("i.rpn")), bytes(p("f.rpn")));
}

TEST_F(DataCliTest, TheExportValidatesAgainstTheSchema)
{
    // std::system returns nonzero when python3 or the jsonschema module is absent, and the test is
    // skipped.
    if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with jsonschema is not installed";
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    ASSERT_EQ(run("export " + q("f.rpn") + " -o " + q("f.json")).exit, 0);
    const test::CliRun s = run("schema");
    ASSERT_EQ(s.exit, 0) << s.err;
    write(p("schema.json"), s.out);
    // The script first checks the schema itself against Draft 2020-12, then validates the
    // document; argv[1] is the schema, argv[2] the document, and the trailing space lets the two
    // paths be appended.
    const std::string check = "python3 -c 'import json,sys,jsonschema; s=json.load(open(sys.argv[1])); "
                              "jsonschema.Draft202012Validator.check_schema(s); "
                              "jsonschema.Draft202012Validator(s).validate(json.load(open(sys.argv[2])))' ";
    EXPECT_EQ(std::system((check + q("schema.json") + " " + q("f.json")).c_str()), 0);
    // A redacted export must also satisfy the schema.
    ASSERT_EQ(run("export " + q("f.rpn") + " --redact -o " + q("redacted.json")).exit, 0);
    EXPECT_EQ(std::system((check + q("schema.json") + " " + q("redacted.json")).c_str()), 0);
    // The schema does refuse: an unknown key and a value out of range.
    const std::vector<uint8_t> exported = bytes(p("f.json"));
    std::string bad(exported.begin(), exported.end());
    // Renames the first "name" key (6 characters with its quotes) to "nome"; the schema must
    // refuse it as an unknown key.
    write(p("bad1.json"), bad.replace(bad.find("\"name\""), 6, "\"nome\""));
    EXPECT_NE(std::system((check + q("schema.json") + " " + q("bad1.json") + " 2>/dev/null").c_str()), 0);
    bad.assign(exported.begin(), exported.end());
    // Replaces the 18-character key prefix and the 4 characters after it with a value of -1 and a
    // comma, giving a value below the schema's range.
    write(p("bad2.json"), bad.replace(bad.find("\"sensitivity_ms\": "), 22, "\"sensitivity_ms\": -1,"));
    EXPECT_NE(std::system((check + q("schema.json") + " " + q("bad2.json") + " 2>/dev/null").c_str()), 0);
}

TEST_F(DataCliTest, GetPrintsFieldsRecordsAndSections)
{
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    // Two keys print two lines, one value each, in the order asked.
    test::CliRun r = run("get " + q("f.rpn") + " 'inputs[3].name' 'options.counter_reset_s'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "Input 3\n30\n");

    r = run("get " + q("f.rpn") + " 'inputs[3].violation'");
    ASSERT_EQ(r.exit, 0) << r.err;
    // rfind at position 0 tests a prefix: every printed line belongs to the violation record.
    EXPECT_EQ(r.out.rfind("inputs[3].violation.", 0), 0u) << r.out;
    // A record key must not match by text prefix, so inputs[30] stays out of the output for
    // inputs[3].
    EXPECT_EQ(r.out.find("inputs[30]"), std::string::npos);
    // What get prints for a record, set takes back.
    r = run("get " + q("f.rpn") + " 'inputs[3]'");
    const std::string record = r.out;
    std::string args;
    std::istringstream in(record);
    // Each printed line becomes one quoted assignment for set.
    for (std::string line; std::getline(in, line);)
        args += " '" + line + "'";
    EXPECT_EQ(run("set " + q("f.rpn") + args + " -o " + q("same.rpn")).exit, 0);
    // Setting a record to what get printed leaves the file unchanged byte for byte.
    EXPECT_EQ(bytes(p("same.rpn")), bytes(p("f.rpn")));

    // With --json the result is one object keyed by full key; a section name such as options
    // expands to all its fields, and booleans keep their JSON type.
    r = run("get " + q("f.rpn") + " 'inputs[3].name' options --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(o["inputs[3].name"].toString(), "Input 3");
    EXPECT_TRUE(o["options.impulse_line"].isBool());
    EXPECT_TRUE(o.contains("options.input_group_1"));

    // One unknown key fails the whole command: exit 1, the key named on standard error, and
    // nothing printed for the good key either.
    r = run("get " + q("f.rpn") + " 'inputs[3].name' 'inputs[33].name'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("inputs[33].name"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // No key at all is a wrong command line, exit 2.
    EXPECT_EQ(run("get " + q("f.rpn")).exit, 2);
}

TEST_F(DataCliTest, SetRefusalsNameTheKeyAndWriteNothing)
{
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    // The file before any refusal; each case must leave it like this.
    const std::vector<uint8_t> before = bytes(p("f.rpn"));
    struct Case {
        const char* assignment;
        const char* key;
        const char* reason;
    };
    // Each case gives the assignment, the key the message must name and a fragment of the reason,
    // e.g. 61 against the range 0–60 and a 21-character name against the limit of 20.
    const Case cases[] = {
        {"inputs[3].nmae=x", "inputs[3].nmae", "no field \"nmae\""},
        {"bogus.name=x", "bogus.name", "no section"},
        {"inputs[33].name=x", "inputs[33].name", "1-32"},
        {"options.counter_reset_s=61", "options.counter_reset_s", "outside 0–60"},
        {"options.counter_reset_s=ten", "options.counter_reset_s", "integer"},
        {"inputs[3].type=bogus", "inputs[3].type", "unknown value bogus"},
        {"inputs[3].name=123456789012345678901", "inputs[3].name", "at most 20 fit"},
        {"inputs[3].violation.text=中文", "inputs[3].violation.text", "code page"},
        {"options.reserved_88=00", "options.reserved_88", "hex digits"},
        {"options.impulse_line=maybe", "options.impulse_line", "true/false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        // A good assignment beside it is not written either.
        const test::CliRun r = run("set " + q("f.rpn") + " 'inputs[1].name=Drzwi' '" + c.assignment + "'");
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.err.find(c.key), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(bytes(p("f.rpn")), before);
    }
    // All refusals of one run are listed.
    test::CliRun r = run("set " + q("f.rpn") + " 'options.counter_reset_s=99' 'inputs[2].type=x' -o " + q("out.rpn"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("options.counter_reset_s"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("inputs[2].type"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p("out.rpn")));
    // An argument without "=" is a wrong command line, exit 2, not a refusal.
    EXPECT_EQ(run("set " + q("f.rpn") + " noequals").exit, 2);

    // In place, when all is well.
    r = run("set " + q("f.rpn") + " 'inputs[1].name=Drzwi wejściowe' 'inputs[1].type=delayed'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(run("get " + q("f.rpn") + " 'inputs[1].name' 'inputs[1].type'").out, "Drzwi wejściowe\ndelayed\n");
}

TEST_F(DataCliTest, DiffListsExactlyTheFieldsSetBothWays)
{
    ASSERT_EQ(run("new -o " + q("a.rpn")).exit, 0);
    // The five fields changed below, across four sections and nested records.
    const std::set<std::string> keys = {"inputs[2].name", "inputs[7].violation.sms_to", "outputs[12].name",
                                        "options.counter_reset_s", "timers[2].moments[5].hour"};
    ASSERT_EQ(run("set " + q("a.rpn") + " 'inputs[2].name=Okno' -o " + q("b.rpn")).exit, 0);
    ASSERT_EQ(run("set " + q("b.rpn") + " 'inputs[7].violation.sms_to=3' 'outputs[12].name=Syrena'").exit, 0);
    ASSERT_EQ(run("set " + q("b.rpn") + " 'options.counter_reset_s=45' 'timers[2].moments[5].hour=7'").exit, 0);
    // Set back to what it was: not a difference.
    ASSERT_EQ(run("set " + q("b.rpn") + " 'inputs[5].name=Okno' 'inputs[5].name=Input 5'").exit, 0);

    // The same keys must be listed whichever file is given first.
    for (const auto& [from, to] : {std::pair{"a.rpn", "b.rpn"}, std::pair{"b.rpn", "a.rpn"}}) {
        SCOPED_TRACE(from);
        test::CliRun r = run("diff " + q(from) + " " + q(to));
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_EQ(diffKeys(r.out), keys) << r.out;
        // Exactly five lines: one per difference, no header or summary line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
        // Another language changes the messages but not the JSON keys.
        r = run("--lang sk diff --json " + q(from) + " " + q(to));
        EXPECT_EQ(r.exit, 1);
        const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
        std::set<std::string> jsonKeys;
        for (const QJsonValue& v : list)
            jsonKeys.insert(v["key"].toString().toStdString());
        EXPECT_EQ(jsonKeys, keys);
    }
    // The JSON entries carry old and new values as numbers, here 0 and 3 for the field set to 3.
    const test::CliRun r = run("diff --json " + q("a.rpn") + " " + q("b.rpn"));
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    for (const QJsonValue& v : list)
        if (v["key"] == "inputs[7].violation.sms_to") {
            EXPECT_EQ(v["old"].toInt(), 0);
            EXPECT_EQ(v["new"].toInt(), 3);
        }

    // Exit codes: 0 the same, 1 different (above), 2 an error or a wrong command line.
    EXPECT_EQ(run("diff " + q("a.rpn") + " " + q("a.rpn")).exit, 0);
    // Content that is not a configuration file is an error, exit 2, not a difference.
    write(p("broken.rpn"), "Drava");
    EXPECT_EQ(run("diff " + q("a.rpn") + " " + q("broken.rpn")).exit, 2);
    EXPECT_EQ(run("diff " + q("a.rpn") + " " + q("missing.rpn")).exit, 2);
    EXPECT_EQ(run("diff " + q("a.rpn")).exit, 2);
    // No panel to be reached.
    EXPECT_EQ(run("--wait 1 --port " + q("no-such-port") + " diff panel " + q("a.rpn")).exit, 2);
}

TEST_F(DataCliTest, ImportRefusesADamagedDocumentAndWritesNothing)
{
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    ASSERT_EQ(run("export " + q("f.rpn") + " -o " + q("f.json")).exit, 0);
    const std::vector<uint8_t> good = bytes(p("f.json"));
    std::string doc(good.begin(), good.end());
    // A target with known content, to prove a refused import leaves it untouched.
    write(p("target.rpn"), "old content");

    struct Case {
        const char* name;
        std::string json;
        std::vector<const char*> errors;
    };
    std::string twoErrors = doc;
    // 17 and 21 are the lengths of the matched strings: the name becomes a number and the counter
    // 600; both errors must appear in one run.
    twoErrors.replace(twoErrors.find("\"name\": \"Input 2\""), 17, "\"name\": 2");
    twoErrors.replace(twoErrors.find("\"counter_reset_s\": 30"), 21, "\"counter_reset_s\": 600");
    // An older export's screen image, one hex digit pair short.
    std::string badScreen = doc;
    // 11038 zeros inserted before "sections", two digits short of the 11040 the import expects.
    badScreen.insert(badScreen.find("\"sections\""), "\"screen_image\": \"" + std::string(11038, '0') + "\", ");
    const Case cases[] = {
        {"truncated", doc.substr(0, doc.size() / 2), {"not a JSON document"}},
        {"empty", "", {"not a JSON document"}},
        {"two wrong fields", twoErrors, {"inputs[2].name: expected a text", "options.counter_reset_s: value 600 outside"}},
        {"screen image too short", badScreen, {"screen_image: expected 11040 hex digits"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(p("bad.json"), c.json);
        const test::CliRun r = run("import " + q("bad.json") + " -o " + q("target.rpn"));
        EXPECT_EQ(r.exit, 1);
        for (const char* e : c.errors)
            EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
        // Every refusal ends with this sentence, and the target keeps its old content.
        EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        const std::vector<uint8_t> target = bytes(p("target.rpn"));
        EXPECT_EQ(std::string(target.begin(), target.end()), "old content");
        EXPECT_FALSE(fs::exists(p("new.rpn")));
    }
    // An unreadable input is a failure, exit 1; no -o or a --base without its file is a wrong
    // command line, exit 2.
    EXPECT_EQ(run("import " + q("missing.json") + " -o " + q("target.rpn")).exit, 1);
    EXPECT_EQ(run("import " + q("f.json")).exit, 2);
    EXPECT_EQ(run("import " + q("f.json") + " -o " + q("x.rpn") + " --base").exit, 2);
}

TEST_F(DataCliTest, ValidateAndEveryWriteStopAtAValueOutOfRange)
{
    // A file no command would write: made with the library.
    Configuration c;
    newConfiguration(c);
    // The field's offset within the options record locates the byte to overwrite directly,
    // bypassing the range check that set applies.
    const auto field = fields::findField("options.counter_reset_s");
    ASSERT_TRUE(field.ref);
    c.records()[Sec::OPT][field.ref->offset] = 200;
    ASSERT_TRUE(saveConfigurationFile(c, p("bad.rpn"), FileCrypto::builtin()).ok());
    const std::vector<uint8_t> before = bytes(p("bad.rpn"));

    test::CliRun r = run("validate " + q("bad.rpn"));
    EXPECT_EQ(r.exit, 1);
    // The text form reports the key, the value and the allowed range on one line.
    EXPECT_NE(r.out.find("error: options.counter_reset_s: value 200 outside 0–60"), std::string::npos) << r.out;
    r = run("validate --json " + q("bad.rpn"));
    EXPECT_EQ(r.exit, 1);
    const QJsonArray problems = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_EQ(problems[0]["key"].toString(), "options.counter_reset_s");
    EXPECT_EQ(problems[0]["severity"].toString(), "error");

    // A set of another field does not write the bad value on.
    r = run("set " + q("bad.rpn") + " 'inputs[1].name=X'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("options.counter_reset_s"), std::string::npos) << r.err;
    EXPECT_EQ(bytes(p("bad.rpn")), before);
    // Nor does an import over it, nor a write to a panel (refused before any connection).
    ASSERT_EQ(run("export " + q("bad.rpn") + " -o " + q("bad.json")).exit, 0);
    r = run("import " + q("bad.json") + " -o " + q("out.rpn"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("options.counter_reset_s"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p("out.rpn")));
    // Validation happens before the port is opened, so the error names the field and never the
    // port.
    r = run("--port " + q("no-such-port") + " write-config " + q("bad.rpn"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("options.counter_reset_s"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no-such-port"), std::string::npos) << r.err;

    // A factory file validates with exit 0.
    ASSERT_EQ(run("new -o " + q("good.rpn")).exit, 0);
    r = run("validate " + q("good.rpn"));
    EXPECT_EQ(r.exit, 0) << r.out;
}

TEST_F(DataCliTest, ThePanelsConfigurationRoundTripsAndADryRunSendsNothing)
{
    // The panel program on a pseudo-terminal; its first line is the device path, checked to start
    // with /dev/.
    test::SimProcess panel(SIM_EXE, "--pty --baud 0 --no-live");
    const std::string port = panel.firstLine();
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << port;
    // Global options for every panel command; the trailing space lets the command follow.
    const std::string at = "--port " + port + " --time-scale 0.1 ";

    test::CliRun r = run(at + "read-config -o " + q("panel.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_EQ(run("export " + q("panel.rpn") + " -o " + q("panel.json")).exit, 0);
    r = run("import " + q("panel.json") + " -o " + q("back.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    // Panel to file, file to JSON and back must give the same bytes.
    EXPECT_EQ(bytes(p("back.rpn")), bytes(p("panel.rpn")));
    EXPECT_EQ(run(at + "diff panel " + q("panel.rpn")).exit, 0);

    ASSERT_EQ(run("set " + q("panel.rpn") + " 'outputs[4].name=Brama' -o " + q("edited.rpn")).exit, 0);
    // A dry run prints the differences in the diff format, with the new value quoted, and reports
    // on standard error that nothing was sent.
    r = run(at + "write-config " + q("edited.rpn") + " --dry-run");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(diffKeys(r.out), std::set<std::string>{"outputs[4].name"}) << r.out;
    EXPECT_NE(r.out.find("\"Brama\""), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r.err;

    // The panel still holds what it held.
    ASSERT_EQ(run(at + "read-config -o " + q("after.rpn")).exit, 0);
    EXPECT_EQ(bytes(p("after.rpn")), bytes(p("panel.rpn")));
    r = run(at + "diff panel " + q("edited.rpn"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(diffKeys(r.out), std::set<std::string>{"outputs[4].name"}) << r.out;

    // A panel is read without its touch panels' screens: a file's screens
    // are no difference to it, nor to a dry run. Between files they are
    // compared field by field.
    ASSERT_EQ(run("set " + q("edited.rpn") + " touch_screens[1].widgets[2].type=arm_full -o " + q("screens.rpn")).exit, 0);
    // The screen change is invisible against the panel and to a dry run; only the output name
    // differs.
    r = run(at + "diff panel " + q("screens.rpn"));
    EXPECT_EQ(diffKeys(r.out), std::set<std::string>{"outputs[4].name"}) << r.out;
    r = run(at + "write-config " + q("screens.rpn") + " --dry-run");
    EXPECT_EQ(diffKeys(r.out), std::set<std::string>{"outputs[4].name"}) << r.out;
    // Between two files the screen field itself is the only difference.
    r = run("diff " + q("edited.rpn") + " " + q("screens.rpn"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(diffKeys(r.out), std::set<std::string>{"touch_screens[1].widgets[2].type"}) << r.out;
}
