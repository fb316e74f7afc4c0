/*
 * Tests the panel status record and its on-screen form. decodeStatus turns a byte vector of an
 * accepted length into a PanelStatus, and encodeStatus writes it back byte for byte. renderStatus
 * combines a PanelStatus, a ModemSession and a language into a StatusView of text tables. The
 * formatting helpers it relies on are also checked on their own. Decode tests place bytes by hand
 * at fixed offsets, round trips use seeded randomBytes, and the tracker tests show state carried
 * across successive records.
 */
#include "core/status/StatusRecord.h"
#include "../Fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace dm;
using dm::test::randomBytes;

namespace {

// Writes the float's bit pattern low byte first at r[off..off+3], the order the decode tests
// expect for float fields; the caller must keep off + 4 within r.
void putFloatAt(std::vector<uint8_t>& r, std::size_t off, float f)
{
    const uint32_t u = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i)
        r[off + i] = static_cast<uint8_t>(u >> (8 * i));
}

// On a refused record the EXPECT reports the failure and a default PanelStatus is returned, so the
// test goes on to fail at its comparisons instead of throwing from value(). The default version 35
// lets a 1138-byte record carry the extended status.
PanelStatus decoded(const std::vector<uint8_t>& r, uint8_t version = 35)
{
    auto s = decodeStatus(r, version);
    EXPECT_TRUE(s.has_value());
    return s.value_or(PanelStatus{});
}

// Puts the language before the session for the tests' convenience, while renderStatus takes the
// session first; the empty ModemSession and Polish are the defaults.
StatusView view(const PanelStatus& s, Lang lang = Lang::Polish, const ModemSession& m = {})
{
    return renderStatus(s, m, lang);
}

} // namespace

// ---- record ----------------------------------------------------------------------

TEST(StatusRecord, LengthPredicate)
{
    // Accepted lengths run from 1082 through 1299 inclusive, so each edge is probed from both
    // sides: 1081 and 1300 are refused.
    const std::pair<std::size_t, bool> cases[] = {
        {0, false}, {1081, false}, {1082, true}, {1138, true}, {1200, true}, {1299, true}, {1300, false}, {5000, false}};
    for (auto [len, ok] : cases) {
        EXPECT_EQ(statusLengthAccepted(len), ok) << len;
        // An all-zero record of each length shows that decode accepts or refuses on length alone,
        // matching statusLengthAccepted.
        EXPECT_EQ(decodeStatus(std::vector<uint8_t>(len, 0), 35).has_value(), ok) << len;
    }
}

// Fields are placed by hand at their offsets, so a shift in decode (which a
// round trip through encode would not notice) shows here.
TEST(StatusRecord, DecodesFieldsAtTheirOffsets)
{
    // 1082 is the shortest record and carries no extended status.
    std::vector<uint8_t> r(1082, 0);
    // Input n is bit n-1 of a 64-bit little-endian mask, so byte 0 bit 0 is input 1 and byte 7 bit
    // 7 is input 64; tampered, blocked and failed follow at offsets 8, 16 and 24.
    r[0] = 0x01;   // input 1 violated
    r[7] = 0x80;   // input 64 violated
    r[8] = 0x02;   // input 2 tampered
    r[16] = 0x04;  // input 3 blocked
    // Byte 27 is the fourth byte of the failed mask, so 0x01 there becomes bit 24, input 25.
    r[27] = 0x01;  // input 25 failure
    // Outputs are 24 bits in bytes 48-50: 0x05 sets bits 0 and 2, and 0x80 in byte 50 sets bit 23,
    // giving 0x800005.
    r[48] = 0x05;  // outputs 1 and 3
    r[50] = 0x80;  // output 24
    // The trouble bytes start at 68: byte 69 is troubles[1], whose 0x80 the network test also uses
    // as the TCP module error.
    r[69] = 0x80;  // TCP module error
    r[71] = 0x10;  // configuration error
    // Only the low nibble is the zone state, so 0xA2 decodes as state 2, and the 0xA0 left over
    // stays in otherMain[76].
    r[76] = 0xA2;  // zone 1 armed (high nibble not the state)
    r[77] = 0x08;  // ... at night
    // Zones are 8 bytes apart, so zone 2's state is at 84 and its night flag would be at 85.
    r[84] = 0x03;  // zone 2 disarmed
    putFloatAt(r, 112, 1.5f);
    // With 0x40 at 120, sensor 0 at 128 decodes as present, while sensor 1 at 144 decodes as
    // absent.
    r[120] = 0x40;
    putFloatAt(r, 128, 21.5f);
    r[132] = 45;
    putFloatAt(r, 144, -999.0f);
    r[148] = 255;
    // Byte 186 holds 0x01 for a following engineering report and 0x10 for an LTE modem, both set
    // here.
    r[184] = 0x01;
    r[185] = 0x20;
    r[186] = 0x11;
    r[188] = 23;
    r[190] = 1;
    const char op[] = "Orange";
    std::copy(op, op + 6, r.begin() + 191);
    // The three voltages are little-endian 16-bit values: 0x3039 is 12345, 0x0BB8 is 3000 and
    // 0x0FA0 is 4000.
    r[200] = 0x39; r[201] = 0x30; // 12345 mV
    r[202] = 0xB8; r[203] = 0x0B; // 3000
    r[204] = 0xA0; r[205] = 0x0F; // 4000
    // 0x51 is 0x40 clock set, 0x10 AC present and 0x01 service mode, the same bits the display
    // tests use.
    r[206] = 0x51;
    const uint8_t clock[] = {24, 3, 5, 7, 8, 9};
    std::copy(clock, clock + 6, r.begin() + 208);
    r[220] = 0x81;
    r[221] = 2;                       // Wi-Fi client
    r[225] = 1;                       // connected
    r[229] = 77;                      // level
    r[230] = 0xAA; r[235] = 0xFF;     // Wi-Fi MAC
    r[237] = 1; r[241] = 1;           // LAN present, cable
    r[245] = 0x11; r[250] = 0x66;     // LAN MAC
    r[253] = 192; r[254] = 168; r[255] = 1; r[256] = 10;
    r[281] = 1;                       // internet
    // Firmware is stored ten times larger, so 15 reads as version 1.5.
    r[301] = 15; r[302] = 0;          // firmware 1.5
    r[305] = 0x9C; r[306] = 0x12;     // line 1: 4764
    r[367] = 0x10; r[368] = 0x27;     // line 32: 10000
    // The module table starts at 369 with 14 entries of 17 bytes, 238 bytes in all; byte 9 of an
    // entry marks it present.
    r[369 + 9] = 1;                   // slot 0 present
    r[369 + 13 * 17 + 16] = 0x5A;     // last byte of the module table
    // These are the first bytes of the blocks that follow the module table; controllerState runs
    // from 827 to 1081, the last byte of the base record.
    r[607] = 1; r[611] = 2; r[629] = 3; r[747] = 4; r[795] = 5; r[827] = 6; r[1081] = 7;

    const PanelStatus s = decoded(r);
    EXPECT_EQ(s.violated, 0x8000000000000001ULL);
    EXPECT_EQ(s.tampered, 2u);
    EXPECT_EQ(s.blocked, 4u);
    EXPECT_EQ(s.failed, 1ULL << 24);
    EXPECT_EQ(s.outputs, 0x800005u);
    EXPECT_TRUE(s.tcpModuleError());
    EXPECT_TRUE(s.configurationError());
    EXPECT_EQ(s.zones[0], (ZoneStatus{2, true}));
    EXPECT_EQ(s.zones[1], (ZoneStatus{3, false}));
    EXPECT_EQ(s.analog, 1.5f);
    EXPECT_EQ(s.temperatures[0], (TempSensorStatus{true, 21.5f, 45}));
    EXPECT_EQ(s.temperatures[1], (TempSensorStatus{false, -999.0f, 255}));
    EXPECT_EQ(s.modemState, 0x01);
    EXPECT_EQ(s.modemActivity, 0x20);
    EXPECT_TRUE(s.engineeringReportFollows());
    EXPECT_TRUE(s.lteModem());
    EXPECT_EQ(s.signalQuality, 23);
    EXPECT_EQ(s.emailSending, 1);
    EXPECT_EQ(s.operatorText(), "Orange");
    EXPECT_EQ(s.dcMilliVolts, 12345);
    EXPECT_EQ(s.sensorMilliVolts, 3000);
    EXPECT_EQ(s.modemMilliVolts, 4000);
    EXPECT_TRUE(s.serviceMode());
    EXPECT_TRUE(s.acPresent());
    EXPECT_TRUE(s.clockSet());
    EXPECT_EQ(s.clock, (std::array<uint8_t, 6>{24, 3, 5, 7, 8, 9}));
    EXPECT_EQ(s.otherMain[76], 0xA0); // the rest of a partly used byte is kept aside
    EXPECT_EQ(s.remote, 0x81);
    EXPECT_EQ(s.network.wifiMode, 2u);
    EXPECT_EQ(s.network.wifiConnected, 1u);
    EXPECT_EQ(s.network.wifiLevel, 77);
    EXPECT_EQ(s.network.wifiMac[0], 0xAA);
    EXPECT_EQ(s.network.wifiMac[5], 0xFF);
    EXPECT_EQ(s.network.lanPresent, 1u);
    EXPECT_EQ(s.network.lanCable, 1u);
    EXPECT_EQ(s.network.lanMac[0], 0x11);
    EXPECT_EQ(s.network.lanMac[5], 0x66);
    EXPECT_EQ(s.network.ip, (std::array<uint8_t, 4>{192, 168, 1, 10}));
    EXPECT_EQ(s.network.internet, 1u);
    EXPECT_EQ(s.network.firmwareX10, 15);
    EXPECT_EQ(s.lines[0], 4764);
    EXPECT_EQ(s.lines[31], 10000);
    EXPECT_TRUE(s.modulePresent(0));
    EXPECT_FALSE(s.modulePresent(1));
    // Index 14 is past the 14-entry table and reads as not present.
    EXPECT_FALSE(s.modulePresent(14));
    EXPECT_EQ(s.modules[237], 0x5A);
    EXPECT_EQ(s.editorLive[0], 1);
    EXPECT_EQ(s.powerModule[0], 2);
    EXPECT_EQ(s.radioDevices[0], 3);
    EXPECT_EQ(s.touchPanels[0], 4);
    EXPECT_EQ(s.radioSensors[0], 5);
    EXPECT_EQ(s.controllerState[0], 6);
    EXPECT_EQ(s.controllerState[254], 7);
    EXPECT_FALSE(s.extended.has_value());
}

// The extended status is bytes 1082-1137 of a 1138-byte record, taken only for software version 35
// or later.
TEST(StatusRecord, ExtendedStatusFromSoftware35Only)
{
    std::vector<uint8_t> r = randomBytes(1138, 5);
    EXPECT_FALSE(decoded(r, 34).extended.has_value());
    const PanelStatus s = decoded(r, 35);
    ASSERT_TRUE(s.extended.has_value());
    EXPECT_TRUE(std::equal(s.extended->begin(), s.extended->end(), r.begin() + 1082));
    // Present only in part: not taken.
    r.resize(1137);
    // With one byte missing the extended block is dropped whole and not padded.
    EXPECT_FALSE(decoded(r, 35).extended.has_value());
    // Bytes beyond the extended status are not part of the record.
    r = randomBytes(1299, 6);
    // Version 36 also takes the block, and encoding writes only the 1138 record bytes, so the
    // random tail up to 1299 is dropped.
    EXPECT_EQ(encodeStatus(decoded(r, 36)), std::vector<uint8_t>(r.begin(), r.begin() + 1138));
    EXPECT_EQ(encodeStatus(decoded(r, 34)).size(), 1082u);
}

// Every byte of the record survives decode and encode, including the bytes
// and bits the decoded fields do not use.
TEST(StatusRecord, RoundTrip)
{
    // Odd seeds give 1082-byte records and even seeds 1138-byte ones; random bytes fill the unused
    // bits too, so encode must restore them from the kept-aside fields.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::size_t len = seed % 2 ? 1082 : 1138;
        const std::vector<uint8_t> r = randomBytes(len, seed);
        const PanelStatus s = decoded(r, 35);
        EXPECT_EQ(encodeStatus(s), r) << seed;
    }

    // Builds the record from the fields outward, so the encode then decode direction is checked as
    // well.
    PanelStatus s;
    s.violated = 0xF0F0F0F0F0F0F0F0ULL;
    s.outputs = 0x00ABCDEF;
    s.troubles = {1, 2, 3, 4, 5, 6, 7, 8};
    s.zones[1] = {6, true};
    s.analog = -3.25f;
    s.temperatures[0] = {true, 85.0f, 12};
    s.operatorName = {'P', 'l', 'u', 's', 0, 0, 0, 0, 0};
    s.systemFlags = 0x40;
    s.clock = {25, 12, 31, 23, 59, 58};
    s.otherMain[32] = 0x77;
    s.network.ip = {10, 0, 0, 1};
    s.network.other[15] = 9;
    s.lines[17] = 1234;
    s.modules[100] = 3;
    s.controllerState[10] = 42;
    // Emplacing the extended block makes the encoding 1138 bytes; index 55 is its last byte.
    s.extended.emplace();
    (*s.extended)[55] = 0xEE;
    const std::vector<uint8_t> r = encodeStatus(s);
    ASSERT_EQ(r.size(), 1138u);
    EXPECT_EQ(decoded(r, 35), s);
}

TEST(StatusRecord, OperatorNameBoundedByItsField)
{
    std::vector<uint8_t> r(1082, 0);
    // All nine bytes of the field at 191-199 are used, so only the field length stops the name.
    const char name[] = "ABCDEFGHI"; // 9 bytes, no NUL in the field
    std::copy(name, name + 9, r.begin() + 191);
    r[200] = 'X'; // the next field must not be read as part of the name
    EXPECT_EQ(decoded(r).operatorText(), "ABCDEFGHI");
    EXPECT_EQ(view(decoded(r)).modem[1], "ABCDEFGHI");
    // Bytes are read as Windows-1250 and converted, so 0xB9 becomes "ą"; the NUL at 192 ends the
    // name.
    r[191] = 0xB9; // Windows-1250 "ą"
    r[192] = 0;
    EXPECT_EQ(decoded(r).operatorText(), "ą");
}

// ---- display ------------------------------------------------------------------------

TEST(StatusView, InputStatePriority)
{
    // The icon and text follow blocked, then tampered, then failed, then violated: the highest set
    // condition wins.
    struct Case {
        bool blocked, tampered, failed, violated;
        int icon;
        const char* pl;
        const char* en;
    };
    const Case cases[] = {
        {true, false, false, true, 2, "blokada", "blocked"},
        {true, true, true, true, 2, "blokada", "blocked"},
        {false, true, true, true, 3, "tamper", "tamper"},
        {false, false, true, true, 4, "Awaria", "Failure"},
        {false, false, false, true, 1, "naruszenie", "violated"},
        {false, false, false, false, 0, "ok", "ok"},
    };
    for (const Case& c : cases) {
        PanelStatus s;
        // Input 32, the last one shown (bit 31 of the 64-bit masks).
        const uint64_t bit = 1ULL << 31;
        s.blocked = c.blocked ? bit : 0;
        s.tampered = c.tampered ? bit : 0;
        s.failed = c.failed ? bit : 0;
        // The view shows 32 inputs, so bit 32 must be ignored and must not touch the shown ones;
        // inputs[0] staying at icon 0 checks that no other row is affected.
        s.violated = (c.violated ? bit : 0) | (1ULL << 32); // input 33 is not shown
        const StatusView pl = view(s);
        EXPECT_EQ(pl.inputs[31].icon, c.icon) << c.pl;
        EXPECT_EQ(pl.inputs[31].state, c.pl);
        EXPECT_EQ(view(s, Lang::English).inputs[31].state, c.en);
        EXPECT_EQ(pl.inputs[0].icon, 0);
    }
}

// Rounding happens before digits are counted: 9.996 carries to "10.0" and 999.6 to "1000". From
// four integer digits on no decimals are added, and negative zero prints as "0.00".
TEST(StatusView, ThreeSignificantDigits)
{
    const std::pair<double, const char*> cases[] = {
        {4.7, "4.70"},     {12.345, "12.3"},  {123.4, "123"},  {9.996, "10.0"},  {0.0512, "0.0512"},
        {-5.2, "-5.20"},   {0.0, "0.00"},     {-0.0, "0.00"},  {999.6, "1000"},   {4321.2, "4321"},
        {std::numeric_limits<double>::quiet_NaN(), "---"},     {std::numeric_limits<double>::infinity(), "---"},
        {-std::numeric_limits<double>::infinity(), "---"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(threeDigits(v), text) << v;
    // Absurd magnitudes stay plain digits, without an exponent.
    const std::string big = threeDigits(3.0e38);
    EXPECT_EQ(big.size(), 39u);
    EXPECT_EQ(big.find('e'), std::string::npos);
}

TEST(StatusView, ResistanceText)
{
    // Up to 50 counts as a short and from 10000 as open. Values between are divided by 1000 and
    // given three digits, so 51 gives "0.0510" and 9999 rounds to "10.0".
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "zwarcie"}, {50, "zwarcie"}, {51, "0.0510"}, {4700, "4.70"},
        {9994, "9.99"}, {9999, "10.0"}, {10000, "przerwa"}, {65535, "przerwa"},
    };
    for (auto [ohms, text] : cases)
        EXPECT_EQ(resistanceText(ohms, Lang::Polish), text) << ohms;
    EXPECT_EQ(resistanceText(10, Lang::English), "short circuit");
    EXPECT_EQ(resistanceText(20000, Lang::English), "open circuit");

    PanelStatus s;
    s.lines[5] = 4700;
    EXPECT_EQ(view(s).inputs[5].resistance, "4.70");
}

TEST(StatusView, Zones)
{
    struct Case {
        uint8_t state;
        bool night, service;
        const char* text;
    };
    const Case cases[] = {
        {1, false, false, "Alarm"},          {2, false, false, "Uzbrojony"},       {2, true, false, "Czuwanie nocne"},
        {3, true, false, "Rozbrojony"},      {4, false, false, "Czas na wejście"}, {5, false, false, "Czas na wyjście"},
        {6, false, false, "Czuwanie nocne"}, {0, false, false, "???"},            {7, false, false, "???"},
        {15, false, false, "???"},           {1, false, true, "Tryb serwisowy"},   {2, true, true, "Tryb serwisowy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoneText({c.state, c.night}, c.service, Lang::Polish), c.text) << int(c.state);

    PanelStatus s;
    s.zones = {ZoneStatus{3, false}, ZoneStatus{2, false}};
    // 0x01 in systemFlags is service mode, which overrides both zones in the view.
    s.systemFlags = 0x01;
    const StatusView v = view(s, Lang::English);
    EXPECT_TRUE(v.serviceMode);
    EXPECT_EQ(v.zones[0], "Service mode");
    EXPECT_EQ(v.zones[1], "Service mode");
}

TEST(StatusView, PowerTable)
{
    PanelStatus s;
    // 13812 mV is shown in volts to three digits as "13.8", and a modem voltage of 0 as "0.00".
    s.dcMilliVolts = 13812;
    s.sensorMilliVolts = 4950;
    s.modemMilliVolts = 0;
    s.systemFlags = 0x10 | 0x40;
    s.clock = {24, 3, 5, 7, 8, 9};
    s.temperatures[0] = {true, 21.5f, 45};
    // A present sensor reading -999 is shown as "no sensor" rather than as a number.
    s.temperatures[1] = {true, -999.0f, 45};
    s.analog = 2.5f;
    StatusView v = view(s);
    EXPECT_EQ(v.power[0], "13.8");
    EXPECT_EQ(v.power[1], "Jest");
    EXPECT_EQ(v.power[2], "21.5 45[%]");
    EXPECT_EQ(v.power[3], "brak czujnika");
    EXPECT_EQ(v.power[4], "2.50");
    EXPECT_EQ(v.power[5], "2024-03-05 07:08:09");
    EXPECT_EQ(v.power[6], "4.95");
    EXPECT_EQ(v.power[7], "0.00");
    EXPECT_EQ(v.analogGauge, 2.5);

    // Clock bytes without "clock set" are not shown, whatever they hold.
    s.systemFlags = 0;
    v = view(s, Lang::English);
    EXPECT_EQ(v.power[1], "Missing");
    EXPECT_EQ(v.power[5], "Time not set");
    EXPECT_EQ(view(s).power[5], "Czas nieustawiony");

    // A clear flag with 85.0 gives the power-problem text, but a clear flag with 19.26 gives the
    // temperature alone. Humidity is appended only when the flag is set and it isn't 255.
    const std::pair<TempSensorStatus, const char*> temps[] = {
        {{false, 85.0f, 30}, "Problem z zasilaniem"},
        {{true, -4.0f, 255}, "-4.00"},       // no humidity value
        {{false, 19.26f, 40}, "19.3"},       // sensor without humidity
        {{true, 19.0f, 0}, "19.0 0[%]"},
        {{true, std::numeric_limits<float>::quiet_NaN(), 50}, "--- 50[%]"},
    };
    for (auto [t, text] : temps)
        EXPECT_EQ(temperatureText(t, Lang::Polish), text);

    // A damaged analog value reaches neither the text nor the gauge.
    s.analog = std::numeric_limits<float>::quiet_NaN();
    v = view(s);
    EXPECT_EQ(v.power[4], "---");
    EXPECT_EQ(v.analogGauge, 0.0);
    s.analog = 3e38f;
    EXPECT_EQ(view(s).analogGauge, 1e9);
    s.analog = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(view(s).analogGauge, 0.0);
}

TEST(StatusView, SignalBars)
{
    // Quality maps to bars in bands 0-1, 2-10, 11-18, 19-24, 25-30 and 31; values from 32 up give
    // no bars.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 0},  {2, 1},  {10, 1}, {11, 2}, {18, 2}, {19, 3},
                                         {24, 3}, {25, 4}, {30, 4}, {31, 5}, {32, 0}, {99, 0}, {255, 0}};
    for (auto [q, bars] : cases)
        EXPECT_EQ(signalBars(q), bars) << q;
}

TEST(StatusView, ModemTable)
{
    struct Case {
        uint8_t state;
        bool identifiedLte;
        uint8_t flags;
        const char* text;
    };
    // The cases fix the order the state bits are read in. 0x04 errors win even over 0x80 off, and
    // 0x08 means SIM error even with 0x10. 0x10 with 0x20 is a PIN/PUK error, and 0x20 alone means
    // waiting for a PIN.
    const Case cases[] = {
        {0x80, false, 0, "wyłączony"},
        {0x01, false, 0, "Zalogowany"},
        {0x03, false, 0, "Zalogowany"},
        {0x00, false, 0, "Inicjalizacja modemu"},
        {0x85, false, 0, "Błąd modemu"},         // error bits override "off"
        {0x0D, false, 0, "Błąd modemu"},         // bit 2 before bit 3
        {0x18, false, 0, "Błąd/brak karty SIM"},
        {0x31, false, 0, "Błąd kodu PIN/PUK"},
        {0x20, false, 0, "Oczekuje na PIN"},
        {0x01, true, 0x00, "Brak modemu"},       // LTE named, panel reports none
        {0x01, true, 0x10, "Zalogowany"},
    };
    for (const Case& c : cases) {
        PanelStatus s;
        s.modemState = c.state;
        s.modemFlags = c.flags;
        EXPECT_EQ(modemStatusText(s, c.identifiedLte, Lang::Polish), c.text) << int(c.state);
    }

    PanelStatus s;
    s.modemState = 0x01;
    s.signalQuality = 23;
    s.modemActivity = 0x20 | 0x08 | 0x10;
    s.modemFlags = 0x10;
    // modem[0] is the state, [1] the operator, [2] the signal, [3] whether activity is reported,
    // [4] the activity, [5] the type and [6] the session's second string.
    const ModemSession lte{"EC25", "EC25EFAR06A03M4G", true};
    StatusView v = view(s, Lang::Polish, lte);
    EXPECT_EQ(v.modem[0], "Zalogowany");
    // The modem's quality 23 is -113 + 2 * 23 dBm: a signal level is negative.
    EXPECT_EQ(v.modem[2], "-67 dBm (3/5)");
    EXPECT_EQ(v.signalBars, 3);
    for (const auto& [quality, text] : std::initializer_list<std::pair<uint8_t, const char*>>{
             {0, "-113 dBm (0/5)"}, {31, "-51 dBm (5/5)"}, {99, "--- (0/5)"}, {32, "--- (0/5)"}}) {
        PanelStatus q = s;
        q.signalQuality = quality;
        EXPECT_EQ(view(q, Lang::English, lte).modem[2], text) << int(quality);
    }
    PanelStatus noModem = s;
    noModem.modemFlags = 0;
    EXPECT_EQ(view(noModem, Lang::English, lte).modem[0], "No modem");
    EXPECT_EQ(v.modem[3], "Jest");
    EXPECT_EQ(v.modem[4], "Połączenie przychodzące");
    EXPECT_EQ(v.modem[5], "modem LTE EC25");
    EXPECT_EQ(v.modem[6], "EC25EFAR06A03M4G");

    // Stan modemu: e-mail, SMS, incoming, outgoing, in that order.
    s.emailSending = 1;
    // 0x40 in modemState marks sending, and emailSending chooses between the e-mail and SMS texts.
    s.modemState |= 0x40;
    EXPECT_EQ(view(s, Lang::English).modem[4], "Sending an e-mail");
    s.emailSending = 0;
    EXPECT_EQ(view(s, Lang::English).modem[4], "Sending an SMS");
    s.modemState = 0x01;
    // Activity 0x10 alone is an outgoing call, while 0x20, checked before it, was the incoming
    // one.
    s.modemActivity = 0x10;
    EXPECT_EQ(view(s, Lang::English).modem[4], "Outgoing call");
    s.modemActivity = 0;
    EXPECT_EQ(view(s).modem[4], "---");
    EXPECT_EQ(view(s).modem[3], "Brak");

    // Not registered: no RSSI value; no LTE flag: the type alone.
    s.modemState = 0x00;
    s.modemFlags = 0;
    // Without the LTE flag in the session, modem[5] is the type string alone.
    v = view(s, Lang::Polish, ModemSession{"SIM800", "1418B05", false});
    EXPECT_EQ(v.modem[2], "---");
    EXPECT_EQ(v.modem[5], "SIM800");
}

TEST(StatusView, NetworkTable)
{
    PanelStatus s;
    s.network.wifiMode = 2;
    s.network.wifiConnected = 1;
    s.network.wifiLevel = 60;
    s.network.wifiMac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xff};
    s.network.ip = {192, 168, 1, 10};
    s.network.internet = 1;
    s.network.lanPresent = 1;
    s.network.lanCable = 0;
    s.network.firmwareX10 = 15;
    StatusView v = view(s);
    // Rows are IP, connection, Wi-Fi mode, level, Wi-Fi MAC, internet, LAN present, cable, LAN MAC
    // and firmware.
    EXPECT_EQ(v.network[0], "192.168.1.10");
    EXPECT_EQ(v.network[1], "połączony");
    EXPECT_EQ(v.network[2], "klient");
    EXPECT_EQ(v.network[3], "60");
    EXPECT_EQ(v.wifiLevel, 60);
    EXPECT_EQ(v.network[4], "00:1a:2b:3c:4d:ff");
    EXPECT_EQ(v.network[5], "Jest");
    EXPECT_EQ(v.network[6], "Jest");
    EXPECT_EQ(v.network[7], "Brak");
    EXPECT_EQ(v.network[8], "00:00:00:00:00:00");
    EXPECT_EQ(v.network[9], "v1.5");

    s.network.wifiConnected = 0;
    // An all-zero IP shows as "None", and firmwareX10 65535 divides to "v6553.5".
    s.network.ip = {};
    s.network.firmwareX10 = 65535;
    v = view(s, Lang::English);
    EXPECT_EQ(v.network[0], "None");
    EXPECT_EQ(v.network[1], "not connected");
    EXPECT_EQ(v.wifiLevel, 0);
    EXPECT_EQ(v.network[9], "v6553.5");

    // In access-point mode (1) the connection row shows "---" and the level is 0, even with the
    // connected byte set.
    s.network.wifiMode = 1;
    s.network.wifiConnected = 1;
    v = view(s);
    EXPECT_EQ(v.network[1], "---");
    EXPECT_EQ(v.network[2], "punkt dostępowy");
    EXPECT_EQ(view(s, Lang::English).network[2], "access point");
    EXPECT_EQ(v.wifiLevel, 0);
    // Modes other than 1 and 2 show "---".
    s.network.wifiMode = 7;
    EXPECT_EQ(view(s).network[2], "---");

    // A TCP/IP module error blanks the table.
    s.troubles[1] = 0x80;
    v = view(s, Lang::English);
    EXPECT_EQ(v.network[0], "Error");
    for (std::size_t i = 1; i < v.network.size(); ++i)
        EXPECT_EQ(v.network[i], "---") << i;
    EXPECT_EQ(v.wifiLevel, 0);
}

TEST(StatusView, RemoteConnections)
{
    struct Case {
        uint8_t bits;
        const char* relay;
        const char* viaRelay;
        const char* local;
        const char* station;
    };
    // 0x80 is the relay link, with 0x02 naming Wi-Fi/LAN and 0x01 GPRS, which also fills the
    // via-relay row. 0x04 reads as one local link and 0x0C as two. 0x10 is the station, with 0x20
    // choosing Wi-Fi/LAN. Medium bits without 0x80 or 0x10 show nothing.
    const Case cases[] = {
        {0x00, "Brak", "Brak", "Brak", "Brak"},
        {0x80 | 0x02, "Jest,wifi/lan", "Brak", "Brak", "Brak"},
        {0x80 | 0x01, "Jest,gprs", "Jest", "Brak", "Brak"},
        {0x04, "Brak", "Brak", "1", "Brak"},
        {0x0C, "Brak", "Brak", "2", "Brak"},
        {0x10 | 0x20, "Brak", "Brak", "Brak", "Jest,wifi/lan"},
        {0x10, "Brak", "Brak", "Brak", "Jest,gprs"},
        {0x22, "Brak", "Brak", "Brak", "Brak"}, // medium bits alone
    };
    for (const Case& c : cases) {
        PanelStatus s;
        s.remote = c.bits;
        const StatusView v = view(s);
        EXPECT_EQ(v.remote[0], c.relay) << int(c.bits);
        EXPECT_EQ(v.remote[1], c.viaRelay) << int(c.bits);
        EXPECT_EQ(v.remote[2], c.local) << int(c.bits);
        EXPECT_EQ(v.remote[3], c.station) << int(c.bits);
    }
}

TEST(StatusView, EngineeringReport)
{
    const std::string answer = "AT+QENG?\r\r\n+QENG: \"servingcell\",\"NOCONN\"\r\n\r\nOK\r\n";
    const std::vector<uint8_t> raw(answer.begin(), answer.end());
    // The report follows a space, the timestamp and a space.
    EXPECT_EQ(engineeringReportText(raw, true, "05.03.2024 07:08:09"),
              " 05.03.2024 07:08:09 \r\n   servingcell , NOCONN \r\n\r\n ");

    // A full 512-byte report is taken whole; one byte more is refused.
    std::vector<uint8_t> full(512, 'a');
    full[511] = 'z';
    const std::string text = engineeringReportText(full, true, "T");
    // " T" takes two characters, so all 512 report bytes follow.
    EXPECT_EQ(text.size(), 2u + 512u);
    EXPECT_EQ(text.back(), 'z');
    full.push_back('b');
    // 513 bytes, or a clear report flag, give "---" instead of a truncated text.
    EXPECT_EQ(engineeringReportText(full, true, "T"), "---");
    EXPECT_EQ(engineeringReportText(raw, false, "T"), "---");

    // A NUL from the modem ends the text; other bytes are Windows-1250.
    const std::vector<uint8_t> nul = {'a', 0xB9, 0, 'b'};
    // The NUL drops the trailing 'b', and 0xB9 is converted to "ą".
    EXPECT_EQ(engineeringReportText(nul, true, "T"), " Taą");
    EXPECT_EQ(engineeringReportText({}, true, "T"), " T");
}

TEST(StatusView, MonitorMemoAndTrackers)
{
    std::vector<std::string> memo;
    // A false flag adds nothing.
    appendMonitorLine(memo, false, engineeringReportMissingText());
    EXPECT_TRUE(memo.empty());
    for (int i = 0; i < 2001; ++i)
        appendMonitorLine(memo, true, "r");
    EXPECT_EQ(memo.size(), 2001u);
    // The memo grows to 2001 lines; the next line clears it and starts again with that line alone.
    appendMonitorLine(memo, true, "last");
    EXPECT_EQ(memo, std::vector<std::string>{"last"});

    OutputChangeTracker outputs;
    // The first record has no earlier mask, so all 24 output bits count as changed.
    EXPECT_EQ(outputs.changed(0x5), 0xFFFFFFu); // first record: every icon
    EXPECT_EQ(outputs.changed(0x5), 0u);
    // 0x5 to 0x4 flips only bit 0; bit 24 is masked away.
    EXPECT_EQ(outputs.changed(0x01000004), 0x1u); // bit 24 is no output

    ServiceSwitchCounter counter;
    // In each round six records give no result, and the seventh gives one whose switchOn and
    // iconShown come from that record's flag. The second round shows the count starting again
    // after a result.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i < 7; ++i)
            EXPECT_FALSE(counter.onRecord(true).has_value()) << i;
        const auto on = counter.onRecord(round == 0);
        ASSERT_TRUE(on.has_value());
        EXPECT_EQ(on->switchOn, round != 0);
        EXPECT_EQ(on->iconShown, round == 0);
    }
}
