// The monitoring station page's rules on the bytes of GPRSCFG.
#include "core/config/editors/MonitoringEditor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dm::editors {
namespace {

// Copies n bytes from GPRSCFG at off into a vector, so EXPECT_EQ can compare and print them. off+n
// must lie within the section.
std::vector<uint8_t> bytesAt(const WorkingRecords& r, std::size_t off, std::size_t n)
{
    const auto b = r[Sec::GPRSCFG].subspan(off, n);
    return {b.begin(), b.end()};
}

// Reads four bytes little-endian. For example, the bytes 01 00 80 A5 give 0xA5800001.
uint32_t u32At(const WorkingRecords& r, std::size_t off)
{
    const auto b = r[Sec::GPRSCFG];
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}

// Reseeds on every call, so the same seed always yields the same section bytes.
void fillRandom(WorkingRecords& r, Sec s, unsigned seed)
{
    std::mt19937 rng(seed);
    for (uint8_t& b : r[s])
        b = static_cast<uint8_t>(rng());
}

TEST(MonitoringEditor, HexKeyIsStoredAsSixteenBytesAndShownUpperCase)
{
    WorkingRecords r;
    r[Sec::GPRSCFG][121] = 0x5A; // past the 16 key bytes and their NUL: kept
    MonitoringState s = showMonitoring(r);
    s.keyHex = true;
    // Mixed-case digits are accepted, and each pair becomes one byte. Thirty-two digits fill bytes
    // 104 to 119, and byte 120 receives the NUL.
    s.key = "00112233445566778899aabbccddEEFF";
    EXPECT_TRUE(storeMonitoring(s, r).empty());
    // Byte 176 records that the key was stored as hex.
    EXPECT_EQ(r[Sec::GPRSCFG][176], 1);
    EXPECT_EQ(bytesAt(r, 104, 18), (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                                         0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x5A}));
    // The key is always shown in upper case, whatever case was typed.
    EXPECT_EQ(showMonitoring(r).key, "00112233445566778899AABBCCDDEEFF");
}

// Each malformed key yields exactly one problem, keyed monitoring.key, and bytes 104 to 121 stay
// untouched.
TEST(MonitoringEditor, KeyThatIsNotItsFormIsRefusedAndLeavesTheBytes)
{
    struct Case {
        bool hex;
        const char* key;
    };
    const Case cases[] = {
        {true, "00112233445566778899AABBCCDDEEF"},   // 31 digits
        {true, "00112233445566778899AABBCCDDEEFF0"}, // 33
        {true, "0011223344556677889GAABBCCDDEEFF"},  // not a hex digit
        {true, ""},
        {false, "12345678901234567"},                // 17 characters
        {false, "kluczж"},                           // not in the code page
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        // Gives each byte 'a' + i % 20 (byte 104 gets 'e'), so any write to the range shows.
        for (std::size_t i = 104; i < 122; ++i)
            r[Sec::GPRSCFG][i] = static_cast<uint8_t>('a' + i % 20);
        const WorkingRecords before = r;
        MonitoringState s = showMonitoring(r);
        s.keyHex = c.hex;
        s.key = c.key;
        const auto problems = storeMonitoring(s, r);
        ASSERT_EQ(problems.size(), 1u) << c.key;
        EXPECT_EQ(problems.front().key, "monitoring.key");
        EXPECT_EQ(bytesAt(r, 104, 18), bytesAt(before, 104, 18)) << c.key;
    }
}

// A 16-character text key fills bytes 104 to 119 and puts the NUL at 120, while byte 121 keeps its
// 0x77.
TEST(MonitoringEditor, TextKeyKeepsSixteenCharactersAndItsNul)
{
    WorkingRecords r;
    std::fill_n(r[Sec::GPRSCFG].begin() + 104, 18, uint8_t{0x77});
    MonitoringState s = showMonitoring(r);
    s.key = "ABCDEFGHIJKLMNOP";
    EXPECT_TRUE(storeMonitoring(s, r).empty());
    EXPECT_EQ(bytesAt(r, 104, 18), (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L',
                                                         'M', 'N', 'O', 'P', 0, 0x77}));
    // A shorter key clears the bytes after it. Bytes 107 and 108, which held 'Q' and 0 before,
    // become 0.
    s.key = "abc";
    storeMonitoring(s, r);
    EXPECT_EQ(bytesAt(r, 104, 5), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0}));
    EXPECT_EQ(showMonitoring(r).key, "abc");
}

// Protocol 0 keeps characters, 1 a number big-endian, 3 little-endian, and 2
// none at all (the page shows the panel's board ID there).
TEST(MonitoringEditor, ObjectCodeIsKeptAsTheProtocolSays)
{
    struct Case {
        int64_t protocol;
        const char* typed;
        std::vector<uint8_t> stored; // empty: refused or not stored, bytes as they were
        bool refused;
    };
    // For example, 123456 is 0x0001E240. Protocol 1 stores it as 00 01 E2 40 and protocol 3 as 40
    // E2 01 00. Protocol 0 pads a short code with NULs.
    const Case cases[] = {
        {0, "AB12", {'A', 'B', '1', '2'}, false},
        {0, "7", {'7', 0, 0, 0}, false},
        {1, "123456", {0x00, 0x01, 0xE2, 0x40}, false},
        {3, "123456", {0x40, 0xE2, 0x01, 0x00}, false},
        {3, "0", {0, 0, 0, 0}, false},
        {2, "999", {}, false},
        {0, "ABCDE", {}, true},
        {1, "1234567", {}, true},
        {1, "12a", {}, true},
        {3, "", {}, true},
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        // DE AD BE EF at bytes 100 to 103 mark the object code bytes, so a refused or unstored
        // code shows as unchanged.
        const std::vector<uint8_t> loaded{0xDE, 0xAD, 0xBE, 0xEF};
        std::copy(loaded.begin(), loaded.end(), r[Sec::GPRSCFG].begin() + 100);
        MonitoringState s = showMonitoring(r);
        s.protocol = c.protocol;
        s.objectCode = c.typed;
        const auto problems = storeMonitoring(s, r);
        EXPECT_EQ(problems.size(), c.refused ? 1u : 0u) << c.protocol << " " << c.typed;
        // The protocol byte at 170 is written even when the object code is refused.
        EXPECT_EQ(r[Sec::GPRSCFG][170], c.protocol);
        EXPECT_EQ(bytesAt(r, 100, 4), c.stored.empty() ? loaded : c.stored) << c.protocol << " " << c.typed;
        // Protocol 2 gets no round-trip check, because its shown value is not the typed one.
        if (!c.stored.empty() && c.protocol != 2) {
            EXPECT_EQ(showMonitoring(r).objectCode, c.typed);
        }
    }
}

TEST(MonitoringEditor, AddressesAndPortsAreCheckedBeforeTheyAreStored)
{
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused, the field as it was
    };
    // Leading zeros in an octet are dropped, and an empty field is accepted as empty. Too few or
    // too many parts, an octet over 255, letters or a leading space are refused.
    const Case ips[] = {{"192.168.1.10", "192.168.1.10"}, {"10.0.0.001", "10.0.0.1"}, {"", ""},
                        {"192.168.1", nullptr},           {"256.1.1.1", nullptr},      {"1.2.3.4.5", nullptr},
                        {"a.b.c.d", nullptr},             {" 1.2.3.4", nullptr}};
    for (const Case& c : ips) {
        WorkingRecords r;
        MonitoringState s = showMonitoring(r);
        // The station address is stored first. The check at the end then shows that a refused
        // backup address leaves the other field alone.
        s.stationIp = "9.9.9.9";
        storeMonitoring(s, r);
        s.backupIp = c.typed;
        const auto problems = storeMonitoring(s, r);
        EXPECT_EQ(problems.size(), c.stored ? 0u : 1u) << c.typed;
        // A refused address shows as empty because the fresh record held zeros there.
        EXPECT_EQ(showMonitoring(r).backupIp, c.stored ? c.stored : "") << c.typed;
        EXPECT_EQ(showMonitoring(r).stationIp, "9.9.9.9");
    }
    // Ports 1 to 65535 are accepted with leading zeros dropped. 0, anything above 65535, and
    // non-digits are refused.
    const Case ports[] = {{"1", "1"},         {"65535", "65535"}, {"08080", "8080"}, {"", ""},
                          {"0", nullptr},     {"65536", nullptr}, {"123456", nullptr}, {"80a", nullptr}};
    for (const Case& c : ports) {
        WorkingRecords r;
        MonitoringState s = showMonitoring(r);
        s.port = c.typed;
        const auto problems = storeMonitoring(s, r);
        EXPECT_EQ(problems.size(), c.stored ? 0u : 1u) << c.typed;
        EXPECT_EQ(showMonitoring(r).port, c.stored ? c.stored : "") << c.typed;
    }
}

TEST(MonitoringEditor, ChannelsAndTestCodeAreTakenFromWhatIsTyped)
{
    struct Case {
        const char* channels;
        std::vector<uint8_t> stored;
    };
    // Only g, w and s count. They are stored lower-case in the order typed, at most three, with
    // zeros for unused places: "gWsx g" gives g w s, and "xyz" gives three zeros.
    const Case cases[] = {{"gWsx g", {'g', 'w', 's'}}, {"S", {'s', 0, 0}}, {"xyz", {0, 0, 0}}};
    for (const Case& c : cases) {
        WorkingRecords r;
        MonitoringState s = showMonitoring(r);
        s.channels = c.channels;
        storeMonitoring(s, r);
        EXPECT_EQ(bytesAt(r, 173, 3), c.stored) << c.channels;
    }
    WorkingRecords r;
    MonitoringState s = showMonitoring(r);
    // The test code takes bytes 171 and 172. "XYZ" keeps its first two characters, while the
    // one-character "Q" leaves both bytes zero.
    s.testCode = "XYZ";
    storeMonitoring(s, r);
    EXPECT_EQ(bytesAt(r, 171, 2), (std::vector<uint8_t>{'X', 'Y'}));
    s.testCode = "Q";
    storeMonitoring(s, r);
    EXPECT_EQ(bytesAt(r, 171, 2), (std::vector<uint8_t>{0, 0}));
}

TEST(MonitoringEditor, EventGridsAreOneBitPerInputAndSystemEvent)
{
    WorkingRecords r;
    r[Sec::GPRSCFG][231] = 0xA5; // bits 24-31 of the system events: no box, kept
    MonitoringState s = showMonitoring(r);
    s.inputEvents[2] = 1u << 31;  // "Sabotaż", input 32
    s.inputEvents[7] = 1u;        // "Koniec awarii", input 1
    s.systemEvents = 1u << 23 | 1u; // "Tryb serwisowy", "Załączenie/wyłączenie czuwania"
    EXPECT_TRUE(storeMonitoring(s, r).empty());
    // The input grids are u32 words 4 bytes apart: entry 2 at 204 and entry 7 at 224. System
    // events sit at 228, and its top byte 231 keeps 0xA5, giving 0xA5800001.
    EXPECT_EQ(u32At(r, 204), 0x80000000u);
    EXPECT_EQ(u32At(r, 224), 1u);
    EXPECT_EQ(u32At(r, 228), 0xA5800001u);
    EXPECT_EQ(showMonitoring(r), s);
}

TEST(MonitoringEditor, ShowThenStoreOfRandomRecordsChangesNothing)
{
    // Sixty seeds of random GPRSCFG bytes must survive show then store unchanged, compared over
    // the whole section.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        WorkingRecords r;
        fillRandom(r, Sec::GPRSCFG, seed);
        const WorkingRecords before = r;
        storeMonitoring(showMonitoring(r), r);
        ASSERT_EQ(bytesAt(r, 0, r[Sec::GPRSCFG].size()), bytesAt(before, 0, r[Sec::GPRSCFG].size())) << "seed " << seed;
    }
}

} // namespace
} // namespace dm::editors
