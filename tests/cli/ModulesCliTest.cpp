// `dravalon modules` against the virtual panel program: the modules on its bus
// compared with the ones it supervises, or with a configuration file's.
#include "CliFixture.h"
#include "support/SimProcess.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

using namespace dm;

namespace {

class ModulesCliTest : public test::CliFixture {
protected:
    // A new configuration file with the given `set` assignments (module
    // fields are modules[1..14]: slot + 1).
    std::string configWith(const char* name, const std::string& assignments)
    {
        const std::string file = p(name);
        EXPECT_EQ(run("new -o '" + file + "'").exit, 0);
        const test::CliRun r = run("set '" + file + "' " + assignments);
        EXPECT_EQ(r.exit, 0) << r.err;
        return file;
    }
};

// The rows of `modules --json` by slot.
std::map<int, QJsonObject> rowsBySlot(const std::string& json)
{
    std::map<int, QJsonObject> rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array())
        rows[v.toObject()["slot"].toInt()] = v.toObject();
    return rows;
}

// "first-last", "beyond" marked with "!", or "-" for none.
std::string range(const QJsonValue& v)
{
    if (v.isNull())
        return "-";
    const QJsonObject o = v.toObject();
    return std::to_string(o["first"].toInt()) + "-" + std::to_string(o["last"].toInt())
         + (o["beyondPanel"].toBool() ? "!" : "");
}

} // namespace

TEST_F(ModulesCliTest, DetectedAgainstSupervised)
{
    // Supervised: KIM-8 (slot 4) and KIM-8R:2 (slot 9); on the bus: slots 4, 8, 12.
    const std::string panelFile = configWith("panel.rpn", "'modules[5].present=1' 'modules[10].present=1'");
    EXPECT_EQ(run("get '" + panelFile + "' 'modules[5].present'").out, "1\n");
    test::SimProcess panel(SIM_EXE, "--pty --baud 0 --no-live --modules 4,8,12 --config '" + panelFile + "'");
    ASSERT_EQ(panel.firstLine().rfind("/dev/", 0), 0u) << panel.firstLine();
    const std::string at = "--port " + panel.firstLine() + " --time-scale 0.1 ";

    test::CliRun r = run(at + "--json modules");
    ASSERT_EQ(r.exit, 0) << r.err;
    auto rows = rowsBySlot(r.out);
    ASSERT_EQ(rows.size(), 4u) << r.out;
    struct Expected {
        int slot;
        const char* name;
        bool detected, supervised;
        const char* inputs;
        const char* outputs;
        QJsonValue mismatch;
    };
    for (const Expected& e : {Expected{4, "KIM-8", true, true, "17-24", "-", QJsonValue::Null},
                              Expected{8, "KIM-8R:1", true, false, "25-32", "-", "not supervised"},
                              Expected{9, "KIM-8R:2", false, true, "33-40!", "-", "not detected"},
                              Expected{12, "NXm-Lin radio controller", true, false, "33-48!", "17-32!", "not supervised"}}) {
        SCOPED_TRACE(e.slot);
        const QJsonObject& o = rows[e.slot];
        EXPECT_EQ(o["name"].toString().toStdString(), e.name);
        EXPECT_EQ(o["key"].toString().toStdString(), "modules[" + std::to_string(e.slot + 1) + "]");
        EXPECT_EQ(o["detected"].toBool(), e.detected);
        EXPECT_EQ(o["supervised"].toBool(), e.supervised);
        EXPECT_EQ(range(o["inputs"]), e.inputs);
        EXPECT_EQ(range(o["outputs"]), e.outputs);
        EXPECT_EQ(o["mismatch"], e.mismatch);
    }

    // The table in the chosen language, the mismatches named on its last line.
    r = run(at + "--lang pl modules");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("Wykryty"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("33–40 (!)"), std::string::npos) << r.out;
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_EQ(last.rfind("Niezgodności: ", 0), 0u) << r.out;
    EXPECT_NE(last.find("KIM-8R:1: wykryty, nienadzorowany"), std::string::npos) << last;
    EXPECT_NE(last.find("KIM-8R:2: nadzorowany, niewykryty"), std::string::npos) << last;
    EXPECT_EQ(last.find("KIM-8:"), std::string::npos) << last;
}

TEST_F(ModulesCliTest, ComparedWithAConfigurationFile)
{
    test::SimProcess panel(SIM_EXE, "--pty --baud 0 --no-live --modules 4,12");
    const std::string at = "--port " + panel.firstLine() + " --time-scale 0.1 ";
    // The file moves the KIM-8 to inputs 25-32 and supervises the NXm-Lin.
    const std::string file =
        configWith("site.rpn", "'modules[5].present=1' 'modules[5].first_input=24' 'modules[13].present=1'");

    test::CliRun r = run(at + "--json modules '" + file + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    auto rows = rowsBySlot(r.out);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[4]["mismatch"].toString(), "ranges differ");
    EXPECT_EQ(range(rows[4]["inputs"]), "25-32");
    EXPECT_EQ(range(rows[4]["reportedInputs"]), "17-24");
    EXPECT_TRUE(rows[12]["supervised"].toBool());
    EXPECT_TRUE(rows[12]["mismatch"].isNull());

    r = run(at + "modules '" + file + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("Mismatches: KIM-8: the module reports inputs 17–24, outputs —\n"), std::string::npos) << r.out;

    // Without a mismatch the last line says so.
    const std::string same = configWith("same.rpn", "'modules[5].present=1' 'modules[13].present=1'");
    r = run(at + "modules '" + same + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("No mismatches"), std::string::npos) << r.out;

    // A file that is not one: said before the panel is asked.
    { std::ofstream(p("bad.rpn")) << "not a configuration"; }
    r = run(at + "modules '" + p("bad.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("bad.rpn: "), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(run(at + "modules a.rpn b.rpn").exit, 2);
}

TEST_F(ModulesCliTest, FailuresOfTheLink)
{
    {
        // The panel answers the identification, then nothing.
        test::SimProcess panel(SIM_EXE, "--pty --baud 0 --no-live --no-ack-after 1");
        const test::CliRun r = run("--wait 5 --time-scale 0.1 --port " + panel.firstLine() + " modules");
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("dravalon: "), std::string::npos) << r.err;
    }
    {
        // The wrong TCP/IP key: nothing the panel says can be unscrambled.
        const std::string id = "MODULES0TEST0TCP";
        test::SimProcess panel(SIM_EXE, "--tcp 0 --baud 0 --no-live --key 0123456789abcdef --board-id " + id);
        const test::CliRun r =
            run("--wait 5 --time-scale 0.1 --tcp " + panel.address() + " --key ffffffffffffffff --board-id " + id + " modules");
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("check the TCP/IP keys"), std::string::npos) << r.err;
    }
}
