// Runs the dravalon program as a script would and checks exit codes and output.
#include "core/base/ByteOrder.h"
#include "core/config/ConfigFile.h"
#include "core/text/TextCodec.h"
#include "CliFixture.h"
#include "core/Fixtures.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace dm;
namespace fs = std::filesystem;

namespace {

class CliTest : public test::CliFixture {
protected:
    // Writes a packed test configuration to a file in the test folder, encrypted with the built-in
    // file key, which is the key the CLI uses while config.ini stays empty.
    void save(const char* name)
    {
        auto c = test::packedConfig(42);
        ASSERT_TRUE(saveConfigurationFile(c, p(name), FileCrypto::builtin()).ok());
    }
    static std::vector<uint8_t> read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

} // namespace

// Exit code 0 is for help and version, and 2 is for a usage error. The four runs at the end give 2
// for an unknown command, a check with no file, an unknown dump option, and an unknown language.
TEST_F(CliTest, HelpVersionAndUsageErrors)
{
    test::CliRun r = run("--help");
    EXPECT_EQ(r.exit, 0);
    for (const char* cmd : {"check", "dump", "resave"})
        EXPECT_NE(r.out.find(cmd), std::string::npos) << cmd;
    r = run("--version");
    EXPECT_EQ(r.exit, 0);
    // rfind with position 0 succeeds only at the start, so the version line must begin with
    // "dravalon ".
    EXPECT_EQ(r.out.rfind("dravalon ", 0), 0u);
    EXPECT_EQ(run("frobnicate").exit, 2);
    EXPECT_EQ(run("check").exit, 2);
    EXPECT_EQ(run("dump x.rpn --bogus").exit, 2);
    EXPECT_EQ(run("--lang xx check a.rpn").exit, 2);
}

TEST_F(CliTest, CheckTellsValidFromDamaged)
{
    save("good.rpn");
    test::CliRun r = run("check '" + p("good.rpn") + "'");
    EXPECT_EQ(r.exit, 0) << r.err;

    auto bytes = read(p("good.rpn"));
    // Flipping one bit inside the database makes the stored checksum disagree with the computed
    // one. The file is then written back at the full 45981 bytes, so only the checksum can be at
    // fault.
    bytes[kRpnDatabaseOffset + 1000] ^= 1;
    std::ofstream(p("bad.rpn"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 45981);
    r = run("check '" + p("bad.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("checksum"), std::string::npos) << r.err;

    // A file cut to 1000 bytes is refused for its length. The Polish message gives both the actual
    // size and the expected size.
    std::ofstream(p("short.rpn"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 1000);
    r = run("--lang pl check '" + p("short.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Błąd odczytu pliku ! (1000 bajtów, oczekiwano 45981)"), std::string::npos) << r.err;

    std::ofstream(p("text.rpn")) << "hello world";
    r = run("check '" + p("text.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("not a file with the control panel settings"), std::string::npos) << r.err;

    // A missing file is a failure of the run and exits with 1, not with the usage code 2.
    EXPECT_EQ(run("check '" + p("missing.rpn") + "'").exit, 1);
}

TEST_F(CliTest, DumpJsonDescribesTheFile)
{
    save("good.rpn");
    const test::CliRun r = run("dump --json '" + p("good.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(o["boardId"].toString(), "0123456789ABCDEF");
    EXPECT_EQ(o["formatVersion"].toInt(), 26);
    EXPECT_EQ(o["softwareVersion"].toString(), "2.3");
    EXPECT_EQ(o["status"].toString(), "ok");
    // The checksum stored in the file equals the one the CLI computes over it.
    EXPECT_EQ(o["storedCrc"].toInt(), o["computedCrc"].toInt());
    const QJsonArray s = o["sections"].toArray();
    ASSERT_EQ(s.size(), 30);
    EXPECT_EQ(s[29].toObject()["name"].toString(), "SHUTT");
    EXPECT_EQ(s[29].toObject()["offset"].toInt(), 36316);
    EXPECT_EQ(s[29].toObject()["size"].toInt(), 704);
    EXPECT_EQ(o["crcCoveredBytes"].toInt(), 40436);
    // Nothing checks the screen image; the dump says so.
    EXPECT_FALSE(o["screenImageChecked"].toBool(true));
    EXPECT_TRUE(o["notes"].toArray().contains(QStringLiteral("The screen image (5520 bytes) is not covered by any check.")));

    const test::CliRun text = run("dump '" + p("good.rpn") + "'");
    EXPECT_EQ(text.exit, 0);
    EXPECT_NE(text.out.find("(match)"), std::string::npos);
    EXPECT_NE(text.out.find("Note:            The screen image (5520 bytes) is not covered by any check."), std::string::npos)
        << text.out;
}

TEST_F(CliTest, DumpShowsTheBoardIdAsItStands)
{
    auto c = test::packedConfig(42);
    // The board ID mixes printable bytes with a backslash, 0xFF, zeros and 0x7F. The dump must
    // escape them one by one and must not cut the ID at the first zero. For example, '\\' becomes
    // \x5C and 0xFF becomes \xFF, while 'A', 'B', 'C' and 'D' stay as they are.
    const uint8_t id[16] = {'A', 'B', 0x01, '\\', 0xFF, 'C', 0, 0, 'D', 0, 0, 0, 0, 0, 0, 0x7F};
    std::copy(std::begin(id), std::end(id), c.boardId().begin());
    ASSERT_TRUE(saveConfigurationFile(c, p("odd.rpn"), FileCrypto::builtin()).ok());

    const std::string escaped = R"(AB\x01\x5C\xFFC\x00\x00D\x00\x00\x00\x00\x00\x00\x7F)";
    test::CliRun r = run("dump '" + p("odd.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("Board ID:        " + escaped + "\n"), std::string::npos) << r.out;
    r = run("dump --json '" + p("odd.rpn") + "'");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(o["boardId"].toString().toStdString(), escaped);
    // The hex form gives every byte as two digits, so 16 bytes give 32 characters, with 'A' as 41
    // and '\\' as 5C.
    EXPECT_EQ(o["boardIdHex"].toString(), "4142015CFF430000440000000000007F");
}

TEST_F(CliTest, CheckDumpAndResaveRefuseWithTheSameReason)
{
    save("good.rpn");
    const auto good = read(p("good.rpn"));
    auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(p(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    };
    // A file of only the first 48 bytes is refused for its size.
    put("short.rpn", {good.begin(), good.begin() + 48});
    // Appending the 7 bytes of "garbage" gives 45981 + 7 = 45988, the size the expected message
    // reports.
    auto appended = good;
    for (const char c : std::string("garbage"))
        appended.push_back(static_cast<uint8_t>(c));
    put("appended.rpn", appended);
    put("huge.rpn", good);
    // A length of 4ull << 30 is 4294967296 bytes, the size named in the expected message. The size
    // is checked before any read, so the sparse file is never read.
    fs::resize_file(p("huge.rpn"), 4ull << 30); // sparse: measured, never read
    // A named pipe must be refused as "not a regular file" rather than read, because reading it
    // would block.
    ASSERT_EQ(::mkfifo(p("fifo.rpn").c_str(), 0600), 0);
    auto dravq = good;
    // Changing byte 4 is enough for the file to be rejected as not a settings file.
    dravq[4] = 'q';
    put("dravq.rpn", dravq);
    auto v10 = good; // format 26 -> 10 claims the old format
    // Here 26 is 0x1A, and 0x1A XOR 0x10 gives 0x0A, which is 10. The case list expects a checksum
    // error for this file rather than a conversion.
    v10[kRpnDatabaseOffset + db::FormatVersion] ^= 0x10;
    put("v10.rpn", v10);
    {
        const auto c = test::packedConfig(3);
        ConfigDatabase d = c.database();
        // A size field of 0xFFFFFFFF is 4294967295, which the message compares against the limit
        // of 42000.
        putU32(d.bytes(), db::TotalSize, 0xFFFFFFFF);
        put("sizefield.rpn", test::rpnOf(d, c.screen(), c.boardId()));
    }

    const std::vector<std::pair<const char*, std::string>> cases{
        {"short.rpn", "File read error! (48 bytes, expected 45981)"},
        {"appended.rpn", "File read error! (45988 bytes, expected 45981)"},
        {"huge.rpn", "File read error! (4294967296 bytes, expected 45981)"},
        {"fifo.rpn", "File read error! (not a regular file)"},
        {"dravq.rpn", "This is not a file with the control panel settings!"},
        {"v10.rpn", "Configuration file checksum error"},
        {"sizefield.rpn", "File read error! (database size field 4294967295, at most 42000 allowed)"},
    };
    // A command that blocked would be stopped (exit 124) rather than hang the test.
    const std::string env = "timeout 20";
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string file = "'" + p(name) + "'";
        // write-config loads the file before it looks for a panel.
        const std::string online = "--tcp 127.0.0.1:9 --key 0123456789abcdef --board-id AAAABBBBCCCCDDDD ";
        // Every case runs through five commands, and each must exit with 1 and give the case's
        // reason.
        for (const std::string& cmd : {"check " + file, "dump " + file, "dump --json " + file,
                                       "resave " + file + " '" + p("out.rpn") + "'", online + "write-config " + file}) {
            const test::CliRun r = run(cmd, env);
            EXPECT_EQ(r.exit, 1) << cmd;
            // The reason is searched in standard error and standard output together, so it is
            // found whichever stream the command writes it to.
            EXPECT_NE((r.err + r.out).find(reason), std::string::npos) << cmd << "\n" << r.err << r.out;
        }
        // A refused resave must leave no output file behind.
        EXPECT_FALSE(fs::exists(p("out.rpn")));
    }

    // The window's language goes for the reason too.
    const test::CliRun r = run("--lang sk check '" + p("short.rpn") + "'");
    EXPECT_NE(r.err.find("Chyba čítania súboru! (48 bajtov, očakávalo sa 45981)"), std::string::npos) << r.err;
}

TEST_F(CliTest, CheckSaysWhatItDidWithAnOldFile)
{
    // An old-format database without a size field: converted, nothing to verify.
    const auto c = test::packedConfig(4);
    ConfigDatabase d = c.database();
    // A format version of 11 together with a size field of 0 stands for an old-format database.
    // The CLI converts it and then has no checksum to verify.
    d.bytes()[db::FormatVersion] = 11;
    putU32(d.bytes(), db::TotalSize, 0);
    const auto bytes = test::rpnOf(d, c.screen(), c.boardId());
    std::ofstream(p("old.rpn"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));

    // The conversion still counts as success (exit 0), and both notes go to standard error.
    test::CliRun r = run("--lang en check '" + p("old.rpn") + "'");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("The settings file has been converted to the new version."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The file carries no checksum that could be verified."), std::string::npos) << r.err;
    r = run("--lang pl check '" + p("old.rpn") + "'");
    EXPECT_NE(r.err.find("Wykonano konwersję pliku ustawień do nowej wersji."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Plik nie ma sumy kontrolnej, którą można sprawdzić."), std::string::npos) << r.err;

    r = run("dump --json '" + p("old.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // The JSON dump reports the conversion through both status and upgraded, with zero bytes
    // covered by the checksum.
    EXPECT_EQ(o["status"].toString(), "upgraded");
    EXPECT_TRUE(o["upgraded"].toBool());
    EXPECT_EQ(o["crcCoveredBytes"].toInt(), 0);
    EXPECT_TRUE(o["notes"].toArray().contains(QStringLiteral("The file carries no checksum that could be verified.")));
}

TEST_F(CliTest, ResaveIsByteIdenticalAndRefusesBadInput)
{
    save("a.rpn");
    test::CliRun r = run("resave '" + p("a.rpn") + "' '" + p("b.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    // A resave of a valid file must give back exactly the same bytes.
    EXPECT_EQ(read(p("a.rpn")), read(p("b.rpn")));

    // A three-byte file is refused, and the output file is not created.
    std::ofstream(p("junk.rpn")) << "Dra";
    r = run("resave '" + p("junk.rpn") + "' '" + p("c.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_FALSE(fs::exists(p("c.rpn")));
}

TEST_F(CliTest, FileKeyComesFromTheSettings)
{
    save("a.rpn");
    // A FileKey setting replaces the built-in key, so a file saved with the built-in key can no
    // longer be read.
    std::ofstream(p("config.ini")) << "[Crypto]\nFileKey=ZZZZZZZZZZZZZZZZZ\n";
    test::CliRun r = run("check '" + p("a.rpn") + "'");
    EXPECT_EQ(r.exit, 1); // another key cannot read it
    // The file stream truncates config.ini, so the FileKey from the step before is gone and only
    // the malformed FileIV is left.
    std::ofstream(p("config.ini")) << "[Crypto]\nFileIV=00112233\n";
    r = run("check '" + p("a.rpn") + "'");
    EXPECT_EQ(r.exit, 0); // a malformed IV falls back to the built-in one, with a warning
    EXPECT_NE(r.err.find("FileIV"), std::string::npos);
}

TEST_F(CliTest, LanguageFileGivesSlovakTextsAndADamagedOneIsReported)
{
    const std::string check = "--lang sk check '" + p("missing.rpn") + "'";
    // The shipped file, found beside the executable or in the source tree.
    test::CliRun r = run(check, "env -u DRAVALON_DATA");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Chyba čítania súboru!"), std::string::npos) << r.err;

    // $DRAVALON_DATA comes first.
    fs::create_directories(dir_ / "data/lang");
    // The table has the columns key, pl, en and sk. The Slovak column of IDS_141 must appear
    // verbatim in the missing-file error, which shows that this file was used.
    std::ofstream(dir_ / "data/lang/strings.tsv") << "key\tpl\ten\tsk\n"
                                                     "IDS_141\tPL\tEN\tSlovenský text %s\n";
    const std::string env = "DRAVALON_DATA='" + p("data") + "'";
    r = run(check, env);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Slovenský text %s"), std::string::npos) << r.err;
    // The file must load with no complaint, so its name must not appear in the errors.
    EXPECT_EQ(r.err.find("strings.tsv"), std::string::npos) << r.err;

    // A damaged file is reported by line, and the built-in texts stay.
    std::ofstream(dir_ / "data/lang/strings.tsv") << "key\tpl\ten\tsk\n"
                                                     "IDS_141\tPL\tEN\tSK\n"
                                                     "IDS_141\tPL\tEN\tSK\n";
    r = run(check, env);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("strings.tsv:3: duplicate key IDS_141"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Chyba čítania súboru!"), std::string::npos) << r.err;
}

TEST_F(CliTest, NewSavesAFactoryConfiguration)
{
    const std::string env = "env -u DRAVALON_DATA";
    auto make = [&](const std::string& lang, const char* name) {
        const test::CliRun r = run("new -o '" + p(name) + "' --lang " + lang, env);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_NE(r.out.find(p(name)), std::string::npos) << r.out;
        return r;
    };
    // The message gives the size of the file written.
    const test::CliRun first = make("en", "en1.rpn");
    // The message for a new file states its size, which must equal kRpnFileSize.
    EXPECT_NE(first.out.find(" size:" + std::to_string(kRpnFileSize) + " bytes"), std::string::npos) << first.out;
    make("en", "en2.rpn");
    make("pl", "pl.rpn");
    make("sk", "sk.rpn");

    EXPECT_EQ(run("check '" + p("en1.rpn") + "'").exit, 0);
    const test::CliRun dump = run("dump --json '" + p("en1.rpn") + "'");
    ASSERT_EQ(dump.exit, 0) << dump.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(dump.out)).object();
    EXPECT_TRUE(o["valid"].toBool());
    EXPECT_EQ(o["storedCrc"].toInt(), o["computedCrc"].toInt());

    auto load = [&](const char* name) {
        Configuration c;
        EXPECT_TRUE(loadConfigurationFile(c, p(name), FileCrypto::builtin()).ok()) << name;
        return c;
    };
    // The first 21 bytes of the INPUT record hold the first input's name. That name follows the
    // language the file was made in.
    auto inputName = [](const Configuration& c) { return std::string(fieldBytes(c.records()[Sec::INPUT].first(21))); };
    Configuration en1 = load("en1.rpn"), en2 = load("en2.rpn");
    EXPECT_EQ(inputName(en1), "Input 1");
    EXPECT_EQ(inputName(load("pl.rpn")), "Wejście 1");
    EXPECT_EQ(inputName(load("sk.rpn")), "Vstup 1");

    // Two runs differ in the TCP/IP key only.
    const auto key1 = en1.records()[Sec::COMM].subspan(13, 17);
    auto key2 = en2.records()[Sec::COMM].subspan(13, 17);
    EXPECT_FALSE(std::ranges::equal(key1, key2));
    // The copy writes through key2 into en2's records. With the keys made equal, the records of
    // the two runs must match byte for byte.
    std::ranges::copy(key1, key2.begin());
    EXPECT_TRUE(en1.records() == en2.records());
    EXPECT_EQ(en1.screenImage(), en2.screenImage());
}

TEST_F(CliTest, NewTakesSettingsAndFailsCleanly)
{
    // Settings under [Defaults] feed the new file. A CommPassword that is too long draws a warning
    // that names it, and the file is still made.
    std::ofstream(p("config.ini")) << "[Defaults]\nWpaKey=wifi-secret-9\nNtpHost=time.example.org\n"
                                      "CommPassword=far-too-long\n";
    test::CliRun r = run("new -o '" + p("a.rpn") + "'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("[Defaults] CommPassword"), std::string::npos) << r.err;
    Configuration c;
    ASSERT_TRUE(loadConfigurationFile(c, p("a.rpn"), FileCrypto::builtin()).ok());
    // The too-long password is not written: the field holds "640287", while the WPA key and the
    // NTP host take the configured values.
    EXPECT_EQ(std::string(fieldBytes(c.records()[Sec::COMM].subspan(1, 7))), "640287");
    EXPECT_EQ(std::string(fieldBytes(c.records()[Sec::WIFI].subspan(40, 64))), "wifi-secret-9");
    EXPECT_EQ(std::string(fieldBytes(c.records().ntpHost())), "time.example.org");

    // An existing file is replaced, as by resave.
    std::ofstream(p("old.rpn")) << "old";
    // An existing file is overwritten with a full-size configuration.
    EXPECT_EQ(run("new -o '" + p("old.rpn") + "'").exit, 0);
    EXPECT_EQ(fs::file_size(p("old.rpn")), kRpnFileSize);

    // A missing directory is a failure with exit 1 and a message, and the directory is not
    // created.
    r = run("new -o '" + p("no-such-dir/x.rpn") + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(p("no-such-dir")));
    // Without -o, and with the path given as a plain argument, the command is a usage error (exit
    // 2) and writes no file.
    EXPECT_EQ(run("new").exit, 2);
    EXPECT_EQ(run("new '" + p("b.rpn") + "'").exit, 2);
    EXPECT_FALSE(fs::exists(p("b.rpn")));
}
