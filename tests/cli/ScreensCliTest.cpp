// The screens commands of dravalon as a script runs them: the screen
// sections out of a file and back into one, and a touch panel's screens read
// from and sent to the virtual panel program.
#include "CliFixture.h"
#include "core/config/ConfigFile.h"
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

using namespace dm;
namespace fs = std::filesystem;

namespace {

class ScreensCliTest : public test::CliFixture {
protected:
    std::vector<uint8_t> bytes(const std::string& path) const
    {
        // A file that cannot be opened yields an empty vector rather than an error, so comparisons
        // against it simply fail.
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::string q(const char* name) const { return "'" + p(name) + "'"; }
    ScreenImage screensOf(const char* name) const
    {
        Configuration c;
        // EXPECT rather than ASSERT, because the helper returns a value. A failed load is
        // recorded, and the screen image of c is still returned.
        EXPECT_TRUE(loadConfigurationFile(c, p(name), FileCrypto::builtin()).ok()) << name;
        return c.screenImage();
    }
    // slot counts from 0 here. Slot 1 is the touch panel the command line names with --slot 2.
    static bool sameSlot(const ScreenImage& a, const ScreenImage& b, int slot)
    {
        // Byte offset of the slot within the image: for slot 2 it is 2 * kScreenSlotSize.
        const auto at = static_cast<std::ptrdiff_t>(kScreenSlotSize) * slot;
        // Compares kScreenSlotSize bytes at the same offset in both images.
        return std::equal(a.begin() + at, a.begin() + at + static_cast<std::ptrdiff_t>(kScreenSlotSize), b.begin() + at);
    }
    // "new" gives a.rpn; b.rpn is a.rpn with changes in every screen section.
    void makeFiles()
    {
        ASSERT_EQ(run("new -o " + q("a.rpn")).exit, 0);
        // set paths count from 1. touch_screens[2].widgets[5] appears in the export as
        // touch_screens[1].widgets[4] and is the panel read with --slot 2. touch_screens[3]
        // becomes index 2, which is --slot 3. m_dxt1 and m_dxt3 are left as in a.rpn.
        const test::CliRun r = run("set " + q("a.rpn") + " 'm_dxt2.name=Hall' m_dxt4.key_sound=0"
                                   " 'screen.widgets[3].caption=Światło' screen.widgets[24].type=humidity"
                                   " 'touch_screens[2].widgets[5].caption=Brama garażowa' touch_screens[3].widgets[30].type=fan"
                                   " -o " + q("b.rpn"));
        ASSERT_EQ(r.exit, 0) << r.err;
    }
};

} // namespace

TEST_F(ScreensCliTest, TheScreenSectionsGoOutAndComeBackIntoAnotherFile)
{
    makeFiles();
    test::CliRun r = run("screens export " + q("b.rpn") + " -o " + q("s.json"));
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::vector<uint8_t> doc = bytes(p("s.json"));
    const QJsonObject o = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(doc.data()),
                                                             static_cast<qsizetype>(doc.size()))).object();
    EXPECT_EQ(o["format"].toString(), "dravalon-configuration");
    EXPECT_EQ(o["version"].toInt(), 1);
    // QJsonObject::keys() comes back sorted, so the lists are alphabetical. An exact match means
    // no other top-level field or section is present.
    EXPECT_EQ(o.keys(), (QStringList{"format", "sections", "version"}));
    EXPECT_EQ(o["sections"].toObject().keys(),
              (QStringList{"m_dxt1", "m_dxt2", "m_dxt3", "m_dxt4", "screen", "touch_screens"}));
    EXPECT_EQ(o["sections"]["touch_screens"][1]["widgets"][4]["caption"].toString(), "Brama garażowa");

    // Into a.rpn: gives b.rpn byte for byte (they differ in the screens only).
    r = run("screens import " + q("s.json") + " " + q("a.rpn") + " -o " + q("c.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(bytes(p("c.rpn")), bytes(p("b.rpn")));
    // Standard output and standard input; without -o the file itself.
    r = run("screens export " + q("b.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    // The export on standard output must be byte-identical to the export written with -o.
    EXPECT_EQ(r.out, std::string(doc.begin(), doc.end()));
    // The document path "-" makes import read the text passed as run's third argument. Without -o,
    // a.rpn itself is rewritten, so after this a.rpn equals b.rpn.
    r = run("screens import - " + q("a.rpn"), {}, r.out);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(bytes(p("a.rpn")), bytes(p("b.rpn")));
}

TEST_F(ScreensCliTest, WrongCommandLinesAndDocumentsWriteNothing)
{
    makeFiles();
    // full.json is a whole-configuration export, so it carries sections screens import refuses
    // (see the inputs case).
    ASSERT_EQ(run("export " + q("b.rpn") + " -o " + q("full.json")).exit, 0);
    std::ofstream(p("wrong-type.json"))
        << R"({"format": "dravalon-configuration", "version": 1, "sections": {"touch_screens": [{"widgets": [{"type": "bogus"}]}]}})";
    std::ofstream(p("board.json")) << R"({"format": "dravalon-configuration", "version": 1, "board_id": "X"})";
    // screen_image holds two characters per byte, all '0', so the image it describes is all zero
    // bytes.
    std::ofstream(p("image.json")) << R"({"format": "dravalon-configuration", "version": 1, "screen_image": ")"
                                   << std::string(2 * kScreenImageSize, '0') << "\"}";
    // Snapshot of a.rpn: every case must leave it unchanged, byte for byte.
    const std::vector<uint8_t> a = bytes(p("a.rpn"));

    struct Case {
        std::string args;
        int exit;
        const char* message; // in the errors; empty: none looked for
    };
    const Case cases[] = {
        {"screens", 2, "usage: dravalon screens"},
        {"screens show " + q("a.rpn"), 2, "usage: dravalon screens"},
        {"screens export", 2, "usage: dravalon screens export"},
        {"screens export " + q("a.rpn") + " " + q("b.rpn"), 2, "usage"},
        {"screens export " + q("a.rpn") + " --redact", 2, "unknown option --redact"},
        {"screens export " + q("missing.rpn"), 1, "missing.rpn"},
        {"screens import " + q("full.json"), 2, "usage: dravalon screens import"},
        {"screens import " + q("full.json") + " " + q("a.rpn") + " -o " + q("out.rpn"), 1,
         "inputs: not taken by this command (it reads only m_dxt1, m_dxt2, m_dxt3, m_dxt4, screen, touch_screens, screen_image)"},
        {"screens import " + q("board.json") + " " + q("a.rpn"), 1, "board_id: not taken by this command"},
        {"screens import " + q("wrong-type.json") + " " + q("a.rpn"), 1, "touch_screens[1].widgets[1].type"},
        {"screens import " + q("missing.json") + " " + q("a.rpn"), 1, "missing.json"},
        {"screens import " + q("image.json") + " " + q("missing.rpn") + " -o " + q("out.rpn"), 1, "missing.rpn"},
        {"screens read", 2, "usage: dravalon screens read"},
        {"screens read --slot 5", 2, "--slot takes a touch panel from 1 to 4"},
        {"screens read --slot=0", 2, "--slot takes"},
        {"screens read --slot 1 --slot 2", 2, "usage"},
        {"screens send " + q("a.rpn"), 2, "usage: dravalon screens send"},
        {"screens send " + q("a.rpn") + " --slot x", 2, "--slot takes"},
        // Files are looked at before a panel is: no connection tried.
        {"--port " + q("no-such-port") + " screens send " + q("missing.rpn") + " --slot 1", 1, "missing.rpn"},
        {"--port " + q("no-such-port") + " screens read --slot 1 -o " + q("missing.rpn"), 1, "missing.rpn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const test::CliRun r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // "Nothing was written." is required only for failed imports that reached an existing
        // document and file. Cases naming a missing file fail before that point.
        if (c.exit == 1 && c.args.find("import") != std::string::npos && c.args.find("missing") == std::string::npos) {
            EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
        }
        EXPECT_EQ(bytes(p("a.rpn")), a);
        EXPECT_FALSE(fs::exists(p("out.rpn")));
        // Neither read -o nor import -o may create a file when its input is missing.
        EXPECT_FALSE(fs::exists(p("missing.rpn")));
    }

    // An old document holding only the screen image is a screens document.
    const test::CliRun r = run("screens import " + q("image.json") + " " + q("a.rpn") + " -o " + q("zero.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    // A document holding only an all-zero screen_image is accepted and zeroes every screen.
    EXPECT_EQ(screensOf("zero.rpn"), ScreenImage{});
}

TEST_F(ScreensCliTest, ATouchPanelsScreensFromAndToTheVirtualPanel)
{
    makeFiles();
    // The panel starts with b.rpn's screens.
    test::SimProcess panel(SIM_EXE, "--pty --baud 0 --no-live --config " + q("b.rpn"));
    // The simulator's first output line is taken as the serial port to use, and the check below
    // requires it to lie under /dev/.
    const std::string port = panel.firstLine();
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << port;
    const std::string at = "--port " + port + " --time-scale 0.1 ";
    const ScreenImage a = screensOf("a.rpn"), b = screensOf("b.rpn");
    // Precondition: slot 1 (--slot 2) must differ between a and b, or the reads below would prove
    // nothing.
    ASSERT_FALSE(sameSlot(a, b, 1));

    // Slot 2 into a copy of a.rpn: that slot only.
    fs::copy_file(p("a.rpn"), p("read.rpn"));
    // Reading into an existing file replaces only the requested slot; the others keep a.rpn's
    // content.
    test::CliRun r = run(at + "screens read --slot 2 -o " + q("read.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    ScreenImage got = screensOf("read.rpn");
    EXPECT_TRUE(sameSlot(got, b, 1));
    for (int slot : {0, 2, 3})
        EXPECT_TRUE(sameSlot(got, a, slot)) << slot;

    // To standard output: a screens document with that slot alone, which
    // screens import takes.
    r = run(at + "screens read --slot 3");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    const QJsonArray blocks = o["sections"]["touch_screens"].toArray();
    // For --slot 3 the array runs up to index 2. Earlier entries are present but empty (checked
    // for the first), so the read slot keeps its index.
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_TRUE(blocks[0].toObject().isEmpty());
    EXPECT_EQ(blocks[2]["widgets"][29]["type"].toString(), "fan");
    fs::copy_file(p("a.rpn"), p("imported.rpn"));
    ASSERT_EQ(run("screens import - " + q("imported.rpn"), {}, r.out).exit, 0);
    got = screensOf("imported.rpn");
    EXPECT_TRUE(sameSlot(got, b, 2));
    // The empty entries left slot 1 at a.rpn's value, so an empty block means "leave unchanged" on
    // import.
    EXPECT_TRUE(sameSlot(got, a, 1));

    // a.rpn's slot 2 sent, then read back.
    r = run(at + "screens send " + q("a.rpn") + " --slot 2");
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_EQ(run(at + "screens read --slot 2 -o " + q("read.rpn")).exit, 0);
    // read.rpn still held b's slot 1 from the first read, so matching a here shows the send
    // reached the panel.
    EXPECT_TRUE(sameSlot(screensOf("read.rpn"), a, 1));
}
