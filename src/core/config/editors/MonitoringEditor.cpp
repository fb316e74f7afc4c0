/*
 * Edits the monitoring block of GPRSCFG. showMonitoring reads each field through the shared
 * "monitoring." accessor and turns the object code and key bytes into text, depending on the
 * protocol and the hex flag. storeMonitoring takes showMonitoring of the record as its baseline.
 * The object code, key, addresses, ports, test code, channels and yes/no flags are converted and
 * written only when they differ from it. A refused entry becomes an Error problem named
 * "monitoring.<field>" and leaves its bytes as they were, while the other fields are set directly
 * and the accessor's problems are appended at the end.
 */
#include "core/config/editors/MonitoringEditor.h"

#include "core/config/FieldRules.h"
#include "core/config/editors/RecordAccess.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace dm::editors {

namespace {

// One accessor at file scope, used for field lookups and reads by the helpers below.
const RecordAccess kMon("monitoring.");

// The bytes of a block field of GPRSCFG.
std::span<uint8_t> blockBytes(WorkingRecords& r, std::string_view name)
{
    const fields::FieldRef& f = kMon.ref(name);
    // The span covers the field's width at its offset, so writes through it change the record
    // directly, without RecordAccess.
    return r[Sec::GPRSCFG].subspan(f.offset, f.def->width);
}
std::span<const uint8_t> blockBytes(const WorkingRecords& r, std::string_view name)
{
    const fields::FieldRef& f = kMon.ref(name);
    return r[Sec::GPRSCFG].subspan(f.offset, f.def->width);
}

fields::Problem refusal(std::string_view name, std::string_view messageKey, std::vector<std::string> args)
{
    // Every refusal is an Error under the field's full key, with the message key and its
    // arguments.
    return fields::Problem{fields::Problem::Severity::Error, "monitoring." + std::string(name), messageKey,
                           std::move(args)};
}

} // namespace

std::string monitoringObjectCodeText(const WorkingRecords& r, int64_t protocol)
{
    const auto b = blockBytes(r, "object_code");
    return fields::objectCodeText(protocol, std::span<const uint8_t, 4>(b.data(), 4));
}

bool isDottedIpv4(std::string_view text) { return fields::parseIpv4(text).has_value(); }

// An empty text is refused here before portTextOk is asked.
bool isPort(std::string_view text) { return !text.empty() && fields::portTextOk(text); }

bool parseHexKey(std::string_view digits, std::array<uint8_t, 16>& out)
{
    // Only exactly kMonitoringKeyHexDigits digits are taken. Each pair forms one byte, high digit
    // first, so "1F..." gives a first byte of 0x1F. A bad digit returns false and may leave out
    // partly written.
    if (digits.size() != kMonitoringKeyHexDigits)
        return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = fields::hexDigitValue(digits[2 * i]), lo = fields::hexDigitValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

std::string monitoringKeyText(const WorkingRecords& r, bool hex)
{
    // Only the first kMonitoringKeyChars bytes are shown; in hex each byte becomes two capital
    // digits, so 0x0A shows as "0A".
    const auto b = blockBytes(r, "key").first(kMonitoringKeyChars);
    if (!hex)
        return readCp1250Field(b);
    std::string s;
    char two[3];
    for (uint8_t x : b) {
        std::snprintf(two, sizeof two, "%02X", x);
        s += two;
    }
    return s;
}

MonitoringState showMonitoring(const WorkingRecords& r)
{
    MonitoringState s;
    s.enabled = kMon.number(r, "enabled") != 0;
    s.apn = kMon.text(r, "apn");
    s.apnUser = kMon.text(r, "apn_user");
    s.apnPassword = kMon.text(r, "apn_password");
    s.protocol = kMon.number(r, "protocol");
    s.eventFormat = kMon.number(r, "event_format");
    s.objectCode = monitoringObjectCodeText(r, s.protocol);
    s.keyHex = kMon.number(r, "key_hex") != 0;
    s.key = monitoringKeyText(r, s.keyHex);
    s.stationIp = kMon.text(r, "station_ip");
    s.backupIp = kMon.text(r, "backup_ip");
    s.port = kMon.text(r, "port");
    s.backupPort = kMon.text(r, "backup_port");
    s.testPeriodS = kMon.number(r, "test_period_s");
    s.testCode = kMon.text(r, "test_code");
    s.packetEncryption = kMon.number(r, "packet_encryption") != 0;
    s.noSessionMonitoring = kMon.number(r, "no_session_monitoring") != 0;
    s.channels = kMon.text(r, "channels");
    for (std::size_t i = 0; i < kMonitoredInputEvents.size(); ++i)
        s.inputEvents[i] = static_cast<uint32_t>(kMon.number(r, kMonitoredInputEvents[i]));
    for (std::size_t i = 0; i < kMonitoredSystemEvents.size(); ++i)
        if (kMon.flag(r, kMonitoredSystemEvents[i]))
            s.systemEvents |= 1u << i;
    return s;
}

std::vector<fields::Problem> storeMonitoring(const MonitoringState& s, WorkingRecords& r)
{
    // Rules that turn what is typed into what is stored run only on what
    // differs from the page as shown: loaded bytes the rules would not
    // produce stay until the user edits them.
    const MonitoringState shown = showMonitoring(r);
    RecordAccess m("monitoring.");
    std::vector<fields::Problem> problems;
    // 0 or 1 is written only when the box changed, so a loaded byte other than 0 or 1 stays.
    auto yesNo = [&](std::string_view name, bool now, bool before) {
        if (now != before)
            m.set(r, name, int64_t{now});
    };

    yesNo("enabled", s.enabled, shown.enabled);
    m.set(r, "apn", s.apn);
    m.set(r, "apn_user", s.apnUser);
    m.set(r, "apn_password", s.apnPassword);
    m.set(r, "protocol", s.protocol);
    m.set(r, "event_format", s.eventFormat);

    // The object code as the (new) protocol keeps it; protocol 2 keeps none.
    if (s.protocol != kProtocolWithoutObjectCode && s.objectCode != monitoringObjectCodeText(r, s.protocol)) {
        if (auto bytes = fields::objectCodeBytes(s.protocol, s.objectCode)) {
            std::copy(bytes->begin(), bytes->end(), blockBytes(r, "object_code").begin());
        } else if (s.protocol == 0) {
            // Protocol 0 is refused on length against 4, and any other protocol on the range
            // 0-999999.
            problems.push_back(refusal("object_code", "DM_P_TOO_LONG", {std::to_string(s.objectCode.size()), "4"}));
        } else {
            problems.push_back(refusal("object_code", "DM_P_RANGE", {s.objectCode, "0", "999999"}));
        }
    }

    // The flag is written first, and the key is then compared as the new flag would show the
    // current bytes.
    yesNo("key_hex", s.keyHex, shown.keyHex);
    if (s.key != monitoringKeyText(r, s.keyHex)) {
        const auto key = blockBytes(r, "key");
        if (s.keyHex) {
            // A scratch array, so a key that fails to parse leaves the record's bytes untouched.
            std::array<uint8_t, 16> bytes{};
            if (parseHexKey(s.key, bytes))
                std::copy(bytes.begin(), bytes.end(), key.begin());
            else
                problems.push_back(refusal("key", "DM_P_HEX", {std::to_string(kMonitoringKeyHexDigits)}));
        } else if (!cp1250CanEncode(s.key) || s.key.find('\0') != std::string::npos) {
            problems.push_back(refusal("key", "DM_P_CODEPAGE", {s.key}));
        } else if (const std::size_t n = cp1250Encode(s.key).size(); n > kMonitoringKeyChars) {
            problems.push_back(refusal("key", "DM_P_TOO_LONG", {std::to_string(n), std::to_string(kMonitoringKeyChars)}));
        } else {
            // 16 characters and their NUL; the last byte is kept.
            writeCp1250Field(key.first(kMonitoringKeyChars + 1), s.key, Terminator::Required);
        }
    }

    auto address = [&](std::string_view name, const std::string& now, const std::string& before) {
        if (now == before)
            return;
        // An empty address is stored as it is; a valid one is stored as formatIpv4 writes it out
        // again.
        if (now.empty()) {
            m.set(r, name, now);
        } else if (const auto ip = fields::parseIpv4(now)) {
            m.set(r, name, fields::formatIpv4(*ip));
        } else {
            problems.push_back(refusal(name, "DM_P_IPV4", {now}));
        }
    };
    address("station_ip", s.stationIp, shown.stationIp);
    address("backup_ip", s.backupIp, shown.backupIp);

    auto port = [&](std::string_view name, const std::string& now, const std::string& before) {
        if (now == before)
            return;
        if (now.empty() || isPort(now)) {
            // Without leading zeros, as the number it is.
            m.set(r, name, now.empty() ? now : std::to_string(std::stoi(now)));
        } else {
            problems.push_back(refusal(name, "DM_P_RANGE", {now, "1", "65535"}));
        }
    };
    port("port", s.port, shown.port);
    port("backup_port", s.backupPort, shown.backupPort);

    // The test period is passed to setClamped at every store, unlike the converted fields.
    m.setClamped(r, "test_period_s", s.testPeriodS);
    if (s.testCode != shown.testCode)
        m.set(r, "test_code", fields::tcpCodeFromText(s.testCode));
    yesNo("packet_encryption", s.packetEncryption, shown.packetEncryption);
    yesNo("no_session_monitoring", s.noSessionMonitoring, shown.noSessionMonitoring);
    if (s.channels != shown.channels)
        m.set(r, "channels", fields::monitoringChannelsFromText(s.channels));

    for (std::size_t i = 0; i < kMonitoredInputEvents.size(); ++i)
        m.set(r, kMonitoredInputEvents[i], int64_t{s.inputEvents[i]});
    for (std::size_t i = 0; i < kMonitoredSystemEvents.size(); ++i)
        m.set(r, kMonitoredSystemEvents[i], (s.systemEvents >> i & 1u) != 0);

    // The accessor's problems follow this store's own refusals in the list returned.
    for (fields::Problem& p : m.takeProblems())
        problems.push_back(std::move(p));
    return problems;
}

} // namespace dm::editors
