/*
 * Tests the configuration database image and the Configuration object that packs working records
 * into it and unpacks them back. The tests cover the directory layout after reset, which bytes the
 * CRC covers, repeatable packing with the previous image kept, the editor hooks, unpack behaviour
 * on a damaged directory, and the upgrade of a format-11 database. Most tests start from
 * test::packedConfig, copy its database, and damage chosen directory fields through dirEntry
 * before calling unpackInto or upgradeDatabase. Directory entries keep the name at +0, the data
 * offset at +8 and the size at +10, all little-endian through putU16.
 */
#include "core/base/ByteOrder.h"
#include "core/config/Configuration.h"
#include "../Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace dm;

namespace {

// Image position of directory entry k, so damage lands on a known field; k = 2 gives db::Directory
// + 2 * db::DirEntrySize.
std::size_t dirEntry(std::size_t k)
{
    return db::Directory + k * db::DirEntrySize;
}

} // namespace

TEST(ConfigDatabase, ResetLaysOutTheDirectory)
{
    ConfigDatabase d;
    // Soft and hard versions 23 and 10 are checked back below; the format version comes from reset
    // itself.
    d.reset(23, 10);
    // Data-area offsets in ascending order. The SHUTT case below (36316 at image 36750) implies
    // db::DataArea is 434.
    const uint16_t offsets[30] = {0,     3912,  8720,  8764,  8840,  9020,  9066,  9194,  9434,  10090,
                                  10234, 10490, 10736, 10936, 11400, 11744, 12018, 12357, 13305, 13368,
                                  13508, 15564, 15720, 16760, 18380, 24604, 27532, 30460, 33388, 36316};
    for (std::size_t k = 0; k < 30; ++k) {
        const DirectoryEntry e = d.entry(k);
        EXPECT_EQ(e.name, kSections[k].name) << k;
        EXPECT_EQ(e.offset, offsets[k]) << k;
        EXPECT_EQ(e.size, kSections[k].size) << k;
        // Image offset of the section table, e.g. SHUTT at 36750.
        EXPECT_EQ(db::DataArea + e.offset, (k == 29 ? 36750u : db::DataArea + offsets[k]));
    }
    // All 30 slots are filled, which is why the later registerSection call fails.
    EXPECT_EQ(d.bytes()[db::EntryCount], 30);
    // 40440 bytes in all; the CRC test below shows that the last four of them lie outside the
    // checksum.
    EXPECT_EQ(d.totalSize(), 40440u);
    EXPECT_EQ(d.formatVersion(), 26);
    EXPECT_EQ(d.softVersion(), 23);
    EXPECT_EQ(d.hardVersion(), 10);
    // Used up to data offset 37028.
    EXPECT_EQ(d.entry(29).offset + d.entry(29).size + db::SectionGap, 37028u);
    EXPECT_FALSE(d.registerSection("EXTRA", 1)); // directory full
    // A refused registration leaves the entry count unchanged.
    EXPECT_EQ(d.bytes()[db::EntryCount], 30);
}

TEST(ConfigDatabase, CrcCoversFirst40436Bytes)
{
    auto c = test::packedConfig(11);
    const ConfigDatabase base = c.database();
    ASSERT_EQ(base.computedCrc(), base.storedCrc());
    // The positions probe the edges: the size field (0), the byte just after it (4), the data-area
    // start (434) and the last covered byte (40435).
    for (std::size_t pos : {0ul, 4ul, 14ul, 434ul, 20000ul, 40433ul, 40434ul, 40435ul}) {
        ConfigDatabase d = base;
        d.bytes()[pos] ^= 0x5A;
        // computedCrc returns an optional, and a damaged size field may leave it empty, so
        // value_or(0) keeps the comparison defined.
        if (pos < 4) {
            // Changing the size field changes what is covered; still a change.
            EXPECT_NE(d.computedCrc().value_or(0), base.storedCrc()) << pos;
        } else {
            EXPECT_NE(d.computedCrc(), base.storedCrc()) << pos;
        }
    }
    // Bytes 40436 to 40439 are outside the CRC, so flipping them must leave it unchanged.
    for (std::size_t pos : {40436ul, 40437ul, 40438ul, 40439ul}) {
        ConfigDatabase d = base;
        d.bytes()[pos] ^= 0x5A;
        EXPECT_EQ(d.computedCrc(), base.computedCrc()) << pos;
    }
}

TEST(Configuration, PackIsRepeatableAndKeepsThePreviousDatabase)
{
    Configuration c;
    test::fillRecords(c.records(), 5);
    // Never reset: pack still writes the size field, so the CRC covers the image.
    ASSERT_EQ(c.packConfiguration(), 40440u);
    EXPECT_EQ(c.database().totalSize(), 40440u);
    EXPECT_EQ(c.database().computedCrc(), c.database().storedCrc());
    // Keeps a copy, both to compare the second pack and to match previousDatabase later.
    const ConfigDatabase first = c.database();
    ASSERT_EQ(c.packConfiguration(), 40440u);
    // With the same records, a second pack gives an identical image, CRC included.
    EXPECT_EQ(c.database().bytes(), first.bytes());

    // A single bit flip in TEL makes the third pack differ, so previousDatabase must be the image
    // of the pack before it.
    c.records()[Sec::TEL][0] ^= 1;
    c.packConfiguration();
    EXPECT_EQ(c.previousDatabase().bytes(), first.bytes());
    EXPECT_NE(c.database().storedCrc(), first.storedCrc());
}

TEST(Configuration, PackAssemblesNapisAndUnpackRestoresEverything)
{
    Configuration c;
    test::fillRecords(c.records(), 6);
    c.packConfiguration();
    const auto& b = c.database().bytes();
    // NAPIS's image position is the data-area base plus its directory offset.
    const std::size_t napisAt = db::DataArea + c.database().entry(static_cast<std::size_t>(Sec::NAPIS)).offset;
    // Keyfobs and the NTP host have their own accessors on the records, and pack copies them into
    // fixed places inside NAPIS.
    EXPECT_EQ(0, std::memcmp(&b[napisAt + napis::Keyfobs], c.records().keyfobs().data(), napis::KeyfobsSize));
    EXPECT_EQ(0, std::memcmp(&b[napisAt + napis::NtpHost], c.records().ntpHost().data(), napis::NtpHostSize));
    // Gaps between sections stay zero.
    const DirectoryEntry input = c.database().entry(0);
    for (std::size_t i = 0; i < db::SectionGap; ++i)
        EXPECT_EQ(b[db::DataArea + input.offset + input.size + i], 0);

    // Snapshot taken before clear(), so that the unpack result can be compared with what was
    // packed.
    const WorkingRecords packed = c.records();
    c.records().clear();
    ASSERT_TRUE(c.unpackConfiguration());
    EXPECT_TRUE(c.records() == packed);
}

TEST(Configuration, EditorsStoreOnPackAndShowOnRequest)
{
    struct Editors : ConfigEditors {
        int stored = 0, shown = 0;
        // Called by pack before the sections are written, so 'X' put in OPT must appear in the
        // image.
        void storeAll(WorkingRecords& r) override
        {
            ++stored;
            r[Sec::OPT][0] = 'X';
        }
        void showAll(const WorkingRecords&) override { ++shown; }
    } ed;
    Configuration c;
    c.setEditors(&ed);
    c.packConfiguration();
    EXPECT_EQ(ed.stored, 1);
    // OPT is read back through a 120-byte buffer.
    std::array<uint8_t, 120> opt{};
    ASSERT_TRUE(c.database().getSection("OPT", opt));
    EXPECT_EQ(opt[0], 'X');
    // Configuration::showAll forwards to the installed editors.
    c.showAll();
    EXPECT_EQ(ed.shown, 1);
}

TEST(Configuration, UnpackStopsAtADamagedNameAndCommitsNothing)
{
    auto src = test::packedConfig(21);
    ConfigDatabase d = src.database();
    // NAPIS is the 12th section of the unpack order.
    d.bytes()[dirEntry(static_cast<std::size_t>(Sec::NAPIS)) + 4] = 'X';

    WorkingRecords direct;
    // unpackInto writes each section as it goes and returns false at NAPIS: EMAIL, earlier in the
    // order, is already taken, while DEV, later, stays zero.
    EXPECT_FALSE(unpackInto(d, direct));
    EXPECT_TRUE(std::ranges::equal(direct[Sec::EMAIL], src.records()[Sec::EMAIL])); // before NAPIS: taken
    EXPECT_TRUE(std::ranges::all_of(direct[Sec::DEV], [](uint8_t x) { return x == 0; })); // after: untouched

    // Through Configuration a failed unpack leaves the records as they were, unlike unpackInto on
    // a bare WorkingRecords.
    Configuration target;
    test::fillRecords(target.records(), 99);
    const WorkingRecords before = target.records();
    target.database() = d;
    EXPECT_FALSE(target.unpackConfiguration());
    EXPECT_TRUE(target.records() == before);
}

TEST(Configuration, DamagedDirectoryNeverReachesOutOfBounds)
{
    const auto src = test::packedConfig(22);
    struct Case {
        const char* what;
        void (*damage)(ConfigDatabase&);
    };
    // Each case damages one directory field of a good image: an offset too near the end, an
    // oversized size, an entry count of 255 or 0, or a name with no NUL in its 8 bytes.
    const Case cases[] = {
        {"offset near the end", [](ConfigDatabase& d) { putU16(d.bytes(), dirEntry(0) + 8, 39990); }},
        {"size 60000", [](ConfigDatabase& d) { putU16(d.bytes(), dirEntry(3) + 10, 60000); }},
        {"entry count 255", [](ConfigDatabase& d) { d.bytes()[db::EntryCount] = 255; }},
        {"entry count 0", [](ConfigDatabase& d) { d.bytes()[db::EntryCount] = 0; }},
        {"name without NUL", [](ConfigDatabase& d) { std::memset(&d.bytes()[dirEntry(0)], 'A', 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigDatabase d = src.database();
        c.damage(d);
        WorkingRecords r;
        EXPECT_FALSE(unpackInto(d, r));
        // 3904 bytes is the INPUT record size, 32 inputs of 122 bytes.
        std::vector<uint8_t> rec(3904);
        d.putSection("INPUT", rec); // must not write outside the image either
    }
}

TEST(Configuration, SmallerStoredSectionLeavesRecordTailZero)
{
    auto src = test::packedConfig(23);
    ConfigDatabase d = src.database();
    // SHUTT's size is cut to 100 bytes in the directory only; the data stays in place.
    putU16(d.bytes(), dirEntry(static_cast<std::size_t>(Sec::SHUTT)) + 10, 100);
    WorkingRecords r;
    // Prefilled records show that unpack zeroes the tail rather than leaving old bytes.
    test::fillRecords(r, 1);
    ASSERT_TRUE(unpackInto(d, r));
    EXPECT_TRUE(std::equal(r[Sec::SHUTT].begin(), r[Sec::SHUTT].begin() + 100, src.records()[Sec::SHUTT].begin()));
    EXPECT_TRUE(std::all_of(r[Sec::SHUTT].begin() + 100, r[Sec::SHUTT].end(), [](uint8_t x) { return x == 0; }));
}

namespace {

// A version-11 database: sections under other names, at other places.
ConfigDatabase oldDatabase(std::size_t sizeOfSection1)
{
    ConfigDatabase d;
    auto& b = d.bytes();
    // Format version 11 marks the old layout that upgradeDatabase converts.
    b[db::FormatVersion] = 11;
    std::size_t offset = 0;
    for (std::size_t k = 0; k < 30; ++k) {
        // Sections are at most 100 bytes, section 1 has the caller's size, and each is filled with
        // k + 1 so that a test can tell which old section landed where.
        const std::size_t size = k == 1 ? sizeOfSection1 : std::min<std::size_t>(kSections[k].size, 100);
        const std::size_t e = dirEntry(k);
        // The names "OLD<k>" match no current name, so the upgrade can only pair sections by
        // position.
        const std::string name = "OLD" + std::to_string(k);
        std::memcpy(&b[e], name.data(), name.size());
        putU16(b, e + 8, static_cast<uint16_t>(offset));
        putU16(b, e + 10, static_cast<uint16_t>(size));
        for (std::size_t i = 0; i < size; ++i)
            b[db::DataArea + offset + i] = static_cast<uint8_t>(k + 1);
        // Old sections are packed back to back with no gap.
        offset += size;
    }
    b[db::EntryCount] = 30;
    return d;
}

} // namespace

TEST(UpgradeDatabase, MatchesSectionsByPosition)
{
    ConfigDatabase d = oldDatabase(50);
    ASSERT_TRUE(upgradeDatabase(d));
    EXPECT_EQ(d.formatVersion(), 26);
    // After the upgrade, the total size and the stored CRC are zero.
    EXPECT_EQ(d.totalSize(), 0u);
    EXPECT_EQ(d.storedCrc(), 0);
    WorkingRecords r;
    ASSERT_TRUE(unpackInto(d, r));
    // INPUT at position 0 receives old section 0: 100 bytes of value 1, then zeros.
    EXPECT_EQ(r[Sec::INPUT][0], 1);
    EXPECT_EQ(r[Sec::INPUT][99], 1);
    EXPECT_EQ(r[Sec::INPUT][100], 0);
    // OUT at position 1 receives the 50 bytes passed in as sizeOfSection1.
    EXPECT_EQ(r[Sec::OUT][49], 2);
    EXPECT_EQ(r[Sec::OUT][50], 0);
    EXPECT_EQ(r[Sec::SHUTT][0], 30);

    ConfigDatabase current = test::packedConfig(1).database();
    const auto copy = current.bytes();
    // A database already in the current format is refused and left byte for byte as it was.
    EXPECT_FALSE(upgradeDatabase(current));
    EXPECT_EQ(current.bytes(), copy);
}

TEST(UpgradeDatabase, OversizedOldSectionDoesNotSpill)
{
    // TEST (position 2) is 36 bytes now; an old 500-byte one must not run
    // into the gap or into STREFY.
    ConfigDatabase d = oldDatabase(100);
    auto& b = d.bytes();
    // Old TEST claims 500 bytes, far more than its 36-byte current size.
    putU16(b, dirEntry(2) + 10, 500);
    ASSERT_TRUE(upgradeDatabase(d));
    const DirectoryEntry test = d.entry(2);
    const DirectoryEntry strefy = d.entry(3);
    // Bytes 0 to 35 hold old value 3; the copy stops at byte 36.
    EXPECT_EQ(d.bytes()[db::DataArea + test.offset + 35], 3);
    EXPECT_EQ(d.bytes()[db::DataArea + test.offset + 36], 0);
    // STREFY holds its own old bytes, not the spill of TEST.
    EXPECT_EQ(d.bytes()[db::DataArea + strefy.offset], 4);
}

TEST(UpgradeDatabase, OldEntryOutsideTheDataAreaCopiesNothing)
{
    ConfigDatabase d = oldDatabase(100);
    putU16(d.bytes(), dirEntry(0) + 8, 39990); // 39990 + 100 > 40000
    putU16(d.bytes(), dirEntry(5), 0);         // also blank a name: position matters, not names
    ASSERT_TRUE(upgradeDatabase(d));
    WorkingRecords r;
    ASSERT_TRUE(unpackInto(d, r));
    // The out-of-range old INPUT entry copies nothing, while COMM at position 5 still gets value 6
    // despite its blank name.
    EXPECT_EQ(r[Sec::INPUT][0], 0);
    EXPECT_EQ(r[Sec::COMM][0], 6);
}

TEST(Versions, Text)
{
    // 0 shows as "---"; other values print tens, a dot, then units: 26 becomes "2.6" and 100
    // becomes "10.0".
    EXPECT_EQ(versionText(0), "---");
    EXPECT_EQ(versionText(26), "2.6");
    EXPECT_EQ(versionText(100), "10.0");
}
