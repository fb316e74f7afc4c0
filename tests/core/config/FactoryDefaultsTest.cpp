/*
 * Tests newConfiguration, which resets a Configuration to factory defaults, with FactoryOptions
 * choosing the language, passwords, WPA key, NTP host and the random-byte source for the TCP/IP
 * key. The helpers build expected bytes: little-endian integers and floats, text zero-padded to
 * its field, and concatenations of these. Each expectation is a literal slice of a record compared
 * through slice. fixedKey swaps in a constant random source so that two results can be compared
 * byte for byte. The tests cover the key format and its uniqueness, the per-section default
 * tables, the touch-panel screens, option fields and their truncation, what survives a reset over
 * an edited configuration, and a save-and-load round trip.
 */
#include "core/base/ByteOrder.h"
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "../Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace dm;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first: 120 gives {120, 0}.
Bytes u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// Little-endian: 360 (0x168) gives {0x68, 0x01, 0, 0}.
Bytes u32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// The IEEE bit pattern in little-endian order: 1.0f (0x3F800000) gives {0, 0, 0x80, 0x3F}.
Bytes f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
// A text field: the text, then zeros to the field's end.
Bytes text(std::string_view s, std::size_t field)
{
    // resize also cuts a text that is longer than its field, so the result is always exactly field
    // bytes.
    Bytes b(s.begin(), s.end());
    b.resize(field, 0);
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const auto& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A fixed key source, so that two configurations can be compared byte for byte.
FactoryOptions fixedKey(Lang lang = Lang::Polish)
{
    FactoryOptions o;
    o.lang = lang;
    // Writes at most eight fixed bytes; any further bytes of out are left as they are. Eight bytes
    // give the 16 hex digits checked below.
    o.randomBytes = [](std::span<uint8_t> out) {
        const uint8_t k[] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xcd, 0xef, 0x10};
        std::memcpy(out.data(), k, std::min(out.size(), sizeof k));
    };
    return o;
}

// Has no bounds check of its own; the table test checks each range with ASSERT_LE first.
Bytes slice(std::span<const uint8_t> rec, std::size_t off, std::size_t n)
{
    return {rec.begin() + static_cast<std::ptrdiff_t>(off), rec.begin() + static_cast<std::ptrdiff_t>(off + n)};
}

} // namespace

TEST(FactoryDefaults, TwoNewConfigurationsDifferOnlyInTheirKeys)
{
    Configuration a, b;
    newConfiguration(a);
    newConfiguration(b);
    // The key is 16 lowercase hex digits, and COMM byte 29, the last of its 17-byte field at 13,
    // stays zero.
    const std::regex hex16("[0-9a-f]{16}");
    for (const Configuration* c : {&a, &b}) {
        EXPECT_TRUE(std::regex_match(tcpIpKey(c->records()), hex16)) << tcpIpKey(c->records());
        EXPECT_EQ(c->records()[Sec::COMM][29], 0);
    }
    EXPECT_NE(tcpIpKey(a.records()), tcpIpKey(b.records()));

    // "Nowy" twice in a row on the same configuration gives a new key as well.
    const std::string first = tcpIpKey(a.records());
    // Each call draws a fresh key, even on a configuration that has just been reset.
    newConfiguration(a);
    EXPECT_NE(tcpIpKey(a.records()), first);

    // A span into b's own COMM record, so the copy below writes into b.
    auto bComm = b.records()[Sec::COMM];
    // Copies a's 17-byte key field into b; after that the records and screens must match, showing
    // that only the key differs.
    std::ranges::copy(a.records()[Sec::COMM].subspan(13, 17), bComm.begin() + 13);
    EXPECT_TRUE(a.records() == b.records());
    EXPECT_EQ(a.screenImage(), b.screenImage());
}

TEST(FactoryDefaults, KeyIsTheRandomBytesInLowercaseHex)
{
    Configuration c;
    newConfiguration(c, fixedKey());
    // The key is the fixed bytes in lowercase hex, padded with a zero to 17 bytes.
    EXPECT_EQ(slice(c.records()[Sec::COMM], 13, 17), text("00017f80abcdef10", 17));
    EXPECT_EQ(generateTcpIpKey(fixedKey().randomBytes), "00017f80abcdef10");
}

// Every default the tables give, as (section, offset, bytes). Text fields are
// checked to their end, so a text not cleared behind its NUL shows here.
TEST(FactoryDefaults, SectionsHoldTheFactoryTables)
{
    struct Row {
        Sec sec;
        std::size_t off;
        Bytes bytes;
    };
    // Rows written out by hand; repeated records are added by the loops below.
    std::vector<Row> rows = {
        {Sec::TEST, 0, {0, 0, 24, 0, 1}},
        {Sec::TEST, 5, text("System ok", 21)},
        {Sec::TEST, 26, {1, 8, 1, 8}},

        {Sec::OPT, 21, {0, 0, 0, 0, 0}},
        {Sec::OPT, 60, {0, 0, 20}},
        {Sec::OPT, 78, {3, 30, 0, 1}},
        {Sec::OPT, 93, {0xB2}},
        {Sec::OPT, 95, {0x20, 0x8F, 0x01}},

        {Sec::COMM, 0, {0x03}},
        {Sec::COMM, 1, text("640287", 7)},
        {Sec::COMM, 8, text("907K", 5)},

        {Sec::STREFY, 0, cat({text("", 22), u16(15), u16(30)})},
        {Sec::STREFY, 34, cat({text("", 22), u16(0), u16(0)})},

        {Sec::WIFI, 4, cat({u32(1), text("Dravalon", 32), text("58302746", 64)})},

        {Sec::EVNT, 0, {255, 3, 0, 0}},
        {Sec::EVNT, 4, text("Alarm!", 31)},
        {Sec::EVNT, 40, {4}},
        {Sec::EVNT, 86, {0, 1, 1}},
        {Sec::EVNT, 98, text("Uzbrojono system!", 31)},
        {Sec::EVNT, 134, {4}},
        {Sec::EVNT, 141, text("Rozbrojono system!", 31)},
        {Sec::EVNT, 180, {0, 1, 1}},
        {Sec::EVNT, 368, {1}},
        {Sec::EVNT, 462, {1, 0}},
        {Sec::EVNT, 650, {1}},
        {Sec::EVNT, 744, {1}},
        {Sec::EVNT, 838, {0}},
        {Sec::EVNT, 932, {0}},

        {Sec::ANINP, 0, {0, 0, 0, 0}},
        {Sec::ANINP, 22, {2, 2}},
        {Sec::ANINP, 36, cat({f32(1.0f), text("V", 6), u16(0), f32(0.0f), u16(10000), {0, 0}, f32(10.0f)})},

        {Sec::HUMI, 21, {80, 20, 5, 2, 2}},
        {Sec::HUMI, 156, u16(30)},
        {Sec::HUMI, 168 + 21, {80, 20, 5, 2, 2}},
        {Sec::HUMI, 168 + 156, u16(30)},

        {Sec::TERMOST, 0, text("", 22)}, // no name, inactive
        {Sec::TERMOST, 32, {1, 1, 1, 0}},
        {Sec::TERMOST, 40, cat({f32(23.0f), f32(21.0f), f32(20.0f), f32(19.0f), f32(10.0f)})},
        {Sec::TERMOST, 144, {0}},

        {Sec::GPRSCFG, 0, {0}},
        {Sec::GPRSCFG, 166, cat({{0, 0}, u16(120), {0}, {0, 0}, {'w', 'g', 's'}})},
        {Sec::GPRSCFG, 196, cat({u32(0xFFFFFFFF), u32(0), u32(0xFFFFFFFF), u32(0xFFFFFFFF), u32(0xFFFFFFFF),
                                 u32(0xFFFFFFFF), u32(0), u32(0), u32(0x00FFFFFF)})},

        {Sec::SHUTT, 24, u32(0)},          // shutter 1 has no module
        {Sec::SHUTT, 512 + 22, u16(1)},    // group 1: shutter 1
        {Sec::SHUTT, 512 + 31, {0x04}},    // controlled from local inputs
        {Sec::SHUTT, 546 + 22, u16(0)},    // group 2: empty
        {Sec::SHUTT, 693, {0}},

        {Sec::LOGBIN, 320, {1}},
        {Sec::LOGBIN, 5524, u32(0)},
        {Sec::LOGBIN, 5838, text("----", 21)},
        {Sec::LOGBIN, 6212, {1}},
    };
    // Two WIRE sensors of 228 bytes and two HUMI sensors of 168, named "czujnik 1" and "czujnik
    // 2".
    for (int k = 0; k < 2; ++k) {
        const std::size_t w = 228 * static_cast<std::size_t>(k);
        rows.push_back({Sec::WIRE, w, text("czujnik " + std::to_string(k + 1), 24)});
        rows.push_back({Sec::WIRE, w + 24, cat({f32(99.0f), f32(0.0f), f32(10.0f), f32(1.0f), {2, 2, 0}})});
        rows.push_back({Sec::WIRE, w + 216, cat({u16(30), {0, 0}})});
        rows.push_back({Sec::HUMI, 168 * static_cast<std::size_t>(k), text("czujnik " + std::to_string(k + 1), 21)});
    }
    // One day's schedule, repeated for seven days from offset 60 in 12-byte steps.
    const Bytes day = {6, 0, 0, 7, 30, 3, 16, 0, 1, 22, 0, 2};
    for (std::size_t d = 0; d < 7; ++d)
        rows.push_back({Sec::TERMOST, 60 + 12 * d, day});
    // 32 inputs of 122 bytes: a 21-byte name, five setting bytes and u16 500, then zeros up to the
    // record's end.
    for (int n = 1; n <= 32; ++n) {
        const std::size_t r = 122 * static_cast<std::size_t>(n - 1);
        rows.push_back({Sec::INPUT, r, cat({text("Wejście " + std::to_string(n), 21), {16, 0, 1, 0, 0}, u16(500)})});
        rows.push_back({Sec::INPUT, r + 28, Bytes(122 - 28, 0)});
    }
    // 24 outputs of 200 bytes; the first 96 are checked: name 36, u32 360, 54 zeros, then {1, 0}.
    for (int n = 1; n <= 24; ++n) {
        const std::size_t r = 200 * static_cast<std::size_t>(n - 1);
        rows.push_back({Sec::OUT, r, cat({text("Wyjście " + std::to_string(n), 36), u32(360), Bytes(54, 0), {1, 0}})});
    }
    // Four timers of 162 bytes; the ten bytes at the start include the first moment.
    for (std::size_t k = 0; k < 4; ++k)
        rows.push_back({Sec::TIMR, 162 * k, {5, 1, 1, 0, 0, 0, 3, 50, 0, 1}});
    // 16 shutters of 32 bytes, where byte 28 holds the shutter's own number, 1 to 16.
    for (std::size_t s = 0; s < 16; ++s)
        rows.push_back({Sec::SHUTT, 32 * s + 28, {static_cast<uint8_t>(s + 1)}});
    // Ten LOGBIN blocks of 520 bytes starting at 324, with bytes 516 to 518 of each set to 1.
    for (std::size_t r = 0; r < 10; ++r)
        rows.push_back({Sec::LOGBIN, 324 + 520 * r + 516, {1, 1, 1}});
    // Module table: address, tamper zone, inputs, first input, outputs, first output, byte 6, -, -, present.
    const Bytes modules[14] = {
        {171, 0, 2, 8, 0, 0, 0},   {172, 0, 2, 10, 0, 0, 0}, {173, 0, 2, 12, 0, 0, 0},
        {174, 0, 2, 14, 0, 0, 0},  {0, 0, 8, 16, 0, 0, 0},   {224, 0, 16, 32, 16, 24, 118},
        {204, 0, 0, 0, 0, 0, 0},   {238, 0, 0, 0, 0, 0, 4},  {49, 0, 8, 24, 0, 0, 0},
        {52, 0, 8, 32, 0, 0, 0},   {33, 0, 0, 0, 8, 8, 0},   {36, 0, 0, 0, 8, 16, 0},
        {225, 0, 16, 32, 16, 16, 255}, {0, 0, 0, 0, 0, 0, 0},
    };
    // Module entries are 17 bytes: the seven table bytes, then ten more in which only byte 14 is
    // 2.
    for (std::size_t m = 0; m < 14; ++m)
        rows.push_back({Sec::DEV, 17 * m, cat({modules[m], {0, 0, 0, 0, 0, 0, 0, 2, 0, 0}})});
    const Sec panels[] = {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4};
    // Panels 1 and 2 show 1 and 2 at bytes 61 and 62, and panels 3 and 4 show 0.
    const uint8_t shown[] = {1, 2, 0, 0};
    // Every panel lists items 1 to 32 at offset 72, with the count 32 at offset 120.
    Bytes list(32);
    for (std::size_t i = 0; i < 32; ++i)
        list[i] = static_cast<uint8_t>(i + 1);
    for (std::size_t p = 0; p < 4; ++p) {
        rows.push_back({panels[p], 0, Bytes(24, 0)});
        rows.push_back({panels[p], 24, {1, 1, 1, 0, 1, 0}});
        rows.push_back({panels[p], 60, {0, shown[p], shown[p], 0}});
        rows.push_back({panels[p], 72, list});
        rows.push_back({panels[p], 120, {32}});
    }

    Configuration c;
    newConfiguration(c, fixedKey());
    for (const Row& r : rows) {
        const auto rec = c.records()[r.sec];
        // Stops at a row that runs past its record before slice reads out of range.
        ASSERT_LE(r.off + r.bytes.size(), rec.size()) << sectionDef(r.sec).name << " @" << r.off;
        EXPECT_EQ(slice(rec, r.off, r.bytes.size()), r.bytes) << sectionDef(r.sec).name << " @" << r.off;
    }
    // The NTP host field is 62 bytes, and the default text is zero-padded to fill it.
    EXPECT_EQ(Bytes(c.records().ntpHost().begin(), c.records().ntpHost().end()), text("pool.ntp.org", 62));
}

TEST(FactoryDefaults, DefaultScreensOfEveryTouchPanel)
{
    Configuration c;
    // Screens are prefilled with 5 so that any byte newConfiguration fails to set shows up.
    test::fillScreen(c.screen(), 5);
    newConfiguration(c, fixedKey());
    for (std::size_t p = 0; p < 4; ++p) {
        // Each panel has one kScreenSlotSize block holding 30 widgets of 46 bytes.
        const auto block = std::span<const uint8_t>(c.screen()).subspan(p * kScreenSlotSize, kScreenSlotSize);
        auto w = [&](std::size_t i) { return block.subspan(46 * i, 46); };
        // Only the first 12 widgets get a type; widgets 12 to 29 must be type 0.
        const uint8_t types[] = {1, 3, 2, 4, 7, 8, 10, 11, 12, 13, 14, 15};
        for (std::size_t i = 0; i < 30; ++i) {
            EXPECT_EQ(w(i)[0], i < 12 ? types[i] : 0) << "slot " << p << " widget " << i;
            // Byte 7 starts the caption, and a zero there means it is empty.
            EXPECT_EQ(w(i)[7], 0) << "caption of widget " << i; // empty caption
        }
        EXPECT_EQ(slice(w(0), 37, 2), (Bytes{1, 1}));
        EXPECT_EQ(slice(w(1), 37, 2), (Bytes{1, 1}));
        EXPECT_EQ(slice(w(2), 37, 2), (Bytes{1, 1}));
        EXPECT_EQ(slice(w(3), 37, 4), (Bytes{255, 0, 0, 0}));
        EXPECT_EQ(slice(w(4), 37, 4), (Bytes{255, 3, 0, 0}));
        // Tile positions as the screen editor lays them out.
        EXPECT_EQ(slice(w(7), 2, 5), cat({u16(204), u16(95), {0}}));
        EXPECT_EQ(slice(w(15), 2, 5), cat({u16(28), u16(18), {1}}));
        EXPECT_EQ(slice(w(29), 2, 5), cat({u16(380), u16(172), {1}}));
    }
}

TEST(FactoryDefaults, LanguageAndOptionsReachTheirFields)
{
    FactoryOptions o = fixedKey(Lang::English);
    o.commPassword = "AB12cd";
    o.servicePassword = "1234";
    o.wpaKey = "correct-horse-battery-staple-123"; // 32 characters: fills the editor's limit
    o.ntpHost = "time.example.org";
    Configuration c;
    newConfiguration(c, o);
    const WorkingRecords& r = c.records();
    // With Lang::English, the default names are English and are still zero-padded to 21 bytes.
    EXPECT_EQ(slice(r[Sec::INPUT], 0, 21), text("Input 1", 21));
    EXPECT_EQ(slice(r[Sec::INPUT], 122 * 31, 21), text("Input 32", 21));
    EXPECT_EQ(slice(r[Sec::OUT], 200 * 23, 21), text("Output 24", 21));
    EXPECT_EQ(slice(r[Sec::WIRE], 228, 21), text("sensor 2", 21));
    EXPECT_EQ(slice(r[Sec::HUMI], 0, 21), text("sensor 1", 21));
    // The comm password has a 7-byte field at 1 and the service password a 5-byte field at 8.
    EXPECT_EQ(slice(r[Sec::COMM], 1, 12), cat({text("AB12cd", 7), text("1234", 5)}));
    EXPECT_EQ(slice(r[Sec::WIFI], 40, 64), text(o.wpaKey, 64));
    EXPECT_EQ(Bytes(r.ntpHost().begin(), r.ntpHost().end()), text("time.example.org", 62));

    // Values longer than their fields are cut, never written past them.
    o.commPassword = "123456789";
    o.servicePassword = "ABCDEFG";
    o.ntpHost = std::string(80, 'n');
    newConfiguration(c, o);
    // The passwords are cut to 6 and 4 characters, keeping the last byte of each field zero, while
    // 80 'n' fill all 62 host bytes with no terminator.
    EXPECT_EQ(slice(r[Sec::COMM], 1, 12), cat({text("123456", 7), text("ABCD", 5)}));
    // The same fixed source gives the same key again, so only the options change.
    EXPECT_EQ(slice(r[Sec::COMM], 13, 16), text("00017f80abcdef10", 16));
    EXPECT_EQ(Bytes(r.ntpHost().begin(), r.ntpHost().end()), Bytes(62, 'n'));
}

// A configuration edited before: the sections "Nowy" does not clear keep what
// the tables leave out; every other section ends as in a configuration that
// started from nothing.
TEST(FactoryDefaults, UnlistedBytesKeptOnlyWhereTheRecordIsNotCleared)
{
    Configuration fresh, edited;
    newConfiguration(fresh, fixedKey());
    // Prefilled with pattern 77 so that kept bytes can be told from reset ones.
    test::fillRecords(edited.records(), 77);
    const WorkingRecords before = edited.records();
    newConfiguration(edited, fixedKey());
    const WorkingRecords& after = edited.records();

    struct Kept {
        Sec sec;
        std::size_t off, n;
    };
    // Byte ranges the tables leave out, in sections that are not cleared, so they keep the edited
    // values.
    const Kept kept[] = {
        {Sec::TEST, 30, 6},      // report parts, reserved
        {Sec::COMM, 30, 8},
        {Sec::WIFI, 0, 4},       {Sec::WIFI, 104, 28},  // channel, static IP
        {Sec::EVNT, 41, 45},     {Sec::EVNT, 89, 9},    {Sec::EVNT, 183, 185}, {Sec::EVNT, 369, 93},
        {Sec::EVNT, 933, 7},
        {Sec::ANINP, 4, 18},     {Sec::ANINP, 24, 12},  {Sec::ANINP, 60, 132},
        {Sec::TIMR, 10, 152},    // moments 2 to 20 of timer 1
        {Sec::SMTP, 0, 172},     {Sec::NAPIS, 0, 1612}, {Sec::SCREEN, 0, 1032}, {Sec::DPG1, 0, 55},
    };
    for (const Kept& k : kept)
        EXPECT_EQ(slice(after[k.sec], k.off, k.n), slice(before[k.sec], k.off, k.n))
            << sectionDef(k.sec).name << " @" << k.off;
    // Bits 0x03 of COMM byte 0 are set, and the other bits keep their edited value.
    EXPECT_EQ(after[Sec::COMM][0], before[Sec::COMM][0] | 0x03);
    // Timer moment 1: state bit, hour, minute, second and weekday written, other bits kept.
    for (std::size_t t = 0; t < 4; ++t) {
        const auto b = before[Sec::TIMR].subspan(162 * t + 2, 8);
        const auto a = after[Sec::TIMR].subspan(162 * t + 2, 8);
        EXPECT_EQ(a[0], b[0] | 1);
        // Bytes 1 to 3 of the moment are not written.
        EXPECT_EQ(slice(a, 1, 3), slice(b, 1, 3));
        // The top two bits of the hour, minute and second bytes are kept, and the top five bits of
        // the weekday byte.
        EXPECT_EQ(a[4], (b[4] & 0xC0) | 3);
        EXPECT_EQ(a[5], (b[5] & 0xC0) | 50);
        EXPECT_EQ(a[6], b[6] & 0xC0);
        EXPECT_EQ(a[7], (b[7] & 0xF8) | 1);
    }

    // These sections are cleared in full before the tables apply, so they must equal a fresh
    // configuration's.
    for (Sec s : {Sec::OPT, Sec::STREFY, Sec::WIRE, Sec::HUMI, Sec::TERMOST, Sec::INPUT, Sec::OUT, Sec::GPRSCFG,
                  Sec::SHUTT, Sec::DEV, Sec::TEL, Sec::EMAIL, Sec::LOGBIN, Sec::LOGTXT, Sec::M_RQ4, Sec::APCFG,
                  Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4})
        EXPECT_TRUE(std::ranges::equal(after[s], fresh.records()[s])) << sectionDef(s).name;
    EXPECT_EQ(after.keyfobs(), fresh.records().keyfobs());
    EXPECT_EQ(after.ntpHost(), fresh.records().ntpHost());
}

TEST(FactoryDefaults, NewConfigurationSavesAndLoadsBack)
{
    // The process id keeps concurrent test runs from sharing a directory.
    const fs::path dir = fs::temp_directory_path() / ("dm-factory-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "new.rpn";

    Configuration made;
    newConfiguration(made);
    const RpnResult saved = saveConfigurationFile(made, file, FileCrypto::builtin());
    ASSERT_TRUE(saved.ok()) << saved.detail;
    // A saved file always has the fixed .rpn size.
    EXPECT_EQ(fs::file_size(file), kRpnFileSize);

    Configuration loaded;
    const RpnResult r = loadConfigurationFile(loaded, file, FileCrypto::builtin());
    // The directory is removed before the asserts, so a failed check does not leave it behind.
    fs::remove_all(dir);
    ASSERT_EQ(r.status, RpnStatus::Ok);
    // The loaded records and screen image match what was made, key included.
    EXPECT_TRUE(loaded.records() == made.records());
    EXPECT_EQ(loaded.screenImage(), made.screenImage());
}
