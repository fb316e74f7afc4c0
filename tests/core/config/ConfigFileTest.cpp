/*
 * Tests saving and loading the configuration file image and how the loader decides what to refuse.
 * A Configuration is saved to a scrambled file of fixed length, then read back with
 * loadConfigurationFile or loadConfigurationBytes. These return an RpnResult with a status, a
 * message key and details such as file size, versions and CRC coverage, which describeRpnResult
 * and rpnNotes turn into text. Every refusal is checked to leave the target exactly as victim()
 * built it. The cases cover the magic, exact length, format version, size field, CRC, old-format
 * directory checks, non-regular files, temporaries left by a save, and a sweep of mutations over
 * every checked region.
 */
#include "core/base/ByteOrder.h"
#include "core/config/ConfigFile.h"
#include "../Fixtures.h"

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
        // The folder name joins the process ID and the running test's name, so parallel processes
        // and separate tests never share files.
        dir_ = fs::temp_directory_path() / ("dm-rpn-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears whatever a killed run left under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const char* name) const { return dir_ / name; }

    // Reads the whole file; a path that cannot be opened gives an empty vector.
    static std::vector<uint8_t> read(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    static void write(const fs::path& p, const std::vector<uint8_t>& b)
    {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // A target whose state must survive a refused load.
    static Configuration victim()
    {
        // Fixed seeds 1234 and 4321, an all-'V' board ID and versions {11, 12, 13} make a state
        // unlike any packedConfig image, so any change made by a refused load shows.
        Configuration c;
        test::fillRecords(c.records(), 1234);
        test::fillScreen(c.screen(), 4321);
        c.boardId().fill('V');
        c.panelVersions() = {11, 12, 13};
        return c;
    }
    static void expectUnchanged(const Configuration& c)
    {
        // The seeded fillers make a fresh victim() equal to the original, so it serves as the
        // expected state.
        const Configuration v = victim();
        EXPECT_TRUE(c.records() == v.records());
        EXPECT_EQ(c.screenImage(), v.screenImage());
        EXPECT_EQ(c.boardId(), v.boardId());
        EXPECT_EQ(c.panelVersions(), v.panelVersions());
    }

    // A current-format database with the given header bytes and a valid CRC.
    static std::vector<uint8_t> fileWith(uint8_t format, uint32_t totalSize)
    {
        // Seed 77 on every call: all fileWith images share records, screen and board ID and differ
        // only in the header fields set here.
        auto src = test::packedConfig(77);
        ConfigDatabase d = src.database();
        d.bytes()[db::FormatVersion] = format;
        putU32(d.bytes(), db::TotalSize, totalSize);
        // Sizes above 40440 keep the CRC computed before the size field changed, so sizes 40441 to
        // 42000 fail the CRC and larger ones the range check.
        if (totalSize <= 40440)
            d.writeCrc();
        return test::rpnOf(d, src.screen(), src.boardId());
    }

    fs::path dir_;
};

} // namespace

TEST_F(ConfigFileTest, SaveLoadRoundTripAndResaveIsIdentical)
{
    auto src = test::packedConfig(1);
    ASSERT_TRUE(saveConfigurationFile(src, path("a.rpn"), FileCrypto::builtin()).ok());
    const auto bytes = read(path("a.rpn"));
    EXPECT_EQ(bytes.size(), 45981u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Drava");
    struct stat st {};
    ASSERT_EQ(::stat(path("a.rpn").c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Configuration loaded;
    const RpnResult r = loadConfigurationFile(loaded, path("a.rpn"), FileCrypto::builtin());
    ASSERT_EQ(r.status, RpnStatus::Ok) << rpnStatusName(r.status);
    EXPECT_TRUE(loaded.records() == src.records());
    EXPECT_EQ(loaded.screenImage(), src.screenImage());
    EXPECT_EQ(loaded.boardId(), src.boardId());
    EXPECT_EQ(loaded.panelVersions().soft, 23);
    // After a load the database is cleared and reset.
    EXPECT_EQ(loaded.database().entry(0).name, "INPUT");
    EXPECT_EQ(loaded.database().bytes()[db::DataArea], 0);

    ASSERT_TRUE(saveConfigurationFile(loaded, path("b.rpn"), FileCrypto::builtin()).ok());
    // The loaded object saves to the same bytes as the first file.
    EXPECT_EQ(read(path("b.rpn")), bytes);
}

TEST_F(ConfigFileTest, OtherKeyCannotReadTheFile)
{
    auto src = test::packedConfig(2);
    FileCrypto other = FileCrypto::builtin();
    // One flipped key bit is enough to make the image unreadable.
    other.key[0] ^= 1;
    ASSERT_TRUE(saveConfigurationFile(src, path("k.rpn"), other).ok());
    Configuration c = victim();
    // Unscrambled with the wrong key the header is noise: refused either by
    // the size field or by the CRC.
    EXPECT_FALSE(loadConfigurationFile(c, path("k.rpn"), FileCrypto::builtin()).ok());
    expectUnchanged(c);
    // The same target then loads with the writing key, so the refusal came from the key alone.
    EXPECT_TRUE(loadConfigurationFile(c, path("k.rpn"), other).ok());
}

TEST_F(ConfigFileTest, RefusedFilesChangeNothing)
{
    const auto good = fileWith(26, 40440);
    auto wrongMagic = good;
    wrongMagic[2] = 'X';
    // The fifth letter is changed to lower case, so a check of only the first letters would pass
    // it.
    auto lateMagic = good; // all five letters count
    lateMagic[4] = 'q';
    auto shortFile = good;
    shortFile.resize(45980);
    auto longer = good;
    longer.push_back(0xEE);
    auto twoFiles = good;
    // Two good images back to back are twice the expected length and must be refused on length.
    twoFiles.insert(twoFiles.end(), good.begin(), good.end());
    auto dirDamaged = test::packedConfig(77);
    {
        ConfigDatabase d = dirDamaged.database();
        d.bytes()[db::Directory + 5 * db::DirEntrySize] = 'c'; // COMM -> cOMM
        // Rewriting the CRC lets the damaged name through the CRC check, so only unpacking the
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
    // The fixed order of checks decides each status, e.g. the empty and two-byte files fail on the
    // magic before their length is weighed.
    const std::vector<Case> cases{
        {"magic", wrongMagic, RpnStatus::NotConfigFile, "IDS_538"},
        {"fifth letter of the magic", lateMagic, RpnStatus::NotConfigFile, "IDS_538"},
        {"two bytes", {'D', 'r'}, RpnStatus::NotConfigFile, "IDS_538"},
        {"empty", {}, RpnStatus::NotConfigFile, "IDS_538"},
        {"one byte short", shortFile, RpnStatus::ShortFile, "IDS_141"},
        {"one byte more", longer, RpnStatus::LongFile, "IDS_141"},
        {"two files", twoFiles, RpnStatus::LongFile, "IDS_141"},
        {"version 27", fileWith(27, 40440), RpnStatus::NewerFormat, "IDS_292"},
        {"size 42001", fileWith(26, 42001), RpnStatus::SizeOutOfRange, "IDS_141"},
        {"size 40441", fileWith(26, 40441), RpnStatus::CrcMismatch, "DM_FILE_CRC"},
        {"size 42000", fileWith(26, 42000), RpnStatus::CrcMismatch, "DM_FILE_CRC"},
        {"directory damaged", damagedDirFile, RpnStatus::UnpackFailed, "IDS_141"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads into a new victim(), so one case's result cannot hide another's.
        Configuration t = victim();
        const RpnResult r = loadConfigurationBytes(t, c.file, FileCrypto::builtin());
        EXPECT_EQ(r.status, c.want) << rpnStatusName(r.status);
        EXPECT_EQ(r.messageKey, c.key);
        expectUnchanged(t);
    }
}

TEST_F(ConfigFileTest, RefusalsNameTheirReason)
{
    auto good = fileWith(26, 40440);
    auto shortFile = good;
    // 48 bytes keep the magic but fall far short of the full file.
    shortFile.resize(48);
    Configuration t;
    const RpnResult shortResult = loadConfigurationBytes(t, shortFile, FileCrypto::builtin());
    EXPECT_EQ(shortResult.fileSize, 48u);
    // 7 bytes added: 45981 + 7 = 45988, the length named in the message.
    good.resize(good.size() + 7);
    const RpnResult longResult = loadConfigurationBytes(t, good, FileCrypto::builtin());
    const RpnResult sizeField = loadConfigurationBytes(t, fileWith(26, 0xFFFFFFFF), FileCrypto::builtin());

    // The message is the text for the key with the measured and expected lengths added in
    // brackets, in each language.
    EXPECT_EQ(describeRpnResult(shortResult, Lang::English), "File read error! (48 bytes, expected 45981)");
    EXPECT_EQ(describeRpnResult(shortResult, Lang::Polish), "Błąd odczytu pliku ! (48 bajtów, oczekiwano 45981)");
    EXPECT_EQ(describeRpnResult(longResult, Lang::English), "File read error! (45988 bytes, expected 45981)");
    // 0xFFFFFFFF is printed as 4294967295 next to the 42000 limit.
    EXPECT_EQ(describeRpnResult(sizeField, Lang::English),
              "File read error! (database size field 4294967295, at most 42000 allowed)");
    RpnResult io;
    io.status = RpnStatus::IoError;
    io.messageKey = "IDS_598";
    io.detail = "cannot write: No space left on device";
    // For I/O errors the detail string is added in brackets after the message.
    EXPECT_EQ(describeRpnResult(io, Lang::English), "Error writing configuration to file. (cannot write: No space left on device)");
}

TEST_F(ConfigFileTest, NewerVersionIsRefusedAfterVersionsAreKnown)
{
    Configuration t = victim();
    const RpnResult r = loadConfigurationBytes(t, fileWith(27, 40440), FileCrypto::builtin());
    ASSERT_EQ(r.status, RpnStatus::NewerFormat);
    // Even for a refused newer file, the versions and board ID read from it are returned; soft 23
    // comes from packedConfig.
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
        Configuration t = victim();
        EXPECT_EQ(loadConfigurationBytes(t, f, FileCrypto::builtin()).status, RpnStatus::CrcMismatch) << pos;
        expectUnchanged(t);
    }
    // These two database bytes lie after the CRC, so flipping them still loads.
    for (std::size_t pos : {40438ul, 40439ul}) {
        auto f = good;
        f[kRpnDatabaseOffset + pos] ^= 0x80;
        Configuration t = victim();
        EXPECT_TRUE(loadConfigurationBytes(t, f, FileCrypto::builtin()).ok()) << pos;
    }
}

TEST_F(ConfigFileTest, OldFormatIsCheckedAsFarAsItCanBe)
{
    const Configuration src = test::packedConfig(5);
    // Builds an image from src with the given format and size field; change edits the raw
    // database, then the CRC is either computed or set to 0xBEEF, which does not match.
    auto fileOf = [&](uint8_t format, uint32_t size, bool signCrc, auto&& change) {
        ConfigDatabase d = src.database();
        d.bytes()[db::FormatVersion] = format;
        putU32(d.bytes(), db::TotalSize, size);
        change(d.bytes());
        if (signCrc)
            d.writeCrc();
        else
            putU16(d.bytes(), db::Crc, 0xBEEF);
        return test::rpnOf(d, src.screen(), src.boardId());
    };
    auto same = [](auto&) {};

    // With its size field set an old database carries a CRC, and it is checked.
    Configuration t;
    RpnResult r = loadConfigurationBytes(t, fileOf(11, 40440, true, same), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::Upgraded);
    // With size field 40440 the CRC covers 40436 bytes, four fewer than the size field names.
    EXPECT_EQ(r.crcCovered, 40436u);
    EXPECT_TRUE(rpnNotes(r, Lang::English).empty());
    EXPECT_TRUE(t.records() == src.records()); // same layout: every section lands where it was

    // Size 0: nothing to verify; loaded, and said so.
    t = Configuration();
    r = loadConfigurationBytes(t, fileOf(11, 0, false, same), FileCrypto::builtin());
    // An old file with size 0 is still upgraded, but crcCovered is 0 and rpnNotes reports that
    // nothing could be verified.
    EXPECT_EQ(r.status, RpnStatus::Upgraded);
    EXPECT_EQ(r.crcCovered, 0u);
    EXPECT_EQ(rpnNotes(r, Lang::English), std::vector<std::string>{"The file carries no checksum that could be verified."});
    EXPECT_TRUE(t.records() == src.records());

    // A current file whose version byte lost bit 4 (26 -> 10) claims the old
    // format: its CRC no longer matches.
    auto flipped = fileWith(26, 40440);
    // 26 XOR 0x10 = 10, an old format number; the version byte is covered by the CRC, so the
    // change is caught.
    flipped[kRpnDatabaseOffset + db::FormatVersion] ^= 0x10;
    // Old databases whose directory cannot be one an old program wrote.
    auto entry = [](std::size_t k) { return db::Directory + k * db::DirEntrySize; };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        RpnStatus want;
    };
    // Each old-format case breaks one rule of an old directory: no entries, a section beyond the
    // data area, two sections overlapping, a named section of size 0, or a name with a control
    // character or no terminating NUL.
    const std::vector<Case> cases{
        {"26 -> 10", flipped, RpnStatus::CrcMismatch},
        {"old, CRC wrong", fileOf(11, 40440, false, same), RpnStatus::CrcMismatch},
        {"old, size past the database", fileOf(11, 40441, true, same), RpnStatus::CrcMismatch},
        {"old, size above 42000", fileOf(11, 50000, true, same), RpnStatus::SizeOutOfRange},
        {"old, empty directory",
         fileOf(0, 0, false, [&](auto& b) { std::fill_n(b.begin() + db::Directory, 30 * db::DirEntrySize, 0); }),
         RpnStatus::OldFormatDamaged},
        {"old, section past the data area", fileOf(11, 0, false, [&](auto& b) { putU16(b, entry(29) + 8, 39990); }),
         RpnStatus::OldFormatDamaged},
        {"old, sections overlap", fileOf(11, 0, false, [&](auto& b) { putU16(b, entry(3) + 8, 8700); }),
         RpnStatus::OldFormatDamaged},
        {"old, size 0 with a name", fileOf(11, 0, false, [&](auto& b) { putU16(b, entry(7) + 10, 0); }),
         RpnStatus::OldFormatDamaged},
        {"old, control character in a name", fileOf(11, 0, false, [&](auto& b) { b[entry(4) + 1] = 0x07; }),
         RpnStatus::OldFormatDamaged},
        {"old, name without its NUL", fileOf(11, 0, false, [&](auto& b) { std::fill_n(b.begin() + entry(4), 8, 'A'); }),
         RpnStatus::OldFormatDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Configuration v = victim();
        r = loadConfigurationBytes(v, c.file, FileCrypto::builtin());
        EXPECT_EQ(r.status, c.want) << rpnStatusName(r.status);
        // A refusal never reports an upgrade, and the target stays as victim() made it.
        EXPECT_FALSE(r.upgraded);
        expectUnchanged(v);
    }
}

TEST_F(ConfigFileTest, RandomFilesWithTheMagicAreRefused)
{
    // Whole random files, and random databases that claim the old format,
    // with and without a size field.
    const auto crypto = FileCrypto::builtin();
    Configuration t = victim();
    // 90 seeds: seed % 3 == 0 is a whole random file with only the magic set; the others are
    // random databases scrambled properly, with format seed % 12 and, for seed % 3 == 2, a size
    // field of 0. E.g. seed 5 gives format 5 with size 0, seed 4 format 4 with a random size
    // field.
    for (unsigned seed = 0; seed < 90; ++seed) {
        auto file = test::randomBytes(kRpnFileSize, seed);
        std::copy_n("Drava", 5, file.begin());
        if (seed % 3 != 0) {
            ConfigDatabase d;
            const auto plain = test::randomBytes(kConfigDatabaseSize, seed + 1000);
            std::copy(plain.begin(), plain.end(), d.bytes().begin());
            d.bytes()[db::FormatVersion] = static_cast<uint8_t>(seed % 12);
            if (seed % 3 == 2)
                putU32(d.bytes(), db::TotalSize, 0);
            file = test::rpnOf(d, ScreenImage{}, BoardId{});
        }
        // One target is used for all seeds and checked once at the end, so any single accepted
        // image would show.
        const RpnResult r = loadConfigurationBytes(t, file, crypto);
        EXPECT_FALSE(r.ok()) << seed << " " << rpnStatusName(r.status);
    }
    expectUnchanged(t);
}

TEST_F(ConfigFileTest, SizeZeroDatabaseIsAccepted)
{
    // Files written before the size field was ever set carry size 0 and CRC 0.
    auto src = test::packedConfig(6);
    ConfigDatabase d = src.database();
    putU32(d.bytes(), db::TotalSize, 0);
    putU16(d.bytes(), db::Crc, 0);
    Configuration t;
    // Size 0 with CRC 0 loads Ok, without a CRC check.
    RpnResult r = loadConfigurationBytes(t, test::rpnOf(d, src.screen(), src.boardId()), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::Ok);
    // Loaded, but nothing was verified, and a check says so.
    EXPECT_EQ(rpnNotes(r, Lang::English), std::vector<std::string>{"The file carries no checksum that could be verified."});

    // A smaller size field: the CRC covers only the bytes it names.
    putU32(d.bytes(), db::TotalSize, 100);
    d.writeCrc();
    r = loadConfigurationBytes(t, test::rpnOf(d, src.screen(), src.boardId()), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::Ok);
    EXPECT_EQ(rpnNotes(r, Lang::English),
              std::vector<std::string>{"The checksum covers only 96 of 40436 bytes of the database."});
}

TEST_F(ConfigFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary)
{
    auto src = test::packedConfig(8);
    write(path("keep.rpn"), {1, 2, 3});
    // A folder in the way of the rename, and a missing folder.
    fs::create_directory(path("adir.rpn"));
    // The rename onto a folder fails; the result carries the write message key and a non-empty
    // detail.
    RpnResult r = saveConfigurationFile(src, path("adir.rpn"), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::IoError);
    EXPECT_EQ(r.messageKey, "IDS_598");
    EXPECT_FALSE(r.detail.empty());
    // A missing parent folder fails when the temporary is created.
    r = saveConfigurationFile(src, path("missing/x.rpn"), FileCrypto::builtin());
    EXPECT_EQ(r.status, RpnStatus::IoError);

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    // Two entries means no temporary survived either failure.
    EXPECT_EQ(entries, 2u); // keep.rpn and adir.rpn only
    EXPECT_EQ(read(path("keep.rpn")), (std::vector<uint8_t>{1, 2, 3}));

    // Replacing an existing file works and the result is private.
    ASSERT_TRUE(saveConfigurationFile(src, path("keep.rpn"), FileCrypto::builtin()).ok());
    EXPECT_EQ(read(path("keep.rpn")).size(), 45981u);
}

TEST_F(ConfigFileTest, SaveRemovesStaleTemporariesOfItsOwnOnly)
{
    // What a save killed before its rename leaves behind, and look-alikes.
    const auto old = std::chrono::system_clock::now() - std::chrono::minutes(5);
    // AT_SYMLINK_NOFOLLOW sets the times of the link itself, not of linked.txt.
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
    // The survivors include out.rpn, the file the save writes.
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
    ASSERT_TRUE(saveConfigurationFile(src, path("out.rpn"), FileCrypto::builtin()).ok());

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    // directory_iterator has no set order, so both lists are sorted.
    std::ranges::sort(names);
    std::ranges::sort(kept);
    EXPECT_EQ(names, kept);
    EXPECT_EQ(read(path("linked.txt")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(read(path("out.rpn")).size(), kRpnFileSize);
}

TEST_F(ConfigFileTest, OnlyRegularFilesOfTheRightLengthAreRead)
{
    Configuration t = victim();
    // A missing file is an I/O error, not a refusal of its content.
    EXPECT_EQ(loadConfigurationFile(t, path("nope.rpn"), FileCrypto::builtin()).status, RpnStatus::IoError);
    // Refused at once: a FIFO with no writer would block a plain open forever.
    ASSERT_EQ(::mkfifo(path("fifo.rpn").c_str(), 0600), 0);
    // A folder, a FIFO and a device each give NotRegularFile with the read-error key.
    for (const fs::path& p : {dir_, path("fifo.rpn"), fs::path("/dev/null")}) {
        const RpnResult r = loadConfigurationFile(t, p, FileCrypto::builtin());
        EXPECT_EQ(r.status, RpnStatus::NotRegularFile) << p;
        EXPECT_EQ(r.messageKey, "IDS_141");
    }
    EXPECT_EQ(describeRpnResult(loadConfigurationFile(t, path("fifo.rpn"), FileCrypto::builtin()), Lang::English),
              "File read error! (not a regular file)");

    // Longer files are measured, not read: a good file padded to 50 MB and a
    // sparse 4 GB one come back at once with their length.
    write(path("padded.rpn"), fileWith(26, 40440));
    // 50u << 20 is 52428800 bytes; 4ull << 30 is 4294967296 and stays sparse, so the test costs no
    // disk space.
    fs::resize_file(path("padded.rpn"), 50u << 20);
    write(path("huge.rpn"), fileWith(26, 40440));
    fs::resize_file(path("huge.rpn"), 4ull << 30);
    for (const auto& [name, size] : {std::pair{"padded.rpn", 50ull << 20}, std::pair{"huge.rpn", 4ull << 30}}) {
        const RpnResult r = loadConfigurationFile(t, path(name), FileCrypto::builtin());
        // Both are refused as LongFile and report the length found.
        EXPECT_EQ(r.status, RpnStatus::LongFile) << name;
        EXPECT_EQ(r.fileSize, size) << name;
    }
    // Checked before exact.rpn, whose successful load does change the target.
    expectUnchanged(t);
    write(path("exact.rpn"), fileWith(26, 40440));
    EXPECT_EQ(loadConfigurationFile(t, path("exact.rpn"), FileCrypto::builtin()).status, RpnStatus::Ok);
}

TEST_F(ConfigFileTest, EveryMutationOfACheckedByteIsRefused)
{
    const auto crypto = FileCrypto::builtin();
    // The sweep starts from a known-good image, first confirmed to load Ok.
    const auto good = fileWith(26, 40440);
    const Configuration before = victim();
    {
        Configuration t;
        ASSERT_EQ(loadConfigurationBytes(t, good, crypto).status, RpnStatus::Ok);
    }

    // What no check can see. Everything else is covered by the magic, the
    // length or the database's CRC (CRC-16 finds every change within 16
    // consecutive bits, so any single-byte change).
    struct Blind {
        std::size_t from, to;
        const char* why;
    };
    // Byte ranges no check covers; mutations there must load Ok, anywhere else they must be
    // refused.
    const Blind blind[] = {
        {kRpnBoardIdOffset, kRpnBoardIdOffset + kBoardIdSize, "board ID: any 16 bytes are some panel's ID"},
        {kRpnDatabaseOffset + db::Crc + 2, kRpnScreenOffset, "the two database bytes after the CRC lie outside its range"},
        {kRpnScreenOffset, kRpnFileSize, "screen image: the format has no check over it"},
    };
    auto isBlind = [&](std::size_t pos) {
        return std::any_of(std::begin(blind), std::end(blind), [&](const Blind& b) { return pos >= b.from && pos < b.to; });
    };

    // Each mutation is loaded as it is made. Every refusal goes to the same
    // target, which must come out unchanged; what loads goes elsewhere.
    Configuration target = before;
    std::size_t count = 0;
    std::vector<std::string> wrong;
    // A mutation that should be refused loads into the shared target; one that should load goes
    // into a fresh object, leaving target untouched. A result whose ok() equals detectable is
    // recorded as wrong.
    auto probe = [&](const std::string& what, std::span<const uint8_t> file, bool detectable) {
        ++count;
        Configuration loaded;
        const RpnResult r = loadConfigurationBytes(detectable ? target : loaded, file, crypto);
        if (r.ok() == detectable)
            wrong.push_back(what + (detectable ? ": " : " (listed as undetectable): ") + rpnStatusName(r.status));
    };

    // Truncations: every length of the first few bytes, then across the file.
    for (std::size_t n = 0; n < kRpnFileSize; n += n < 64 ? 1 : 331)
        probe("cut to " + std::to_string(n), std::span(good).first(n), true);
    // The stride can miss the length one short of full, so that cut is probed separately.
    probe("last byte cut", std::span(good).first(kRpnFileSize - 1), true);
    // Appends.
    for (const std::size_t extra : {1ul, 2ul, 512ul}) {
        auto f = good;
        f.resize(f.size() + extra, 0);
        probe(std::to_string(extra) + " zero bytes appended", f, true);
    }
    {
        auto f = good;
        // Two images back to back, twice the file length.
        f.insert(f.end(), good.begin(), good.end());
        probe("two files in one", f, true);
    }
    // Each bit, and one other value, of sample bytes in every region.
    struct Region {
        const char* name;
        std::size_t from, to;
    };
    const std::size_t dbo = kRpnDatabaseOffset;
    // Each region lies between two known offsets, so every region in the file is sampled.
    const Region regions[] = {
        {"magic", 0, kRpnMagicSize},
        {"board ID", kRpnBoardIdOffset, kRpnDatabaseOffset},
        {"header", dbo, dbo + db::Directory},
        {"directory", dbo + db::Directory, dbo + db::DataArea},
        {"data area", dbo + db::DataArea, dbo + db::EntryCount},
        {"entry count", dbo + db::EntryCount, dbo + db::Crc},
        {"CRC", dbo + db::Crc, dbo + db::Crc + 2},
        {"after the CRC", dbo + db::Crc + 2, kRpnScreenOffset},
        {"screen image", kRpnScreenOffset, kRpnFileSize},
    };
    auto f = good;
    for (const Region& r : regions) {
        // All bytes of a small region; about 20, the last one among them, of a large one.
        const std::size_t step = std::max<std::size_t>(1, (r.to - r.from) / 20);
        // While another byte remains the next position is capped at the last one, so the last byte
        // is always probed once and the loop then stops.
        for (std::size_t pos = r.from; pos < r.to; pos = pos + 1 < r.to ? std::min(pos + step, r.to - 1) : r.to) {
            for (int bit = 0; bit <= 8; ++bit) {
                // Bits 0 to 7 flip one bit each; step 8 adds 0x5B to give a different value.
                f[pos] = bit < 8 ? static_cast<uint8_t>(good[pos] ^ (1u << bit)) : static_cast<uint8_t>(good[pos] + 0x5B);
                probe(std::string(r.name) + " byte " + std::to_string(pos) + (bit < 8 ? " bit " + std::to_string(bit) : " value"),
                      f, !isBlind(pos));
            }
            // The byte is restored before moving on, so each probe differs from good in one byte
            // only.
            f[pos] = good[pos];
        }
    }
    // Header fields set to other values, the CRC left as it was: every old
    // format, the current one's neighbours, newer ones.
    const RpnContents plain = *parseRpn(good, crypto);
    auto withHeader = [&](auto&& change) {
        ConfigDatabase d = plain.database;
        change(d.bytes());
        return test::rpnOf(d, plain.screen, plain.boardId);
    };
    // Every format 0 to 40 other than the current one, then some higher values; the CRC is left as
    // it was, so each must be refused.
    for (int v = 0; v <= 40; ++v)
        if (v != db::CurrentFormat)
            probe("format " + std::to_string(v), withHeader([v](auto& b) { b[db::FormatVersion] = static_cast<uint8_t>(v); }), true);
    for (const int v : {42, 90, 154, 255})
        probe("format " + std::to_string(v), withHeader([v](auto& b) { b[db::FormatVersion] = static_cast<uint8_t>(v); }), true);
    // Size values around the limits: 0, small ones, around 40436 to 40441, 42000 to 42001 and the
    // maximum.
    for (const uint32_t size : {0u, 1u, 4u, 5u, 100u, 40436u, 40439u, 40441u, 42000u, 42001u, 0xFFFFFFFFu})
        probe("size field " + std::to_string(size), withHeader([size](auto& b) { putU32(b, db::TotalSize, size); }), true);
    for (const int n : {0, 29, 31, 255})
        probe("entry count " + std::to_string(n), withHeader([n](auto& b) { b[db::EntryCount] = static_cast<uint8_t>(n); }), true);

    // The sweep makes well over a thousand probes.
    EXPECT_GT(count, 1000u);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << count << ", first: " << wrong.front();
    // The target received every refused mutation and must still equal the original victim state.
    EXPECT_TRUE(target.records() == before.records());
    EXPECT_EQ(target.screenImage(), before.screenImage());
    EXPECT_EQ(target.boardId(), before.boardId());
    EXPECT_EQ(target.panelVersions(), before.panelVersions());
}
