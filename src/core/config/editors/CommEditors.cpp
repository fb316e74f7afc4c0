/*
 * Each communication page has a show function that reads the working records into a plain state
 * struct, and a store function that writes that state back. Both go through RecordAccess objects
 * bound to a key prefix: "comm.", "options.", "wifi.", "smtp.", or one prefix per phone book
 * entry. Texts, check boxes and modes go through the local store helpers, which compare with what
 * is shown now before writing. Numbers go through setClamped, and flags and enum values through
 * set. Each store returns what takeProblems yields from its accessors; where a page uses several
 * accessors, their lists are appended in a fixed order.
 */
#include "core/config/editors/CommEditors.h"

#include "core/config/FieldRules.h"
#include "core/config/editors/RecordAccess.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace dm::editors {

namespace {

// The field definition's max doubles as the length limit of a text field; the store helpers below
// pass it on to the fit functions.
std::size_t maxChars(const RecordAccess& a, std::string_view key)
{
    return static_cast<std::size_t>(a.ref(key).def->max);
}

// An 8-bit text, written only when it differs from what is shown now; what
// the code page lacks becomes "?" rather than the edit being refused.
void storeCpText(RecordAccess& a, WorkingRecords& r, std::string_view key, const std::string& want)
{
    // Comparing with the shown text, not the stored bytes, means an untouched text is never
    // re-encoded. For example, a loaded "abc" shown as "abc" causes no write at all.
    if (want != a.text(r, key))
        a.set(r, key, fitCodePage(want, maxChars(a, key)));
}

// Here the field's max is used as a byte count for fitUtf8, so a multi-byte character near the end
// is dropped whole rather than split.
void storeUtf8Text(RecordAccess& a, WorkingRecords& r, std::string_view key, const std::string& want)
{
    if (want != a.text(r, key))
        a.set(r, key, fitUtf8(want, maxChars(a, key)));
}

// A box shown from a flag or a byte (any non-zero byte is ticked): written
// only when ticked differs, so a byte of 7 stays 7.
bool shownBox(const RecordAccess& a, const WorkingRecords& r, std::string_view key)
{
    // The field may hold either a bool or an int64_t; the variant decides how it is read.
    const fields::Value v = a.get(r, key);
    if (const bool* b = std::get_if<bool>(&v))
        return *b;
    return std::get<int64_t>(v) != 0;
}

void storeBox(RecordAccess& a, WorkingRecords& r, std::string_view key, bool want)
{
    // Example: a byte of 7 shows as ticked. Storing ticked again writes nothing, while unticking
    // writes 0, and a later tick writes 1.
    if (shownBox(a, r, key) == want)
        return;
    // The value is written in the field's own alternative, so a byte field is never handed a bool.
    if (std::holds_alternative<bool>(a.get(r, key)))
        a.set(r, key, want);
    else
        a.set(r, key, int64_t{want});
}

// A mode kept as 0 (group box off) or item index + 1.
struct ModeShown {
    // False when the stored value is 0, which means the group box is off.
    bool enabled;
    // The 0-based item index; it is only meaningful when enabled is true.
    int index;
};
// Example: raw 0 gives {false, 0} and raw 3 gives {true, 2}. A raw value above INT_MAX + 1 is
// capped at INT_MAX so the int cannot overflow.
ModeShown showMode(int64_t raw)
{
    if (raw == 0)
        return {false, 0};
    return {true, static_cast<int>(std::min<int64_t>(raw - 1, INT_MAX))};
}

void storeMode(RecordAccess& a, WorkingRecords& r, std::string_view key, bool enabled, int index)
{
    // The comparison is made on the decoded pair rather than on raw numbers, so any raw value that
    // decodes to the same pair counts as unchanged.
    const ModeShown now = showMode(a.number(r, key));
    // Only what the user changed: a loaded number no item stands for stays.
    if (now.enabled == enabled && (!enabled || now.index == index))
        return;
    // Reached only when the on/off state changed, or when the box is on and the item index
    // differs.
    a.set(r, key, fields::modeToStore(enabled, index));
}

std::string indexed(const char* list, int k, const char* field)
{
    // With an empty field name, the result serves as the prefix of a RecordAccess for one numbered
    // entry.
    return fields::itemKey(list, k, field);
}

} // namespace

// ---------------------------------------------------------------- access

AccessState showAccess(const WorkingRecords& r)
{
    // The two flags are written back unconditionally by storeAccess, while the three texts are
    // written only when they change.
    const RecordAccess a("comm.");
    AccessState s;
    s.smsConfiguration = a.flag(r, "sms_configuration");
    s.remoteTcpAccess = a.flag(r, "remote_tcp_access");
    s.password = a.text(r, "password");
    s.servicePassword = a.text(r, "service_password");
    s.tcpKey = a.text(r, "tcp_key");
    return s;
}

std::vector<fields::Problem> storeAccess(const AccessState& s, WorkingRecords& r)
{
    RecordAccess a("comm.");
    // These flags are written unconditionally, unlike the three texts that follow.
    a.set(r, "sms_configuration", s.smsConfiguration);
    a.set(r, "remote_tcp_access", s.remoteTcpAccess);
    storeCpText(a, r, "password", s.password);
    storeCpText(a, r, "service_password", s.servicePassword);
    storeCpText(a, r, "tcp_key", s.tcpKey);
    // Every write above went through the one "comm." accessor, so its list holds all of this
    // page's problems.
    return a.takeProblems();
}

// ---------------------------------------------------------------- GSM

std::size_t gsmFlagIndex(std::string_view key)
{
    // A linear search through the 20 keys, fine for a fixed table.
    const auto it = std::find(kGsmFlags.begin(), kGsmFlags.end(), key);
    assert(it != kGsmFlags.end() && "not a box of the GSM page");
    // In builds without assert, a missing key gives kGsmFlags.size() here.
    return static_cast<std::size_t>(it - kGsmFlags.begin());
}

GsmState showGsm(const WorkingRecords& r)
{
    // All of the GSM page's fields live under "options.".
    const RecordAccess a("options.");
    GsmState s;
    s.objectName = a.text(r, "object_name");
    s.simPin = a.text(r, "sim_pin");
    s.simNumber = a.text(r, "sim_number");
    s.smsCentre = a.text(r, "sms_centre");
    s.ussdCode = a.text(r, "ussd_code");
    s.callAnswering = a.number(r, "call_answering");
    s.callAnswerTime = a.number(r, "call_answer_time");
    s.callTimeS = a.number(r, "call_time_s");
    s.clipTimeS = a.number(r, "clip_time_s");
    s.dailyCallLimit = a.number(r, "daily_call_limit");
    s.dailySmsLimit = a.number(r, "daily_sms_limit");
    s.smsWaitS = a.number(r, "sms_confirmation_wait_s");
    s.lowBalance = a.number(r, "low_balance");
    s.noAcDelay = a.number(r, "no_ac_delay");
    // The flags array is filled in kGsmFlags order, so flags[i] always belongs to kGsmFlags[i],
    // and gsmFlagIndex maps a key back to that index.
    for (std::size_t i = 0; i < kGsmFlags.size(); ++i)
        s.flags[i] = a.flag(r, kGsmFlags[i]);
    // The stored number is split into the group box state and the item index; storeMode later puts
    // them back together.
    const ModeShown server = showMode(a.number(r, "server_connection"));
    s.serverEnabled = server.enabled;
    s.serverType = server.index;
    s.detectorLost = a.number(r, "detector_lost_disarmed");
    s.detectorLostSecond = a.number(r, "detector_lost_choice");
    return s;
}

std::vector<fields::Problem> storeGsm(const GsmState& s, WorkingRecords& r)
{
    RecordAccess a("options.");
    // The object name is UTF-8 and limited in bytes; the other texts are 8-bit and limited in
    // characters.
    storeUtf8Text(a, r, "object_name", s.objectName);
    // Four digits or an empty PIN; a loaded PIN stays until it is edited.
    if (s.simPin != a.text(r, "sim_pin"))
        a.set(r, "sim_pin", fields::simPinToStore(s.simPin));
    // The 8-bit texts are written only when changed, so characters outside the code page in a
    // loaded value survive untouched.
    storeCpText(a, r, "sim_number", s.simNumber);
    storeCpText(a, r, "sms_centre", s.smsCentre);
    storeCpText(a, r, "ussd_code", s.ussdCode);
    // Numbers are clamped to the field's range and snapped to its step by setClamped.
    a.setClamped(r, "call_answering", s.callAnswering);
    a.setClamped(r, "call_answer_time", s.callAnswerTime);
    a.setClamped(r, "call_time_s", s.callTimeS);
    a.setClamped(r, "clip_time_s", s.clipTimeS);
    a.setClamped(r, "daily_call_limit", s.dailyCallLimit);
    a.setClamped(r, "daily_sms_limit", s.dailySmsLimit);
    a.setClamped(r, "sms_confirmation_wait_s", s.smsWaitS);
    a.setClamped(r, "low_balance", s.lowBalance);
    a.setClamped(r, "no_ac_delay", s.noAcDelay);
    // Flags are written unconditionally, in the same index order in which showGsm read them.
    for (std::size_t i = 0; i < kGsmFlags.size(); ++i)
        a.set(r, kGsmFlags[i], s.flags[i]);
    // Writes only when the group box or the item actually changed, so a loaded number that no item
    // stands for is kept.
    storeMode(a, r, "server_connection", s.serverEnabled, s.serverType);
    // A radio choice written through plain set, while the second radio group below goes through
    // setClamped.
    a.set(r, "detector_lost_disarmed", s.detectorLost);
    // This second group goes through setClamped, unlike detector_lost_disarmed above.
    a.setClamped(r, "detector_lost_choice", s.detectorLostSecond);
    return a.takeProblems();
}

// ---------------------------------------------------------------- Wi-Fi

WifiState showWifi(const WorkingRecords& r)
{
    // The page spans two sections: Wi-Fi settings under "wifi." and the network trouble options
    // under "options.".
    const RecordAccess w("wifi.");
    const RecordAccess o("options.");
    WifiState s;
    const ModeShown mode = showMode(w.number(r, "mode"));
    s.active = mode.enabled;
    s.mode = mode.index;
    s.ssid = w.text(r, "ssid");
    s.wpaKey = w.text(r, "wpa_key");
    s.channel = w.number(r, "channel");
    // Read through shownBox because the field may be a flag or a byte; storeWifi writes it with
    // storeBox to match.
    s.staticIp = shownBox(w, r, "static_ip");
    // The addresses are shown as the text the field returns, in kWifiAddresses order.
    for (std::size_t i = 0; i < kWifiAddresses.size(); ++i)
        s.addresses[i] = w.text(r, kWifiAddresses[i]);
    for (std::size_t i = 0; i < kWifiOptions.size(); ++i)
        s.options[i] = o.flag(r, kWifiOptions[i]);
    return s;
}

std::vector<fields::Problem> storeWifi(const WifiState& s, WorkingRecords& r)
{
    RecordAccess w("wifi.");
    RecordAccess o("options.");
    // Decodes the stored mode and rewrites it only if the active box or the mode item changed.
    storeMode(w, r, "mode", s.active, s.mode);
    storeCpText(w, r, "ssid", s.ssid);
    storeCpText(w, r, "wpa_key", s.wpaKey);
    w.setClamped(r, "channel", s.channel);
    storeBox(w, r, "static_ip", s.staticIp);
    for (std::size_t i = 0; i < kWifiAddresses.size(); ++i)
        w.set(r, kWifiAddresses[i], s.addresses[i]);
    for (std::size_t i = 0; i < kWifiOptions.size(); ++i)
        o.set(r, kWifiOptions[i], s.options[i]);
    // Wi-Fi problems come first, followed by those from "options.".
    std::vector<fields::Problem> problems = w.takeProblems();
    for (fields::Problem& p : o.takeProblems())
        problems.push_back(std::move(p));
    return problems;
}

// ---------------------------------------------------------------- e-mail

EmailState showEmail(const WorkingRecords& r)
{
    // All of the e-mail page's fields live under "smtp.".
    const RecordAccess a("smtp.");
    EmailState s;
    // The three boxes are read with shownBox so that a byte value other than 0 or 1 survives a
    // store.
    s.active = shownBox(a, r, "active");
    s.server = a.text(r, "server");
    s.port = a.number(r, "port");
    s.user = a.text(r, "user");
    s.password = a.text(r, "password");
    s.senderAddress = a.text(r, "sender_address");
    s.senderName = a.text(r, "sender_name");
    s.smsOnFailure = shownBox(a, r, "sms_on_failure");
    s.viaServerAccount = shownBox(a, r, "via_server_account");
    s.security = a.number(r, "security");
    s.counter = a.number(r, "email_counter");
    return s;
}

std::vector<fields::Problem> storeEmail(const EmailState& s, WorkingRecords& r)
{
    RecordAccess a("smtp.");
    storeBox(a, r, "active", s.active);
    storeCpText(a, r, "server", s.server);
    // The port is clamped to the field's range by setClamped.
    a.setClamped(r, "port", s.port);
    storeCpText(a, r, "user", s.user);
    storeCpText(a, r, "password", s.password);
    storeCpText(a, r, "sender_address", s.senderAddress);
    if (s.senderName != a.text(r, "sender_name"))
        a.set(r, "sender_name", fields::senderNameToStore(fitUtf8(s.senderName, SIZE_MAX), maxChars(a, "sender_name")));
    storeBox(a, r, "sms_on_failure", s.smsOnFailure);
    storeBox(a, r, "via_server_account", s.viaServerAccount);
    // Security is a choice written through plain set; the counter below is clamped.
    a.set(r, "security", s.security);
    a.setClamped(r, "email_counter", s.counter);
    return a.takeProblems();
}

// ---------------------------------------------------------------- phone book

PhoneBookState showPhoneBook(const WorkingRecords& r)
{
    PhoneBookState s;
    // Entry k is 1-based in the record keys but is held at index k-1 in the array.
    for (int k = 1; k <= kPhoneBookEntries; ++k) {
        PhoneBookEntry& e = s[static_cast<std::size_t>(k - 1)];
        // Each entry draws its name, number and e-mail from three separate sections, each
        // addressed by its own numbered prefix.
        e.name = RecordAccess(indexed("texts.phone_book", k, "")).text(r, "name");
        e.number = RecordAccess(indexed("phones", k, "")).text(r, "number");
        e.email = RecordAccess(indexed("emails", k, "")).text(r, "address");
    }
    return s;
}

std::vector<fields::Problem> storePhoneBook(const PhoneBookState& s, WorkingRecords& r)
{
    std::vector<fields::Problem> problems;
    // Each of the kPhoneBookEntries entries is written field by field, and only changed texts are
    // written.
    for (int k = 1; k <= kPhoneBookEntries; ++k) {
        const PhoneBookEntry& e = s[static_cast<std::size_t>(k - 1)];
        RecordAccess name(indexed("texts.phone_book", k, ""));
        RecordAccess number(indexed("phones", k, ""));
        RecordAccess email(indexed("emails", k, ""));
        storeCpText(name, r, "name", e.name);
        storeCpText(number, r, "number", e.number);
        storeCpText(email, r, "address", e.email);
        // Problems are gathered per entry, in the order name, number, e-mail, and then entry 1
        // through kPhoneBookEntries.
        for (RecordAccess* a : {&name, &number, &email})
            for (fields::Problem& p : a->takeProblems())
                problems.push_back(std::move(p));
    }
    return problems;
}

} // namespace dm::editors
