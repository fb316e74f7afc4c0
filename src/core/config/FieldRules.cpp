/*
 * Turns what an installer types into the bytes the panel stores, and back: speech messages, TCP
 * code, SIM PIN, sender name, note, monitoring channels, object code, thermostat and float values.
 * It also checks the text forms the firmware reads back: phone, e-mail, IPv4, port and key text.
 * `validateRules` gathers `Problem`s in a fixed order: module numbering, output-driven inputs,
 * `commRules`, then `thermostatRules`. The last two read fields through `valueOf`, which
 * dereferences the looked-up ref unchecked, so every key they name must exist in the field tables.
 */
#include "core/config/FieldRules.h"

#include "core/config/Layout.h"
#include "core/config/ModuleCheck.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <charconv>
#include <cmath>

namespace dm::fields {

ZoneBytes inputZoneBytes(bool zone1, bool zone2)
{
    // With no box ticked, the input falls back to zone 1; otherwise each tick becomes 0 or 1 as it
    // stands.
    if (!zone1 && !zone2)
        return {1, 0};
    return {static_cast<uint8_t>(zone1), static_cast<uint8_t>(zone2)};
}

bool activeWhenApplies(bool zone1, bool zone2)
{
    const ZoneBytes z = inputZoneBytes(zone1, zone2);
    // True only with both boxes ticked; with neither, the fallback {1,0} keeps this false.
    return z.zone1 && z.zone2;
}

bool sensitivityHoldsOutput(int64_t wiring) { return wiring == kWiringOutputDriven; }

std::string speechMessagesFromText(std::string_view typed)
{
    std::string out;
    // Reads at most the first 9 typed characters and keeps at most 3, so "1,2,3" gives "123", "x9"
    // gives "9" and "abcdef" gives "ABC".
    for (std::size_t i = 0; i < typed.size() && i < 9 && out.size() < 3; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[i])));
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
            out.push_back(c);
    }
    return out;
}

std::string speechMessagesForDisplay(std::string_view stored)
{
    std::string out;
    for (char c : stored) {
        // The stored field may be NUL-padded, so display stops at the first NUL; "12" shows as
        // "1,2".
        if (c == '\0')
            break;
        if (!out.empty())
            out.push_back(',');
        out.push_back(c);
    }
    return out;
}

std::string tcpCodeFromText(std::string_view typed)
{
    // Two characters, not two bytes: a Polish letter is one character.
    std::size_t chars = 0, end = 0;
    for (std::size_t i = 0; i < typed.size() && chars < 2; ++chars) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        // Step length is taken from the UTF-8 lead byte. A stray or continuation byte counts as a
        // 1-byte character, so broken input still advances.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        // Clamped because a sequence cut short at the end of the text would push `i` past its
        // size. For "ąb" (2+1 bytes), end ends at 3; "a" alone yields an empty code.
        end = std::min(i, typed.size());
    }
    return chars < 2 ? std::string() : std::string(typed.substr(0, end));
}

MomentColumns momentColumns(int64_t mode)
{
    // Columns follow the struct order year, month, day, time, weekday; mode 2 uses time and
    // weekday only. kTimerModeOff (5) and any unknown mode fall to default, so all are false.
    switch (mode) {
    case 0: return {false, true, true, true, false};  // yearly
    case 1: return {false, false, true, true, false}; // monthly
    case 2: return {false, false, false, true, true}; // weekly
    case 3: return {false, false, false, true, false}; // daily
    case 4: return {true, true, true, true, false};   // fixed date
    default: return {};                               // off, unknown
    }
}

std::string simPinToStore(std::string_view typed)
{
    const bool fourDigits = typed.size() == 4 &&
                            std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    return fourDigits ? std::string(typed) : std::string();
}

// For example, item 0 enabled stores 1, and a disabled box stores 0 whatever item is chosen.
int64_t modeToStore(bool enabled, int itemIndex) { return enabled ? int64_t{itemIndex} + 1 : 0; }

namespace {
// Bytes of the UTF-8 sequence starting with `c` (1 for a stray byte).
std::size_t utf8Length(unsigned char c)
{
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}
} // namespace

std::string senderNameToStore(std::string_view typed, std::size_t maxBytes)
{
    std::string out;
    for (std::size_t i = 0; i < typed.size();) {
        // Whole sequences are copied and the loop stops before one that would pass `maxBytes`, so
        // a character is never split. A truncated tail sequence is clamped to what remains.
        const std::size_t len = std::min(utf8Length(static_cast<unsigned char>(typed[i])), typed.size() - i);
        if (out.size() + len > maxBytes)
            break;
        // A space is one byte, so swapping it for "_" keeps the byte count that was checked.
        if (typed[i] == ' ')
            out.push_back('_');
        else
            out.append(typed.substr(i, len));
        i += len;
    }
    return out;
}

std::string installerNoteToStore(std::string_view typed)
{
    // One stored byte per character in the code page.
    std::size_t i = 0;
    // Counts characters, not bytes, and returns the byte prefix holding the first 512 of them.
    for (std::size_t chars = 0; i < typed.size() && chars < 512; ++chars)
        i += std::min(utf8Length(static_cast<unsigned char>(typed[i])), typed.size() - i);
    return std::string(typed.substr(0, i));
}

std::string monitoringChannelsFromText(std::string_view typed)
{
    std::string out;
    for (char c : typed) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Lower-cases first, so "GwG s" gives "gws": the second "g" and the blank are dropped.
        if ((c == 'w' || c == 'g' || c == 's') && out.find(c) == std::string::npos)
            out.push_back(c);
    }
    return out;
}

std::optional<std::array<uint8_t, 4>> objectCodeBytes(int64_t protocol, std::string_view typed)
{
    std::array<uint8_t, 4> out{};
    if (protocol == 0) {
        if (typed.size() > 4)
            return std::nullopt;
        // Protocol 0 copies up to four bytes as typed; shorter codes leave the rest zero.
        std::copy(typed.begin(), typed.end(), out.begin());
        return out;
    }
    if (protocol != 1 && protocol != 3)
        return std::nullopt;
    uint32_t n = 0;
    // The whole text must be decimal digits with a value of at most 999999. An empty or partly
    // numeric text gives nullopt.
    const auto [p, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), n);
    if (typed.empty() || ec != std::errc() || p != typed.data() + typed.size() || n > 999999)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(protocol == 1 ? 3 - i : i)] = static_cast<uint8_t>(n >> (8 * i));
    return out;
}

std::string objectCodeText(int64_t protocol, std::span<const uint8_t, 4> stored)
{
    // Reverses `objectCodeBytes`: protocol 0 text stops at the first zero byte, and protocols
    // other than 0, 1 and 3 read as empty.
    if (protocol == 0) {
        std::string s;
        for (uint8_t b : stored) {
            if (b == 0)
                break;
            s.push_back(static_cast<char>(b));
        }
        return s;
    }
    if (protocol != 1 && protocol != 3)
        return {};
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= uint32_t{stored[static_cast<std::size_t>(protocol == 1 ? 3 - i : i)]} << (8 * i);
    return std::to_string(n);
}

int64_t testHoursMax(int64_t sending) { return sending == kTestSendingEvery ? 168 : 23; }

int64_t reportRangeLast(int64_t first, int64_t last) { return last < first ? first : last; }

int shutterOutput(int64_t module, int64_t id)
{
    // Only a KRLT-S module marks an output, and only an id from 1 to the output count; anything
    // else returns 0.
    if (module != kShutterKrltS || id < 1 || id > static_cast<int64_t>(layout::out::Count))
        return 0;
    return static_cast<int>(id);
}

int shuttersInUse(std::span<const int64_t> modules)
{
    // Scans from the end, so modules {1,0,2,0} give 3 even though slot 2 is empty.
    for (std::size_t i = modules.size(); i > 0; --i)
        if (modules[i - 1] != 0)
            return static_cast<int>(i);
    return 0;
}

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }
} // namespace

bool phoneNumberOk(std::string_view text)
{
    // At most one leading "+" is dropped; the empty text and a lone "+" both pass, since
    // `allDigits` of nothing is true.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return allDigits(text);
}

bool emailAddressOk(std::string_view text)
{
    if (text.empty())
        return true;
    const auto at = text.find('@');
    // Exactly one "@", not first. Because `at` is never 0, `local` below is non-empty, so front()
    // and back() are safe to call on it.
    if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
        return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == ',' || c == ';' || c == '<' || c == '>' || c == '"')
            return false;
    }
    const std::string_view local = text.substr(0, at), domain = text.substr(at + 1);
    if (local.front() == '.' || local.back() == '.')
        return false;
    // Labels separated by dots, none empty, at least two, the last of two characters or more.
    if (domain.find('.') == std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        const auto dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot == std::string_view::npos ? domain.npos : dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-')
            return false;
        if (dot == std::string_view::npos)
            return label.size() >= 2;
        start = dot + 1;
    }
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::array<uint8_t, 4>> parseIpv4(std::string_view s)
{
    std::array<uint8_t, 4> out{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        // Each part takes 1 to 3 digits, so "1234.0.0.1" stops after "123" and then fails for want
        // of a dot.
        while (pos < s.size() && isDigit(s[pos]) && pos - start < 3)
            ++pos;
        if (pos == start)
            return std::nullopt;
        int v = 0;
        // The result of from_chars is not checked: the range is already known to hold 1 to 3
        // digits, which always parse and fit an int.
        std::from_chars(s.data() + start, s.data() + pos, v);
        if (v > 255)
            return std::nullopt;
        out[i] = static_cast<uint8_t>(v);
    }
    // Trailing text such as a fifth part in "1.2.3.4.5" is rejected here.
    if (pos != s.size())
        return std::nullopt;
    return out;
}

std::string formatIpv4(std::span<const uint8_t, 4> b)
{
    return std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' + std::to_string(b[2]) + '.' + std::to_string(b[3]);
}

bool dottedIpv4Ok(std::string_view text)
{
    if (text.empty())
        return true;
    // Only the plain form: a leading zero reads as octal to some parsers.
    const auto ip = parseIpv4(text);
    return ip && formatIpv4(*ip) == text;
}

bool portTextOk(std::string_view text)
{
    if (text.empty())
        return true;
    unsigned v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // `allDigits` rejects signs and blanks, and from_chars reports an error for values too large
    // for unsigned. The bounds then exclude 0 and anything over 65535.
    return allDigits(text) && ec == std::errc() && p == text.data() + text.size() && v >= 1 && v <= 65535;
}

bool simPinOk(std::string_view text) { return text.empty() || (text.size() == 4 && allDigits(text)); }

bool monitoringKeyTextOk(std::span<const uint8_t> stored)
{
    // 16 characters and the NUL after them at the most.
    const auto end = std::find(stored.begin(), stored.end(), uint8_t{0});
    // The NUL must lie within the span and at index 16 or below, so a key of 16 characters with
    // its NUL passes and one of 17 does not.
    if (end == stored.end() || end - stored.begin() > 16)
        return false;
    // Printable characters of the code page: no controls, none of the bytes it leaves undefined.
    return std::all_of(stored.begin(), end, [](uint8_t b) {
        return b >= 0x20 && b != 0x7F && b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98;
    });
}

namespace {

// The value of a field of a single record by key; the tables name them all.
Value valueOf(const WorkingRecords& records, const std::string& key)
{
    // The ref is dereferenced without a check, so a key missing from the tables cannot be passed
    // here.
    return getValue(records, *findField(key).ref);
}

void commRules(const WorkingRecords& records, std::vector<Problem>& out)
{
    using S = Problem::Severity;
    const auto text = [&](const std::string& key) { return std::get<std::string>(valueOf(records, key)); };
    // Old files hold what the editors of their day took freely; the panel
    // dials and mails them as they stand, so an odd number or address is
    // pointed out, not refused.
    const auto phone = [&](const std::string& key) {
        if (!phoneNumberOk(text(key)))
            out.push_back(Problem{S::Warning, key, "DM_P_PHONE", {}});
    };
    // Slots are numbered from 1, matching the "phones[1]".."phones[8]" keys.
    for (int k = 1; k <= 8; ++k)
        phone("phones[" + std::to_string(k) + "].number");
    phone("options.sim_number");
    phone("options.sms_centre");
    const auto email = [&](const std::string& key) {
        const std::string t = text(key);
        if (!emailAddressOk(t))
            out.push_back(Problem{S::Warning, key, "DM_P_EMAIL", {t}});
    };
    for (int k = 1; k <= 8; ++k)
        email("emails[" + std::to_string(k) + "].address");
    email("smtp.sender_address");

    // What the panel parses as numbers must be numbers.
    for (const char* key : {"monitoring.station_ip", "monitoring.backup_ip"})
        if (const std::string t = text(key); !dottedIpv4Ok(t))
            out.push_back(Problem{S::Error, key, "DM_P_IPV4", {t}});
    for (const char* key : {"monitoring.port", "monitoring.backup_port"})
        if (const std::string t = text(key); !portTextOk(t))
            out.push_back(Problem{S::Error, key, "DM_P_PORT", {t}});
    // A port of 0 is an error only while SMTP is active; an inactive sender may keep 0.
    if (std::get<int64_t>(valueOf(records, "smtp.active")) != 0 && std::get<int64_t>(valueOf(records, "smtp.port")) == 0)
        out.push_back(Problem{S::Error, "smtp.port", "DM_P_PORT", {"0"}});
    // A wrong PIN sent to the SIM card uses up its attempts.
    if (!simPinOk(text("options.sim_pin")))
        out.push_back(Problem{S::Error, "options.sim_pin", "DM_P_PIN", {}});
    // The key as hex digits may be any 16 bytes; as text, what an installer can type.
    if (std::get<int64_t>(valueOf(records, "monitoring.key_hex")) == 0) {
        // Checks the raw bytes of the key field (its section, offset and width), not a decoded
        // value, because a NUL decides where the text ends.
        const FieldRef key = *findField("monitoring.key").ref;
        if (!monitoringKeyTextOk(records[key.section].subspan(key.offset, key.def->width)))
            out.push_back(Problem{S::Warning, key.key, "DM_P_KEY_TEXT", {}});
    }
}

// As stored: a float, so 21.3 reads "21.3", not its double expansion.
std::string celsiusText(double c)
{
    char buf[32];
    // Converting through float gives the shortest text that reads back as the stored single.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(c));
    return std::string(buf, r.ptr);
}

void thermostatRules(const WorkingRecords& records, std::vector<Problem>& out)
{
    const bool active = std::get<int64_t>(valueOf(records, "thermostat.active")) != 0;
    for (int n = 1; n <= 5; ++n) {
        const std::string key = "thermostat.t" + std::to_string(n) + "_c";
        const double c = std::get<double>(valueOf(records, key));
        if (!std::isfinite(c))
            continue; // the field check names it
        // Out of range is an error only while the thermostat is active. A value in range is then
        // tested for half-degree steps: 21.3 doubles to 42.6 and warns, while 21.5 doubles to 43
        // and passes.
        if (c < kThermostatMinC || c > kThermostatMaxC)
            out.push_back(Problem{active ? Problem::Severity::Error : Problem::Severity::Warning, key,
                                  "DM_P_TEMPERATURE", {celsiusText(c)}});
        else if (std::fmod(c * 2.0, 1.0) != 0.0)
            out.push_back(Problem{Problem::Severity::Warning, key, "DM_P_HALF_DEGREE", {celsiusText(c)}});
    }
}

} // namespace

double thermostatLevelToStore(double typed)
{
    // A value that is not a number stores the bottom of the range (5.0).
    if (!std::isfinite(typed))
        return kThermostatLevelMin;
    const double clamped = std::clamp(typed, kThermostatLevelMin, kThermostatLevelMax);
    // Clamped, then snapped to the nearest half degree: 21.3 becomes 21.5, and 40 becomes 35.
    return std::round(clamped / kThermostatLevelStep) * kThermostatLevelStep;
}

int8_t temperatureCorrectionToStore(double celsius)
{
    if (!std::isfinite(celsius))
        return 0;
    // Stored in half degrees: -1.5 gives -3, 7 is clamped to 5 and gives 10, and NaN gives 0.
    const double halves = std::round(std::clamp(celsius, -kTemperatureCorrectionMaxC, kTemperatureCorrectionMaxC) * 2.0);
    return static_cast<int8_t>(halves);
}

double temperatureCorrectionFromStored(int8_t stored) { return stored / 2.0; }

double floatToStore(double typed, FloatLimits l)
{
    // NaN or infinity gives 0 clamped into the range: the limit nearest to 0 when 0 lies outside
    // the range.
    if (!std::isfinite(typed))
        return std::clamp(0.0, l.min, l.max);
    double v = std::clamp(typed, l.min, l.max);
    if (l.step > 0.0) {
        // Steps are counted from `min`. With the threshold limits (-55, step 0.5), 21.3 is 152.6
        // steps, rounded to 153, giving 21.5.
        v = l.min + std::round((v - l.min) / l.step) * l.step;
        // Rounding may step past the top when the range is no whole number of steps.
        if (v > l.max)
            v -= l.step;
    }
    return v;
}

std::vector<Problem> validateRules(const WorkingRecords& records)
{
    std::vector<Problem> out;
    // `firstSlot` counts from 0 while field keys count from 1, so slot 0 reports on "modules[1]".
    for (const ModuleNumberingProblem& p : checkModuleNumbering(records[Sec::DEV]))
        out.push_back(Problem{Problem::Severity::Error,
                              "modules[" + std::to_string(p.firstSlot + 1) + "]." +
                                  (p.kind == RangeKind::Inputs ? "first_input" : "first_output"),
                              p.textKey, {}});
    for (int n = 1; n <= static_cast<int>(layout::input::Count); ++n) {
        const std::string prefix = "inputs[" + std::to_string(n) + "].";
        const auto wiring = findField(prefix + "wiring");
        const auto sens = findField(prefix + "sensitivity_ms");
        // Stops at the first input whose wiring or sensitivity field the tables lack.
        if (!wiring.ref || !sens.ref)
            break;
        if (!sensitivityHoldsOutput(std::get<int64_t>(getValue(records, *wiring.ref))))
            continue;
        const int64_t output = std::get<int64_t>(getValue(records, *sens.ref));
        // An output-driven input must name an output from 1 to the output count in its sensitivity
        // field; 0 or 25 with 24 outputs is an error.
        if (output < 1 || output > static_cast<int64_t>(layout::out::Count))
            out.push_back(Problem{Problem::Severity::Error, sens.ref->key, "DM_P_DRIVING_OUTPUT",
                                  {std::to_string(output)}});
    }
    commRules(records, out);
    thermostatRules(records, out);
    return out;
}

} // namespace dm::fields
