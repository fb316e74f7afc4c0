/*
 * Decodes the panel's binary status record into a PanelStatus, encodes it back, and turns it into
 * the status screen's translated text rows; it also holds helpers for the modem engineering report
 * and two small trackers. decodeStatus reads named fields at fixed offsets. It keeps each
 * remaining bit of the main block and the network block in otherMain and other, chosen by
 * compile-time masks. encodeStatus rebuilds those blocks by writing the kept bits first and the
 * fields on top. renderStatus works only from a decoded PanelStatus and the modem session, and
 * threeDigits formats the fractional numbers it shows.
 */
#include "core/status/StatusRecord.h"

#include "core/base/ByteOrder.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace dm {
namespace {

// Offsets in the record.
constexpr std::size_t kViolated = 0, kTampered = 8, kBlocked = 16, kFailed = 24;
// Each zone takes 8 bytes from 76. Its state is in the low nibble of the first byte and its
// night-armed flag in bit 3 of the second.
constexpr std::size_t kOutputs = 48, kTroubles = 68, kZones = 76, kZoneSize = 8;
// Each temperature sensor takes 16 bytes from 120. Bit 6 of byte 0 says it has humidity, bytes
// 8-11 hold the float reading and byte 12 the humidity.
constexpr std::size_t kAnalog = 112, kTemps = 120, kTempSize = 16;
// Bytes 187 and 189 belong to no field, so they survive only through otherMain.
constexpr std::size_t kModemState = 184, kModemActivity = 185, kModemFlags = 186, kSignal = 188;
constexpr std::size_t kEmail = 190, kOperator = 191, kDc = 200, kSensorV = 202, kModemV = 204;
constexpr std::size_t kSystemFlags = 206, kClock = 208;
constexpr std::size_t kEditorLive = 607, kPowerModule = 611, kRadioDevices = 629, kTouchPanels = 747;
constexpr std::size_t kRadioSensors = 795, kControllerState = 827;

// Offsets in the network module block.
constexpr std::size_t kNetMode = 0, kNetConnected = 4, kNetLevel = 8, kNetWifiMac = 9, kNetLan = 16;
constexpr std::size_t kNetCable = 20, kNetLanMac = 24, kNetIp = 32, kNetInternet = 60, kNetVersion = 80;

// Overwrites the n bytes from off with `bits` rather than OR-ing them, so each byte's mask is set
// once. Partial bytes such as a zone's 0x0F and 0x08 keep their other bits in otherMain.
template <std::size_t N>
constexpr void markBytes(std::array<uint8_t, N>& m, std::size_t off, std::size_t n, uint8_t bits = 0xFF)
{
    for (std::size_t i = 0; i < n; ++i)
        m[off + i] = bits;
}

// Bits of the main block that the decoded fields own; the rest goes to otherMain.
constexpr std::array<uint8_t, kStatusMainSize> mainMask()
{
    std::array<uint8_t, kStatusMainSize> m{};
    markBytes(m, kViolated, 32);
    markBytes(m, kOutputs, 4);
    markBytes(m, kTroubles, 8);
    for (std::size_t z = 0; z < 2; ++z) {
        markBytes(m, kZones + z * kZoneSize, 1, 0x0F);
        markBytes(m, kZones + z * kZoneSize + 1, 1, 0x08);
    }
    markBytes(m, kAnalog, 4);
    for (std::size_t t = 0; t < 2; ++t) {
        markBytes(m, kTemps + t * kTempSize, 1, 0x40);
        markBytes(m, kTemps + t * kTempSize + 8, 5);
    }
    markBytes(m, kModemState, 3);
    markBytes(m, kSignal, 1);
    markBytes(m, kEmail, 1 + 9 + 6 + 1);
    markBytes(m, kClock, 6);
    return m;
}

// Marks 0-14 (mode, connected, level, WiFi MAC), 16-29 (LAN present, cable, LAN MAC), the IP, the
// internet word and the 16-bit firmware version. The gaps between them stay in `other`.
constexpr std::array<uint8_t, kStatusNetworkSize> networkMask()
{
    std::array<uint8_t, kStatusNetworkSize> m{};
    markBytes(m, kNetMode, 9 + 6);
    markBytes(m, kNetLan, 8 + 6);
    markBytes(m, kNetIp, 4);
    markBytes(m, kNetInternet, 4);
    markBytes(m, kNetVersion, 2);
    return m;
}

// Computed at compile time, so decoding and encoding use the same bit split and a record
// round-trips byte for byte when no field changes.
constexpr auto kMainMask = mainMask();
constexpr auto kNetworkMask = networkMask();

// Low 32-bit word at off, high word at off + 4.
uint64_t getU64(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint64_t>(getU32(b, off)) | (static_cast<uint64_t>(getU32(b, off + 4)) << 32);
}

void putU64(std::span<uint8_t> b, std::size_t off, uint64_t v)
{
    putU32(b, off, static_cast<uint32_t>(v));
    putU32(b, off + 4, static_cast<uint32_t>(v >> 32));
}

// Reinterprets the 32 bits read as a float without numeric conversion. putFloat does the reverse,
// so a NaN or -0.0 survives a round trip.
float getFloat(std::span<const uint8_t> b, std::size_t off)
{
    return std::bit_cast<float>(getU32(b, off));
}

void putFloat(std::span<uint8_t> b, std::size_t off, float v)
{
    putU32(b, off, std::bit_cast<uint32_t>(v));
}

// Copies exactly N bytes, the size of the destination array. The caller must make sure off + N
// lies inside src.
template <std::size_t N>
void copyFrom(std::array<uint8_t, N>& dst, std::span<const uint8_t> src, std::size_t off)
{
    std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(off), N, dst.begin());
}

template <std::size_t N>
void copyTo(std::span<uint8_t> dst, std::size_t off, const std::array<uint8_t, N>& src)
{
    std::copy(src.begin(), src.end(), dst.begin() + static_cast<std::ptrdiff_t>(off));
}

std::string yesNo(bool yes, Lang lang)
{
    return tr(yes ? "IDS_185" : "IDS_186", lang);
}

// Lowercase hex pairs joined by colons, for example "00:1a:2b:3c:4d:5e".
std::string macText(const std::array<uint8_t, 6>& m)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

std::string numberText(long long v)
{
    return std::to_string(v);
}

// Shown in volts. For example, 12345 mV becomes 12.345 and threeDigits prints "12.3".
std::string millivoltsText(uint16_t mv)
{
    return threeDigits(mv / 1000.0);
}

// Relay server and monitoring station rows: "Jest" and the medium, or "Brak".
std::string connectionText(bool connected, bool wifiLan, Lang lang)
{
    // A missing connection shows only the negative word. A present one adds the medium: the
    // translated WiFi/LAN text or the literal ",gprs".
    if (!connected)
        return yesNo(false, lang);
    // The other medium has no text of its own in the language tables.
    return yesNo(true, lang) + (wifiLan ? tr("IDS_372", lang) : std::string(",gprs"));
}

} // namespace

// A half-open range: kStatusMinLength is accepted, kStatusLengthLimit is not.
bool statusLengthAccepted(std::size_t received)
{
    return received >= kStatusMinLength && received < kStatusLengthLimit;
}

std::string PanelStatus::operatorText() const
{
    return readCp1250Field(operatorName);
}

bool PanelStatus::modulePresent(std::size_t slot) const
{
    // The bound check comes before the index, so a slot past kModuleSlots reads nothing and counts
    // as absent.
    return slot < kModuleSlots && modules[slot * kModuleEntrySize + layout::dev::Present] != 0;
}

std::optional<PanelStatus> decodeStatus(std::span<const uint8_t> r, uint8_t panelSoftVersion)
{
    // A record of rejected length yields no status at all rather than a partial one.
    if (!statusLengthAccepted(r.size()))
        return std::nullopt;
    PanelStatus s;
    s.violated = getU64(r, kViolated);
    s.tampered = getU64(r, kTampered);
    s.blocked = getU64(r, kBlocked);
    s.failed = getU64(r, kFailed);
    s.outputs = getU32(r, kOutputs);
    copyFrom(s.troubles, r, kTroubles);
    for (std::size_t z = 0; z < 2; ++z) {
        const std::size_t o = kZones + z * kZoneSize;
        s.zones[z].state = r[o] & 0x0F;
        s.zones[z].nightArmed = r[o + 1] & 0x08;
    }
    s.analog = getFloat(r, kAnalog);
    for (std::size_t t = 0; t < 2; ++t) {
        const std::size_t o = kTemps + t * kTempSize;
        s.temperatures[t].hasHumidity = r[o] & 0x40;
        s.temperatures[t].temperature = getFloat(r, o + 8);
        s.temperatures[t].humidity = r[o + 12];
    }
    s.modemState = r[kModemState];
    s.modemActivity = r[kModemActivity];
    s.modemFlags = r[kModemFlags];
    s.signalQuality = r[kSignal];
    s.emailSending = r[kEmail];
    copyFrom(s.operatorName, r, kOperator);
    s.dcMilliVolts = getU16(r, kDc);
    s.sensorMilliVolts = getU16(r, kSensorV);
    s.modemMilliVolts = getU16(r, kModemV);
    s.systemFlags = r[kSystemFlags];
    copyFrom(s.clock, r, kClock);
    // Keeps only the bits the mask leaves to no field. The same bits are cleared again in
    // encodeStatus, so fields and leftovers never overlap.
    for (std::size_t i = 0; i < kStatusMainSize; ++i)
        s.otherMain[i] = static_cast<uint8_t>(r[i] & ~kMainMask[i]);

    s.remote = r[kStatusRemoteOffset];

    const auto net = r.subspan(kStatusNetworkOffset, kStatusNetworkSize);
    NetworkModuleStatus& n = s.network;
    n.wifiMode = getU32(net, kNetMode);
    n.wifiConnected = getU32(net, kNetConnected);
    n.wifiLevel = net[kNetLevel];
    copyFrom(n.wifiMac, net, kNetWifiMac);
    n.lanPresent = getU32(net, kNetLan);
    n.lanCable = getU32(net, kNetCable);
    copyFrom(n.lanMac, net, kNetLanMac);
    copyFrom(n.ip, net, kNetIp);
    n.internet = getU32(net, kNetInternet);
    n.firmwareX10 = getU16(net, kNetVersion);
    for (std::size_t i = 0; i < kStatusNetworkSize; ++i)
        n.other[i] = static_cast<uint8_t>(net[i] & ~kNetworkMask[i]);

    for (std::size_t i = 0; i < s.lines.size(); ++i)
        s.lines[i] = getU16(r, kStatusLinesOffset + 2 * i);
    copyFrom(s.modules, r, kStatusModulesOffset);
    copyFrom(s.editorLive, r, kEditorLive);
    copyFrom(s.powerModule, r, kPowerModule);
    copyFrom(s.radioDevices, r, kRadioDevices);
    copyFrom(s.touchPanels, r, kTouchPanels);
    copyFrom(s.radioSensors, r, kRadioSensors);
    copyFrom(s.controllerState, r, kControllerState);

    // The extended tail is decoded only when both the panel software is new enough and the record
    // is long enough. A long record from older software leaves `extended` empty.
    if (panelSoftVersion >= kStatusExtendedFromVersion && r.size() >= kStatusExtendedLength) {
        s.extended.emplace();
        copyFrom(*s.extended, r, kStatusExtendedOffset);
    }
    return s;
}

std::vector<uint8_t> encodeStatus(const PanelStatus& s)
{
    // Zero-filled and sized by whether an extended tail exists. Any byte no step below writes
    // stays zero.
    std::vector<uint8_t> out(s.extended ? kStatusExtendedLength : kStatusMinLength, 0);
    const std::span<uint8_t> r(out);
    for (std::size_t i = 0; i < kStatusMainSize; ++i)
        r[i] = static_cast<uint8_t>(s.otherMain[i] & ~kMainMask[i]);
    putU64(r, kViolated, s.violated);
    putU64(r, kTampered, s.tampered);
    putU64(r, kBlocked, s.blocked);
    putU64(r, kFailed, s.failed);
    putU32(r, kOutputs, s.outputs);
    copyTo(r, kTroubles, s.troubles);
    for (std::size_t z = 0; z < 2; ++z) {
        const std::size_t o = kZones + z * kZoneSize;
        // Only the low nibble of the state is stored. The high nibble comes from otherMain.
        r[o] = static_cast<uint8_t>(r[o] | (s.zones[z].state & 0x0F));
        if (s.zones[z].nightArmed)
            r[o + 1] = static_cast<uint8_t>(r[o + 1] | 0x08);
    }
    putFloat(r, kAnalog, s.analog);
    for (std::size_t t = 0; t < 2; ++t) {
        const std::size_t o = kTemps + t * kTempSize;
        if (s.temperatures[t].hasHumidity)
            r[o] = static_cast<uint8_t>(r[o] | 0x40);
        putFloat(r, o + 8, s.temperatures[t].temperature);
        // The humidity byte lies inside the masked 8-12 span, so writing it whole loses no
        // leftover bits.
        r[o + 12] = s.temperatures[t].humidity;
    }
    r[kModemState] = s.modemState;
    r[kModemActivity] = s.modemActivity;
    r[kModemFlags] = s.modemFlags;
    r[kSignal] = s.signalQuality;
    r[kEmail] = s.emailSending;
    copyTo(r, kOperator, s.operatorName);
    putU16(r, kDc, s.dcMilliVolts);
    putU16(r, kSensorV, s.sensorMilliVolts);
    putU16(r, kModemV, s.modemMilliVolts);
    r[kSystemFlags] = s.systemFlags;
    copyTo(r, kClock, s.clock);

    r[kStatusRemoteOffset] = s.remote;

    const auto net = r.subspan(kStatusNetworkOffset, kStatusNetworkSize);
    const NetworkModuleStatus& n = s.network;
    for (std::size_t i = 0; i < kStatusNetworkSize; ++i)
        net[i] = static_cast<uint8_t>(n.other[i] & ~kNetworkMask[i]);
    putU32(net, kNetMode, n.wifiMode);
    putU32(net, kNetConnected, n.wifiConnected);
    net[kNetLevel] = n.wifiLevel;
    copyTo(net, kNetWifiMac, n.wifiMac);
    putU32(net, kNetLan, n.lanPresent);
    putU32(net, kNetCable, n.lanCable);
    copyTo(net, kNetLanMac, n.lanMac);
    copyTo(net, kNetIp, n.ip);
    putU32(net, kNetInternet, n.internet);
    putU16(net, kNetVersion, n.firmwareX10);

    for (std::size_t i = 0; i < s.lines.size(); ++i)
        putU16(r, kStatusLinesOffset + 2 * i, s.lines[i]);
    copyTo(r, kStatusModulesOffset, s.modules);
    copyTo(r, kEditorLive, s.editorLive);
    copyTo(r, kPowerModule, s.powerModule);
    copyTo(r, kRadioDevices, s.radioDevices);
    copyTo(r, kTouchPanels, s.touchPanels);
    copyTo(r, kRadioSensors, s.radioSensors);
    copyTo(r, kControllerState, s.controllerState);
    if (s.extended)
        copyTo(r, kStatusExtendedOffset, *s.extended);
    return out;
}

// ---- display ----------------------------------------------------------------------

std::string threeDigits(double v)
{
    // NaN and infinities print as the fixed text instead of digits.
    if (!std::isfinite(v))
        return std::string(kFixedText);
    // -0.0 compares equal to 0.0, so this assignment turns negative zero positive before
    // formatting.
    if (v == 0.0)
        v = 0.0; // no "-0.00"
    // The decimal exponent after rounding to 3 digits decides the decimals,
    // so 9.996 becomes "10.0", not "10.00". to_chars ignores the locale.
    char buf[400];
    // The buffer is large enough for fixed notation of any finite double, whose integer part can
    // run past 300 digits. Scientific format with 2 decimals gives three significant digits, for
    // example 0.0123 → "1.23e-02".
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 2);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = sci.find('e');
    int exponent = 0;
    // Parses the digits after the sign in "e+01" or "e-02" and applies the sign by hand.
    if (e != std::string_view::npos && e + 2 < sci.size()) {
        std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), exponent);
        if (sci[e + 1] == '-')
            exponent = -exponent;
    }
    // Decimals = 2 − exponent, never negative. For example, 9.996 → "1.00e+01", exponent 1, one
    // decimal, "10.0". Or 0.0123 → exponent −2, four decimals, "0.0123". Or 123.4 → "123".
    const int decimals = std::max(0, 2 - exponent);
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return std::string(kFixedText);
    return std::string(buf, res.ptr);
}

std::string resistanceText(uint16_t ohms, Lang lang)
{
    // Compared in ohm: 0.05 kohm or less is a short, 10 kohm or more open.
    if (ohms <= 50)
        return tr("IDS_363", lang);
    if (ohms >= 10000)
        return tr("IDS_362", lang);
    // For example, 4700 Ω becomes 4.7 and prints as "4.70".
    return threeDigits(ohms / 1000.0);
}

std::string zoneText(const ZoneStatus& zone, bool serviceMode, Lang lang)
{
    // Service mode hides the zone state behind one text.
    if (serviceMode)
        return tr("IDS_544", lang);
    switch (zone.state) {
    case 1:
        return tr("IDS_257", lang);
    case 2:
        // State 2 with the night flag uses the same text as state 6. Without the flag it has its
        // own text.
        return tr(zone.nightArmed ? "IDS_550" : "IDS_546", lang);
    case 3:
        return tr("IDS_547", lang);
    case 4:
        return tr("IDS_548", lang);
    case 5:
        return tr("IDS_549", lang);
    case 6:
        return tr("IDS_550", lang);
    default:
        return "???";
    }
}

std::string temperatureText(const TempSensorStatus& sensor, Lang lang)
{
    // Two exact readings, −999 and 85, each get their own text before any number is printed.
    if (sensor.temperature == -999.0f)
        return tr("IDS_433", lang);
    if (sensor.temperature == 85.0f)
        return tr("IDS_530", lang);
    std::string text = threeDigits(sensor.temperature);
    // Humidity 255 means no value. Otherwise, 21.5 with 40 prints "21.5 40[%]".
    if (sensor.hasHumidity && sensor.humidity != 255)
        text += " " + numberText(sensor.humidity) + "[%]";
    return text;
}

std::string clockText(const PanelStatus& s, Lang lang)
{
    // An unset clock shows a text. Otherwise the year byte is offset from 2000 and the rest print
    // as two-digit fields.
    if (!s.clockSet())
        return tr("IDS_306", lang);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", s.clock[0] + 2000u, unsigned(s.clock[1]),
                  unsigned(s.clock[2]), unsigned(s.clock[3]), unsigned(s.clock[4]), unsigned(s.clock[5]));
    return buf;
}

int signalBars(int q)
{
    // Uses the modem's 0-31 quality scale, where 99 means unknown. 2-10 gives 1 bar, 11-18 gives
    // 2, 19-24 gives 3, 25-30 gives 4 and 31 gives 5. Values 0 and 1 give none.
    if (q < 2 || q == 99)
        return 0;
    if (q <= 10)
        return 1;
    if (q < 19)
        return 2;
    if (q < 25)
        return 3;
    if (q <= 30)
        return 4;
    if (q == 31)
        return 5;
    return 0; // outside the modem's scale
}

std::optional<int> signalDbm(int q)
{
    if (q < 0 || q > 31)
        return std::nullopt;
    // 0 maps to −113 dBm and 31 to −51. For example, q = 20 gives −73.
    return -113 + 2 * q;
}

std::string modemStatusText(const PanelStatus& s, bool identifiedLte, Lang lang)
{
    const uint8_t m = s.modemState;
    // Once the session has identified an LTE modem, a status without the LTE flag shows the
    // no-modem text before any state bit is read.
    if (identifiedLte && !s.lteModem())
        return tr("DM_STATUS_NO_MODEM", lang);
    // The base text comes from bit 7, then bit 0. Bits 2, 3, 4 and 5 override it in that order, so
    // only the lowest of them that is set counts.
    const char* key = (m & 0x80) ? "IDS_183" : (m & 0x01) ? "IDS_532" : "IDS_531";
    if (m & 0x04)
        key = "IDS_534";
    else if (m & 0x08)
        key = "IDS_507";
    else if (m & 0x10)
        key = "IDS_508";
    else if (m & 0x20)
        key = "IDS_537";
    return tr(key, lang);
}

StatusView renderStatus(const PanelStatus& s, const ModemSession& modem, Lang lang)
{
    StatusView v;

    // Inputs: blocked, tamper, failure, violated, in this priority.
    for (std::size_t i = 0; i < v.inputs.size(); ++i) {
        const uint64_t bit = 1ULL << i;
        InputRow& row = v.inputs[i];
        if (s.blocked & bit) {
            row.icon = 2;
            row.state = tr("IDS_375", lang);
        } else if (s.tampered & bit) {
            row.icon = 3;
            row.state = tr("IDS_376", lang);
        } else if (s.failed & bit) {
            row.icon = 4;
            row.state = tr("IDS_291", lang);
        } else if (s.violated & bit) {
            row.icon = 1;
            row.state = tr("IDS_382", lang);
        } else {
            row.icon = 0;
            row.state = "ok";
        }
        row.resistance = resistanceText(s.lines[i], lang);
    }
    for (std::size_t i = 0; i < v.outputs.size(); ++i)
        v.outputs[i] = (s.outputs >> i) & 1u;

    v.serviceMode = s.serviceMode();
    for (std::size_t z = 0; z < 2; ++z)
        v.zones[z] = zoneText(s.zones[z], v.serviceMode, lang);

    // Power table.
    v.power[0] = millivoltsText(s.dcMilliVolts);
    v.power[1] = yesNo(s.acPresent(), lang);
    v.power[2] = temperatureText(s.temperatures[0], lang);
    v.power[3] = temperatureText(s.temperatures[1], lang);
    v.power[4] = threeDigits(s.analog);
    v.power[5] = clockText(s, lang);
    v.power[6] = millivoltsText(s.sensorMilliVolts);
    v.power[7] = millivoltsText(s.modemMilliVolts);
    // The gauge may convert to an integer: keep the value finite and in range.
    v.analogGauge = std::isfinite(s.analog) ? std::clamp(static_cast<double>(s.analog), -1e9, 1e9) : 0.0;

    // Modem table.
    const bool registered = s.modemState & 0x01;
    v.signalBars = signalBars(s.signalQuality);
    v.modem[0] = modemStatusText(s, modem.lte, lang);
    v.modem[1] = s.operatorText();
    // The modem reports a quality of 0..31; the level is shown in dBm (always negative).
    const std::optional<int> dbm = signalDbm(s.signalQuality);
    // Unregistered shows only the fixed text. Registered with q = 20 shows "-73", the unit text
    // and " (3/5)". A registered quality outside 0-31 shows the fixed text with " (0/5)".
    v.modem[2] = !registered ? std::string(kFixedText)
                 : dbm     ? numberText(*dbm) + tr("IDS_528", lang) + " (" + numberText(v.signalBars) + "/5)"
                           : std::string(kFixedText) + " (0/5)";
    v.modem[3] = yesNo(s.modemActivity & 0x20, lang);
    if (s.emailSending)
        v.modem[4] = tr("IDS_315", lang);
    else if (s.modemState & 0x40)
        v.modem[4] = tr("IDS_316", lang);
    else if (s.modemActivity & 0x08)
        v.modem[4] = tr("IDS_318", lang);
    else if (s.modemActivity & 0x10)
        v.modem[4] = tr("IDS_319", lang);
    else
        v.modem[4] = kFixedText;
    // Without an LTE modem the type stands alone; a "---" prefix would read as part of it.
    v.modem[5] = (s.lteModem() ? std::string("modem LTE ") : std::string()) + modem.type;
    v.modem[6] = modem.software;

    // Network module table.
    const NetworkModuleStatus& n = s.network;
    // A network module error fills all rows with the fixed text except row 0, which shows the
    // error text. The WiFi level is then forced to 0.
    if (s.tcpModuleError()) {
        v.network.fill(std::string(kFixedText));
        v.network[0] = tr("IDS_4", lang);
        v.wifiLevel = 0;
    } else {
        if (n.ip == std::array<uint8_t, 4>{}) {
            v.network[0] = tr("IDS_354", lang);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%i.%i.%i.%i", n.ip[0], n.ip[1], n.ip[2], n.ip[3]);
            v.network[0] = buf;
        }
        // Only mode 2 has a connection state and signal level. In other modes both rows show the
        // fixed text and the level is 0.
        const bool client = n.wifiMode == 2;
        if (client && n.wifiConnected != 0) {
            v.network[1] = tr("IDS_359", lang);
            v.wifiLevel = n.wifiLevel;
            v.network[3] = numberText(n.wifiLevel);
        } else if (client) {
            v.network[1] = tr("IDS_357", lang);
            v.wifiLevel = 0;
            v.network[3] = "0";
        } else {
            v.network[1] = kFixedText;
            v.wifiLevel = 0;
            v.network[3] = kFixedText;
        }
        switch (n.wifiMode) {
        case 0:
            v.network[2] = tr("IDS_286", lang);
            break;
        case 1:
            v.network[2] = tr("IDS_289", lang);
            break;
        case 2:
            v.network[2] = tr("IDS_290", lang);
            break;
        default:
            v.network[2] = kFixedText;
        }
        v.network[4] = macText(n.wifiMac);
        v.network[5] = yesNo(n.internet != 0, lang);
        v.network[6] = yesNo(n.lanPresent != 0, lang);
        v.network[7] = yesNo(n.lanCable != 0, lang);
        v.network[8] = macText(n.lanMac);
        // The version is stored ×10. For example, 23 prints "v2.3".
        v.network[9] = "v" + numberText(n.firmwareX10 / 10) + "." + numberText(n.firmwareX10 % 10);
    }

    // Remote connections.
    const uint8_t rc = s.remote;
    // Bit 7 with bit 1 as the medium feeds row 0, bit 0 feeds row 1, and bit 4 with bit 5 feeds
    // row 3.
    v.remote[0] = connectionText(rc & 0x80, rc & 0x02, lang);
    v.remote[1] = yesNo(rc & 0x01, lang);
    // Bits 2 and 3 each count one local connection, so row 2 shows the negative word or the count
    // 1 or 2.
    const int local = ((rc >> 2) & 1) + ((rc >> 3) & 1);
    v.remote[2] = local == 0 ? yesNo(false, lang) : numberText(local);
    v.remote[3] = connectionText(rc & 0x10, rc & 0x20, lang);
    return v;
}

// ---- modem engineering report ---------------------------------------------------------

std::string engineeringReportText(std::span<const uint8_t> raw, bool received, std::string_view localDateTime)
{
    // Nothing received, or more than kEngineeringReportMax bytes, gives the fixed text instead of
    // a report.
    if (!received || raw.size() > kEngineeringReportMax)
        return std::string(kFixedText);
    // The text ends at the last byte received (at most 512), or earlier at a
    // NUL from the modem; nothing beyond what arrived is read.
    const auto end = std::find(raw.begin(), raw.end(), uint8_t{0});
    std::string text = cp1250Decode(raw.first(static_cast<std::size_t>(end - raw.begin())));
    static constexpr std::string_view kTokens[] = {"+QENG:", "\"", "OK\r\n", "AT+QENG?\r", " 1,1\r"};
    constexpr std::string_view kFiller = " ";
    // Each token is replaced everywhere by one space, in the order listed. "+QENG:" goes before
    // the command echo "AT+QENG?\r". Moving past the filler keeps the search from rescanning what
    // was just inserted.
    for (std::string_view token : kTokens) {
        std::size_t pos = 0;
        while ((pos = text.find(token, pos)) != std::string::npos) {
            text.replace(pos, token.size(), kFiller);
            pos += kFiller.size();
        }
    }
    // The local date and time are put first, after a leading space.
    return " " + std::string(localDateTime) + text;
}

std::string_view engineeringReportMissingText()
{
    return kFixedText;
}

void appendMonitorLine(std::vector<std::string>& memo, bool reportFollowed, std::string_view text)
{
    if (!reportFollowed)
        return;
    // The memo grows to at most 2001 lines. The next line then empties it wholesale and starts
    // again at one.
    if (memo.size() > 2000)
        memo.clear();
    memo.emplace_back(text);
}

// ---- trackers ---------------------------------------------------------------------------

uint32_t OutputChangeTracker::changed(uint32_t outputs)
{
    constexpr uint32_t kAll = 0xFFFFFF; // 24 outputs
    // The first call has no previous value and reports all 24 outputs as changed. Later calls
    // report only the bits that differ in the low 24. For example, 0x5 then 0x6 gives 0x3.
    const uint32_t diff = last_ ? ((*last_ ^ outputs) & kAll) : kAll;
    last_ = outputs;
    return diff;
}

std::optional<ServiceIndication> ServiceSwitchCounter::onRecord(bool serviceMode)
{
    // Returns an indication on every seventh record only, then starts counting again. The
    // indication holds the inverse of the mode and the mode itself.
    if (++count_ < 7)
        return std::nullopt;
    count_ = 0;
    return ServiceIndication{!serviceMode, serviceMode};
}

} // namespace dm
