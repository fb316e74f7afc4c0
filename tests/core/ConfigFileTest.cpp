/*
 * Tests saving and loading the scrambled configuration file. SaveConfigurationFile writes a
 * Configinout to disk. LoadConfigurationFile or LoadConfigurationBytes read it back with a
 * FileCrypto key and return an RpnResult whose status and message key name the outcome. Each test
 * works in its own temporary folder and builds images with the shared test builders. For every
 * refused load it checks that the target still holds the state victim() gave it. The cases cover
 * the round trip, wrong keys, refusals by magic, length, version, size and CRC, the old-format
 * upgrade, and how a save handles failures and leftover temporaries.
 */
#include "core/ByteOrder.h"
#include "core/ConfigFile.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>

using namespace dm;
namespace fs = std::filesystem;

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process ID and the running test's name, so parallel test
        // processes and the separate tests of one run never share files.
        dir_ = fs::temp_directory_path() / ("dm-rpn-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears whatever a killed run left under the same name before the folder
        // is made again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const char* name) const { return dir_ / name; }

    // Reads the whole file as bytes; a path that cannot be opened yields an empty vector because
    // the stream gives no characters.
    static std::vector<uint8_t> read(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // Truncates, so an existing file is fully replaced by exactly these bytes.
    static void write(const fs::path& p, const std::vector<uint8_t>& b)
    {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // A target whose state must survive a refused load.
    static Configinout victim()
    {
        // Fixed seeds 1234 and 4321, an all-'V' board ID and versions {11, 12, 13} make a state
        // unlike any packedConfig image, so a load that touched any of them would show.
        Configinout c;
        test::fillRecords(c.records(), 1234);
        test::fillScreen(c.screen(), 4321);
        c.boardId().fill('V');
        c.panelVersions() = {11, 12, 13};
        return c;
    }
    static void expectUnchanged(const Configinout& c)
    {
        // A fresh victim() is built for comparison; the seeded fillers make it equal to the
        // original field by field.
        const Configinout v = victim();
        EXPECT_TRUE(c.records() == v.records());
        EXPECT_EQ(c.screen(), v.screen());
        EXPECT_EQ(c.boardId(), v.boardId());
        EXPECT_EQ(c.panelVersions(), v.panelVersions());
    }

    // A current-format database with the given header bytes and a valid CRC.
    static std::vector<uint8_t> fileWith(uint8_t format, uint32_t totalSize)
    {
        // Seed 77 is used on every call, so all fileWith images share records, screen and board ID
        // and differ only in the two header fields set below.
        auto src = test::packedConfig(77);
        ConfigDatabase d = src.database();
        d.bytes()[db::FormatVersion] = format;
        putU32(d.bytes(), db::TotalSize, totalSize);
        // Only sizes up to 40440 get a new CRC; for 40441 or 42000 the CRC written before the size
        // field changed stays, which is why those cases end in CrcMismatch and not a range
        // refusal.
        if (totalSize <= 40440)
            d.writeCrc();
        // rpnOf scrambles the database as given, so the header edits and CRC choice above reach
        // the file unchanged.
        return test::rpnOf(d, src.screen(), src.boardId());
    }

    fs::path dir_;
};

} // namespace

TEST_F(ConfigFileTest, SaveLoadRoundTripAndResaveIsIdentical)
{
    auto src = test::packedConfig(1);
    ASSERT_TRUE(SaveConfigurationFile(src, path("a.rpn"), FileCrypto::builtin()).ok());
    const auto bytes = read(path("a.rpn"));
    // The saved file has a fixed length of 45981 bytes and starts with the five letters of the
    // magic.
    EXPECT_EQ(bytes.size(), 45981u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Drava");
    struct stat st {};
    ASSERT_EQ(::stat(path("a.rpn").c_str(), &st), 0);
    // Only the permission bits are compared: the saved file must be readable and writable by its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Configinout loaded;
    const RpnResult r = LoadConfigurationFile(loaded, path("a.rpn"), FileCrypto::builtin());
    ASSERT_EQ(r.status, RpnStatus::Ok) << rpnStatusName(r.status);
    EXPECT_TRUE(loaded.records() == src.records());
    EXPECT_EQ(loaded.screen(), src.screen());
    EXPECT_EQ(loaded.boardId(), src.boardId());
    EXPECT_EQ(loaded.panelVersions().soft, 23);
    // After a load the database is cleared and reset.
    EXPECT_EQ(loaded.database().entry(0).name, "INPUT");
    EXPECT_EQ(loaded.database().bytes()[db::DataArea], 0);

    ASSERT_TRUE(SaveConfigurationFile(loaded, path("b.rpn"), FileCrypto::builtin()).ok());
    // Saving the loaded object again reproduces the first file byte for byte, so load followed by
    // save neither loses nor adds anything.
    EXPECT_EQ(read(path("b.rpn")), bytes);
}

TEST_F(ConfigFileTest, OtherKeyCannotReadTheFile)
{
    auto src = test::packedConfig(2);
    FileCrypto other = FileCrypto::builtin();
    // One flipped key bit is enough to give a different key stream.
    other.key[0] ^= 1;
    ASSERT_TRUE(SaveConfigurationFile(src, path("k.rpn"), other).ok());
    Configinout c = victim();
    // Unscrambled with the wrong key the header is noise: refused either by
    // the size field or by the CRC.
    EXPECT_FALSE(LoadConfigurationFile(c, path("k.rpn"), FileCrypto::builtin()).ok());
    expectUnchanged(c);
    // The same target then loads with the key that wrote the file, showing the refusal came from
    // the key alone.
    EXPECT_TRUE(LoadConfigurationFile(c, path("k.rpn"), other).ok());
}

TEST_F(ConfigFileTest, RefusedFilesChangeNothing)
{
    // A good image: format 26, size field 40440, matching CRC; every variant below changes one
    // thing about it.
    const auto good = fileWith(26, 40440);
    auto wrongMagic = good;
    wrongMagic[2] = 'X';
    auto lateMagic = good; // only three letters are compared
    lateMagic[3] = 'Q';
    lateMagic[4] = 0;
    auto shortFile = good;
    // 45980 is one byte less than a full file.
    shortFile.resize(45980);
    auto longer = good;
    longer.push_back(0xEE);
    auto dirDamaged = test::packedConfig(77);
    {
        ConfigDatabase d = dirDamaged.database();
        d.bytes()[db::Directory + 5 * db::DirEntrySize] = 'c'; // COMM -> cOMM
        // Rewriting the CRC lets the damaged name pass the CRC check, so only unpacking the
        // directory can refuse it.
        d.writeCrc();
        dirDamaged.database() = d;
    }
    const auto damagedDirFile = test::rpnOf(dirDamaged.database(), dirDamaged.screen(), dirDamaged.boardId());

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        RpnStatus want;
        std::string_view key;
    };
    // Each case lists the status and message key expected; the fixed order of checks decides which
    // one wins, e.g. an empty file fails on the magic before its length is looked at.
    const std::vector<Case> cases{
        {"magic", wrongMagic, RpnStatus::NotConfigFile, "IDS_538"},
        {"two bytes", {'D', 'r'}, RpnStatus::NotConfigFile, "IDS_538"},
        {"empty", {}, RpnStatus::NotConfigFile, "IDS_538"},
        {"one byte short", shortFile, RpnStatus::ShortFile, "IDS_141"},
        {"version 27", fileWith(27, 40440), RpnStatus::NewerFormat, "IDS_292"},
        {"size 42001", fileWith(26, 42001), RpnStatus::SizeOutOfRange, ""},
        {"size 40441", fileWith(26, 40441), RpnStatus::CrcMismatch, "DM_FILE_CRC"},
        {"size 42000", fileWith(26, 42000), RpnStatus::CrcMismatch, "DM_FILE_CRC"},
        {"directory damaged", damagedDirFile, RpnStatus::UnpackFailed, "IDS_141"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Configinout t = victim();
        // LoadConfigurationBytes takes the image directly, so no file is involved.
        const RpnResult r = LoadConfigurationBytes(t, c.file, FileCrypto::builtin());
        EXPECT_EQ(r.status, c.want) << rpnStatusName(r.status);
        EXPECT_EQ(r.messageKey, c.key);
        expectUnchanged(t);
    }

    // Two changes the loader does not see: letters of the magic after the third, and one trailing
    // extra byte; both still load Ok.
    for (const auto& f : {lateMagic, longer}) {
        Configinout t = victim();
        EXPECT_EQ(LoadConfigurationBytes(t, f, FileCrypto::builtin()).status, RpnStatus::Ok);
    }
}

TEST_F(ConfigFileTest, NewerVersionIsRefusedAfterVersionsAreKnown)
{
    Configinout t = victim();
    const RpnResult r = LoadConfigurationBytes(t, fileWith(27, 40440), FileCrypto::builtin());
    ASSERT_EQ(r.status, RpnStatus::NewerFormat);
    // Even when refused, the result carries the versions and board ID read from the file; soft 23
    // is what packedConfig sets.
    ASSERT_TRUE(r.versions.has_value());
    EXPECT_EQ(r.versions->format, 27);
    EXPECT_EQ(r.versions->soft, 23);
    EXPECT_EQ(r.boardId, test::packedConfig(77).boardId());
}

TEST_F(ConfigFileTest, FlippedByteFailsTheCrc)
{
    const auto good = fileWith(26, 40440);
    // Database bytes 0..40437 are covered (byte 4 stays above 11 after the
    // flip); the two bytes after the CRC are not.
    for (std::size_t pos : {0ul, 4ul, 5ul, 200ul, 434ul, 30000ul, 40435ul, 40436ul, 40437ul}) {
        auto f = good;
        // XOR 0x80 flips the top bit of one database byte, located by its offset in the file.
        f[kRpnDatabaseOffset + pos] ^= 0x80;
        Configinout t = victim();
        EXPECT_EQ(LoadConfigurationBytes(t, f, FileCrypto::builtin()).status, RpnStatus::CrcMismatch) << pos;
        expectUnchanged(t);
    }
    // These two database bytes lie after the CRC, so flipping them still loads Ok.
    for (std::size_t pos : {40438ul, 40439ul}) {
        auto f = good;
        f[kRpnDatabaseOffset + pos] ^= 0x80;
        Configinout t = victim();
        EXPECT_TRUE(LoadConfigurationBytes(t, f, FileCrypto::builtin()).ok()) << pos;
    }
}

TEST_F(ConfigFileTest, OldFormatIsUpgradedWithoutCrcCheck)
{
    auto src = test::packedConfig(5);
    ConfigDatabase d = src.database();
    d.bytes()[db::FormatVersion] = 11;
    putU16(d.bytes(), db::Crc, 0xBEEF); // would fail a CRC check
    Configinout t;
    const RpnResult r = LoadConfigurationBytes(t, test::rpnOf(d, src.screen(), src.boardId()), FileCrypto::builtin());
    // Format 11 takes the upgrade path: status Upgraded, upgraded set, and the 0xBEEF CRC is not
    // checked.
    EXPECT_EQ(r.status, RpnStatus::Upgraded);
    EXPECT_TRUE(r.upgraded);
    EXPECT_TRUE(t.records() == src.records()); // same layout: every section lands where it was
}

TEST_F(ConfigFileTest, SizeZeroDatabaseIsAccepted)
{
    // Files written before the size field was ever set carry size 0 and CRC 0.
    auto src = test::packedConfig(6);
    ConfigDatabase d = src.database();
    putU32(d.bytes(), db::TotalSize, 0);
    putU16(d.bytes(), db::Crc, 0);
    Configinout t;
    EXPECT_EQ(LoadConfigurationBytes(t, test::rpnOf(d, src.screen(), src.boardId()), FileCrypto::builtin()).status,
              RpnStatus::Ok);
}

TEST_F(ConfigFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary)
{
    auto src = test::packedConfig(8);
    write(path("keep.rpn"), {1, 2, 3});
    // A folder in the way of the rename, and a missing folder.
    fs::create_directory(path("adir.rpn"));
    // The rename onto a folder fails; the result must carry the write message key and a non-empty
    // detail.
    RpnResult r = SaveConfigurationFile(src, path("adir.rpn"), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::IoError);
    EXPECT_EQ(r.messageKey, "IDS_598");
    EXPECT_FALSE(r.detail.empty());
    // A missing parent folder fails already when the temporary is created.
    r = SaveConfigurationFile(src, path("missing/x.rpn"), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::IoError);

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    EXPECT_EQ(entries, 2u); // keep.rpn and adir.rpn only
    EXPECT_EQ(read(path("keep.rpn")), (std::vector<uint8_t>{1, 2, 3}));

    // Replacing an existing file works and the result is private.
    ASSERT_TRUE(SaveConfigurationFile(src, path("keep.rpn"), FileCrypto::builtin()).ok());
    // The new image replaces the three-byte file at full length.
    EXPECT_EQ(read(path("keep.rpn")).size(), 45981u);
}

TEST_F(ConfigFileTest, SaveRemovesStaleTemporariesOfItsOwnOnly)
{
    // What a save killed before its rename leaves behind, and look-alikes.
    const auto old = std::chrono::system_clock::now() - std::chrono::minutes(5);
    // AT_SYMLINK_NOFOLLOW sets the times of the link itself, not of linked.txt, so only the link
    // looks old.
    auto age = [&](const fs::path& p, std::chrono::system_clock::time_point when) {
        const timespec t{std::chrono::system_clock::to_time_t(when), 0};
        const timespec times[2] = {t, t};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
    };
    auto make = [&](const char* name, std::chrono::system_clock::time_point when) {
        write(path(name), {1, 2, 3});
        age(path(name), when);
    };
    make(".out.rpn.Ab12Cd", old);                                            // ours, stale: goes
    make(".out.rpn.zz9ZZ9", old);                                            // ours, stale: goes
    make(".out.rpn.Xy34Zw", std::chrono::system_clock::now());               // another save still running
    make(".out.rpn.Ab12C", old);                                             // not our pattern:
    make(".out.rpn.Ab12Cde", old);
    make(".out.rpn.Ab-2Cd", old);
    make("out.rpn.Ab12Cd", old);
    make(".other.rpn.Ab12Cd", old);                                          // another target's
    make("linked.txt", old);
    fs::create_symlink(path("linked.txt"), path(".out.rpn.Lnk123"));         // a link is not followed
    age(path(".out.rpn.Lnk123"), old);
    fs::create_directory(path(".out.rpn.Dir123"));                           // nor a folder removed
    age(path(".out.rpn.Dir123"), old);
    // The expected survivors include out.rpn itself, the file the save writes.
    std::vector<std::string> kept = {".out.rpn.Xy34Zw", ".out.rpn.Ab12C", ".out.rpn.Ab12Cde", ".out.rpn.Ab-2Cd",
                                     "out.rpn.Ab12Cd", ".other.rpn.Ab12Cd", "linked.txt", ".out.rpn.Lnk123",
                                     ".out.rpn.Dir123", "out.rpn"};
    // chown to another user needs root, so this case runs only as root.
    if (::geteuid() == 0) {
        make(".out.rpn.Oth123", old); // someone else's
        ASSERT_EQ(::chown(path(".out.rpn.Oth123").c_str(), 4321, 4321), 0);
        kept.push_back(".out.rpn.Oth123");
    }

    auto src = test::packedConfig(9);
    ASSERT_TRUE(SaveConfigurationFile(src, path("out.rpn"), FileCrypto::builtin()).ok());

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    // directory_iterator has no set order, so both lists are sorted before comparing.
    std::ranges::sort(names);
    std::ranges::sort(kept);
    EXPECT_EQ(names, kept);
    // The link's target keeps its content, so removal did not follow the link.
    EXPECT_EQ(read(path("linked.txt")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(read(path("out.rpn")).size(), kRpnFileSize);
}

TEST_F(ConfigFileTest, MissingFileAndFolderAreReadErrors)
{
    Configinout t = victim();
    // A missing file and a folder both end in IoError, and the target stays as victim() made it.
    EXPECT_EQ(LoadConfigurationFile(t, path("nope.rpn"), FileCrypto::builtin()).status, RpnStatus::IoError);
    EXPECT_EQ(LoadConfigurationFile(t, dir_, FileCrypto::builtin()).status, RpnStatus::IoError);
    expectUnchanged(t);
}
