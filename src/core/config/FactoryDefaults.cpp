#include "core/config/FactoryDefaults.h"

#include "core/base/ByteOrder.h"
#include "core/config/Layout.h"
#include "core/text/SafeFormat.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <random>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace dm {
namespace {

using Bytes = std::span<uint8_t>;

void putF32(Bytes b, std::size_t off, float v)
{
    putU32(b, off, std::bit_cast<uint32_t>(v));
}

void clear(Bytes b)
{
    std::ranges::fill(b, uint8_t{0});
}

// 8-bit texts of the records: Polish letters become their base letters first,
// as every store of such a field does.
void put8bit(Bytes record, std::size_t off, std::size_t size, std::string_view text,
             Terminator t = Terminator::Required)
{
    writeCp1250Field(record.subspan(off, size), transliteratePolish(text), t);
}

void putUtf8(Bytes record, std::size_t off, std::size_t size, std::string_view text)
{
    writeUtf8Field(record.subspan(off, size), text, Terminator::Required);
}

// A keyed text; a language table holding an empty text for it falls back to Polish.
std::string numbered(std::string_view key, Lang lang, int n)
{
    return trFallback(key, lang) + std::to_string(n);
}

void systemRandomBytes(Bytes out)
{
#if defined(__linux__)
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == out.size())
        return;
#endif
    std::random_device device;
    for (auto& b : out)
        b = static_cast<uint8_t>(device());
}

// ------------------------------------------------------------ the steps

void defaultTest(Bytes r)
{
    r[0] = 0;  // no test
    r[1] = 0;  // every period
    r[2] = 24; // hours
    r[3] = 0;  // minutes
    r[4] = 1;  // phone 1
    put8bit(r, 5, 21, "System ok");
    r[26] = 1;
    r[27] = 8;
    r[28] = 1;
    r[29] = 8;
}

void defaultOpt(Bytes r)
{
    clear(r); // the PIN at 21 stays empty
    r[62] = 20;   // call time
    r[78] = 3;    // counter
    r[79] = 30;   // delete after
    r[81] = 1;    // GMT +1
    r[93] = 0xB2; // calling, sending SMS, SMS control, confirm SMS commands
    r[95] = 0x20; // dynamic battery test
    r[96] = 0x8F; // summer time, NTP, GSM time, screen editable, local app connections
    r[97] = 0x01; // push notifications
}

void defaultComm(Bytes r, const FactoryOptions& o)
{
    r[0] |= 0x03; // configuration by SMS, remote access over TCP/IP
    using namespace layout::comm;
    put8bit(r, Password, PasswordField, o.commPassword);
    put8bit(r, ServicePassword, ServicePasswordField, o.servicePassword);
    put8bit(r, TcpKey, TcpKeyField, generateTcpIpKey(o.randomBytes));
}

void defaultZones(Bytes r)
{
    clear(r);
    putU16(r, 22, 15); // zone 1 entry time
    putU16(r, 24, 30); // zone 1 exit time
}

void defaultWifi(Bytes r, const FactoryOptions& o)
{
    putU32(r, layout::wifi::Mode, 1); // active, access point
    put8bit(r, 8, 32, "Dravalon", Terminator::Optional);
    put8bit(r, 40, 64, o.wpaKey);
}

void defaultEvents(Bytes r)
{
    r[0] = 255; // SMS to every phone
    r[1] = 3;   // calls to phones 1 and 2
    r[3] = 0;
    put8bit(r, 4, 31, "Alarm!");
    r[40] = 4; // push
    r[86] = 0;
    r[87] = 1;
    r[88] = 1;
    put8bit(r, 98, 31, "Uzbrojono system!");
    r[134] = 4;
    put8bit(r, 141, 31, "Rozbrojono system!");
    r[180] = 0;
    r[181] = 1;
    r[182] = 1;
    r[368] = 1;
    r[462] = 1;
    r[463] = 0;
    r[650] = 1;
    r[744] = 1;
    r[838] = 0;
    r[932] = 0;
}

void defaultAnalog(Bytes r)
{
    std::fill_n(r.begin(), 4, uint8_t{0});
    r[22] = 2; // no alarm (a)
    r[23] = 2; // no alarm (b)
    putF32(r, 36, 1.0f); // hysteresis
    putUtf8(r, 40, 6, "V");
    putU16(r, 46, 0);
    putF32(r, 48, 0.0f);
    putU16(r, 52, 10000);
    putF32(r, 56, 10.0f);
}

void defaultWire(Bytes r, Lang lang)
{
    clear(r);
    for (int k = 1; k <= 2; ++k) {
        const Bytes s = r.subspan(228 * static_cast<std::size_t>(k - 1), 228);
        putUtf8(s, 0, 21, formatKey("IDS_431", lang, {k}));
        putF32(s, 24, 99.0f);
        putF32(s, 28, 0.0f);
        putF32(s, 32, 10.0f);
        putF32(s, 36, 1.0f);
        s[40] = 2;
        s[41] = 2;
        putU16(s, 216, 30);
        s[218] = 0;
    }
}

void defaultHumidity(Bytes r, Lang lang)
{
    clear(r);
    for (int k = 1; k <= 2; ++k) {
        const Bytes s = r.subspan(168 * static_cast<std::size_t>(k - 1), 168);
        putUtf8(s, 0, 21, formatKey("IDS_431", lang, {k}));
        s[21] = 80; // threshold (a), %RH
        s[22] = 20; // threshold (b)
        s[23] = 5;  // hysteresis
        s[24] = 2;
        s[25] = 2;
        putU16(s, 156, 30);
    }
}

void defaultThermostat(Bytes r)
{
    clear(r);
    r[32] = 1;
    r[33] = 1;
    r[34] = 1;
    const float levels[] = {23.0f, 21.0f, 20.0f, 19.0f, 10.0f};
    for (std::size_t i = 0; i < 5; ++i)
        putF32(r, 40 + 4 * i, levels[i]);
    // wake-up, away, return, night: hour, minute, level
    const uint8_t day[12] = {6, 0, 0, 7, 30, 3, 16, 0, 1, 22, 0, 2};
    for (std::size_t d = 0; d < 7; ++d)
        std::ranges::copy(day, r.begin() + 60 + 12 * static_cast<std::ptrdiff_t>(d));
}

void defaultInputs(Bytes r, Lang lang)
{
    clear(r);
    using namespace layout::input;
    for (int n = 1; n <= static_cast<int>(Count); ++n) {
        const Bytes in = r.subspan(RecordSize * static_cast<std::size_t>(n - 1), RecordSize);
        putUtf8(in, Name, NameField, numbered("IDS_481", lang, n));
        in[Type] = 16;   // wiring NO, type 3 (delayed)
        in[InZone1] = 1;
        putU16(in, 26, 500);
    }
}

void defaultOutputs(Bytes r, Lang lang)
{
    clear(r);
    using namespace layout::out;
    for (int n = 1; n <= static_cast<int>(Count); ++n) {
        const Bytes out = r.subspan(RecordSize * static_cast<std::size_t>(n - 1), RecordSize);
        putUtf8(out, Name, NameField, numbered("IDS_482", lang, n));
        putU32(out, 36, 360);
        out[94] = 1;
    }
}

void defaultTimers(Bytes r)
{
    for (std::size_t k = 0; k < 4; ++k) {
        const Bytes t = r.subspan(162 * k, 162);
        t[0] = 5; // off
        t[1] = 1; // one moment
        // Moment 1: only its own bits, the rest stays.
        const Bytes m = t.subspan(2, 8);
        m[0] = static_cast<uint8_t>(m[0] | 0x01);          // "1 ON"
        m[4] = static_cast<uint8_t>((m[4] & ~0x3F) | 3);   // 03
        m[5] = static_cast<uint8_t>((m[5] & ~0x3F) | 50);  // :50
        m[6] = static_cast<uint8_t>(m[6] & ~0x3F);         // :00
        m[7] = static_cast<uint8_t>((m[7] & ~0x07) | 1);   // Monday
    }
}

// The logic creator right after its reset: no rules, one row in every table.
void defaultLogic(Bytes bin, Bytes text)
{
    clear(bin);
    bin[320] = 1; // start-value rows
    for (std::size_t rule = 0; rule < 10; ++rule) {
        const Bytes rec = bin.subspan(324 + 520 * rule, 520);
        rec[516] = 1;
        rec[517] = 1;
        rec[518] = 1;
    }
    putU32(bin, 5524, 0); // rule 0 selected
    for (std::size_t rule = 0; rule < 10; ++rule)
        put8bit(bin, 5838 + 21 * rule, 21, "----");
    bin[6212] = 1; // time-relay rows
    clear(text);   // no script
}

void defaultShutters(Bytes r)
{
    clear(r);
    for (std::size_t k = 0; k < 16; ++k)
        r[32 * k + 28] = static_cast<uint8_t>(k + 1);
    const Bytes group1 = r.subspan(512, 34);
    putU16(group1, 22, 0x0001); // shutter 1
    group1[31] = 0x04;          // local inputs control the group
}

struct ModuleDefault {
    uint8_t address, inputs, firstInput, outputs, firstOutput, byte6;
};

constexpr std::array<ModuleDefault, layout::dev::Slots> kModules{{
    {171, 2, 8, 0, 0, 0},     // DXT:1
    {172, 2, 10, 0, 0, 0},    // DXT:2
    {173, 2, 12, 0, 0, 0},    // DXT:3
    {174, 2, 14, 0, 0, 0},    // DXT:4
    {0, 8, 16, 0, 0, 0},      // KIM-8
    {224, 16, 32, 16, 24, 118}, // NXx-Brisa
    {204, 0, 0, 0, 0, 0},     // QPS-LITE
    {238, 0, 0, 0, 0, 4},     // RQ-4
    {49, 8, 24, 0, 0, 0},     // KIM-8R:1
    {52, 8, 32, 0, 0, 0},     // KIM-8R:2
    {33, 0, 0, 8, 8, 0},      // KOM-8R:1
    {36, 0, 0, 8, 16, 0},     // KOM-8R:2
    {225, 16, 32, 16, 16, 255}, // NXm-Lin
    {0, 0, 0, 0, 0, 0},       // empty slot
}};

void defaultModules(Bytes r)
{
    clear(r); // every module absent
    using namespace layout::dev;
    for (std::size_t m = 0; m < kModules.size(); ++m) {
        const Bytes e = r.subspan(EntrySize * m, EntrySize);
        const ModuleDefault& d = kModules[m];
        e[Address] = d.address;
        e[InputCount] = d.inputs;
        e[FirstInput] = d.firstInput;
        e[OutputCount] = d.outputs;
        e[FirstOutput] = d.firstOutput;
        e[6] = d.byte6;
        e[14] = 2;
    }
}

void defaultMonitoring(Bytes r)
{
    clear(r); // monitoring off, protocol 0, event format 0
    putU16(r, 168, 120);
    r[173] = 'w';
    r[174] = 'g';
    r[175] = 's';
    // Input events: alarm, tamper, tamper end, block, unblock for every input.
    for (std::size_t off : {196u, 204u, 208u, 212u, 216u})
        putU32(r, off, 0xFFFFFFFFu);
    putU32(r, 228, 0x00FFFFFFu); // all 24 system events
}

} // namespace

std::string generateTcpIpKey(const std::function<void(std::span<uint8_t>)>& randomBytes)
{
    std::array<uint8_t, 8> raw{};
    if (randomBytes)
        randomBytes(raw);
    else
        systemRandomBytes(raw);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (uint8_t b : raw) {
        key.push_back(kHex[b >> 4]);
        key.push_back(kHex[b & 0x0F]);
    }
    return key;
}

std::string tcpIpKey(const WorkingRecords& records)
{
    return std::string(fieldBytes(records[Sec::COMM].subspan(layout::comm::TcpKey, layout::comm::TcpKeySize)));
}

void resetTouchPanelSettings(WorkingRecords& records)
{
    static constexpr Sec kPanels[] = {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4};
    static constexpr uint8_t kShownZones[] = {1, 2, 0, 0};
    for (std::size_t p = 0; p < 4; ++p) {
        const Bytes r = records[kPanels[p]];
        clear(r);
        for (std::size_t i = 0; i < 32; ++i)
            r[72 + i] = static_cast<uint8_t>(i + 1);
        r[120] = 32;
        r[61] = kShownZones[p];
        r[62] = kShownZones[p];
        // exit and entry time signalling, key sounds, housing tamper
        r[24] = 1;
        r[25] = 1;
        r[26] = 1;
        r[28] = 1;
    }
}

void defaultScreenBlock(std::span<uint8_t> block)
{
    if (block.size() != kScreenSlotSize)
        return;
    clear(block);
    constexpr std::size_t kWidget = 46;
    for (std::size_t i = 0; i < 30; ++i) {
        const Bytes w = block.subspan(kWidget * i, kWidget);
        putU16(w, 2, static_cast<uint16_t>(28 + 88 * (i % 5)));
        putU16(w, 4, static_cast<uint16_t>(18 + 77 * ((i % 15) / 5)));
        w[6] = static_cast<uint8_t>(i / 15);
    }
    auto widget = [&](std::size_t i, uint8_t type, uint8_t p37 = 0, uint8_t p38 = 0) {
        const Bytes w = block.subspan(kWidget * i, kWidget);
        w[0] = type;
        w[37] = p37;
        w[38] = p38;
    };
    widget(0, 1, 1, 1);      // arm full: zone 1, code required
    widget(1, 3, 1, 1);      // disarm
    widget(2, 2, 1, 1);      // arm night
    widget(3, 4, 255);       // outputs 1-8
    widget(4, 7, 255, 3);    // inputs 1-10
    widget(5, 8);            // plan
    for (std::size_t i = 6; i < 12; ++i)
        widget(i, static_cast<uint8_t>(10 + (i - 6))); // passwords .. analog input
}

void newConfiguration(Configuration& config, const FactoryOptions& options)
{
    WorkingRecords& rec = config.records();
    const Lang lang = options.lang;

    // 1
    clear(rec[Sec::TEL]);
    clear(rec[Sec::EMAIL]);
    putU32(rec[Sec::LOGBIN], 5524, 0);
    // 2
    defaultTest(rec[Sec::TEST]);
    defaultOpt(rec[Sec::OPT]);
    defaultComm(rec[Sec::COMM], options);
    defaultZones(rec[Sec::STREFY]);
    defaultWifi(rec[Sec::WIFI], options);
    put8bit(rec.ntpHost(), 0, napis::NtpHostSize, options.ntpHost, Terminator::Optional);
    defaultEvents(rec[Sec::EVNT]);
    // 3, 4
    defaultAnalog(rec[Sec::ANINP]);
    defaultWire(rec[Sec::WIRE], lang);
    defaultHumidity(rec[Sec::HUMI], lang);
    defaultThermostat(rec[Sec::TERMOST]);
    // 5: the radio controller's keyfob block
    rec.keyfobs().fill(0);
    // 6, 7
    defaultInputs(rec[Sec::INPUT], lang);
    defaultOutputs(rec[Sec::OUT], lang);
    defaultTimers(rec[Sec::TIMR]);
    // 8
    defaultLogic(rec[Sec::LOGBIN], rec[Sec::LOGTXT]);
    // 9, 10
    defaultShutters(rec[Sec::SHUTT]);
    defaultModules(rec[Sec::DEV]);
    // 11
    resetTouchPanelSettings(rec);
    // 12, 13: the RQ-4 outputs' modes live on its page only
    clear(rec[Sec::M_RQ4]);
    clear(rec[Sec::APCFG]);
    // 14
    defaultMonitoring(rec[Sec::GPRSCFG]);
    // 15
    for (std::size_t p = 0; p < 4; ++p)
        defaultScreenBlock(config.screen().subspan(p * kScreenSlotSize, kScreenSlotSize));
    // 16
    config.showAll();
}

} // namespace dm
