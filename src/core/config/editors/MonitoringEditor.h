// The monitoring station page's state and the rules between it and the
// GPRSCFG record: the APN, the station's addresses and ports, the object
// code as the protocol keeps it, the encryption key as text or in
// hexadecimal, the channels and which input and system events are sent.
// Values the page shows as the record holds them are not written again, so
// bytes no control edits (and loaded values the page cannot show) survive.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// The rows of the input-event grid, in order: one u32 each, bit k-1 = input k.
inline constexpr std::array<std::string_view, 8> kMonitoredInputEvents = {
    "inputs_alarm", "inputs_alarm_end", "inputs_tamper", "inputs_tamper_end",
    "inputs_block", "inputs_unblock",   "inputs_failure", "inputs_failure_end",
};
// The system events of the check list, bit 0 first.
inline constexpr std::array<std::string_view, 24> kMonitoredSystemEvents = {
    "arming",           "three_wrong_codes", "panic",           "fire",
    "temperature",      "fault",             "ac_power",        "battery",
    "ram_error",        "settings_error",    "panel_restart",   "output_failure",
    "expander_failure", "expander_restart",  "expander_tamper", "radio_device_lost",
    "radio_battery_low", "radio_jamming",    "station_1_problem", "station_2_problem",
    "test_transmission", "clock_settings",   "pc_programming",  "service_mode",
};

// The protocol that keeps no object code: the page shows the board ID.
inline constexpr int64_t kProtocolWithoutObjectCode = 2;
inline constexpr std::size_t kMonitoringKeyChars = 16;
inline constexpr std::size_t kMonitoringKeyHexDigits = 32;

struct MonitoringState {
    bool enabled = false;
    std::string apn, apnUser, apnPassword; // UTF-8; stored in the 8-bit code page
    int64_t protocol = 0;                  // raw values of the table's enum items
    int64_t eventFormat = 0;
    std::string objectCode;                // as typed; empty for protocol 2
    bool keyHex = false;
    std::string key;                       // 16 characters, or 32 hex digits when keyHex
    std::string stationIp, backupIp;       // dotted IPv4 text, or empty
    std::string port, backupPort;          // decimal text, or empty
    int64_t testPeriodS = 0;
    std::string testCode;
    bool packetEncryption = false;
    bool noSessionMonitoring = false;
    std::string channels;                  // "w", "g", "s" in priority order
    std::array<uint32_t, kMonitoredInputEvents.size()> inputEvents{};
    uint32_t systemEvents = 0;             // bits 0-23
    bool operator==(const MonitoringState&) const = default;
};

MonitoringState showMonitoring(const WorkingRecords& records);
// Writes the state into GPRSCFG. What a rule refuses (an object code the
// protocol cannot hold, a key that is not 32 hex digits, an address that is
// not IPv4, a port outside 1-65535, a text the code page lacks) leaves its
// bytes as they were and is returned.
std::vector<fields::Problem> storeMonitoring(const MonitoringState& state, WorkingRecords& records);

// The key as the page shows it from the stored bytes: text up to the first
// NUL (at most 16 characters), or each of 16 bytes as two upper-case hex
// digits.
std::string monitoringKeyText(const WorkingRecords& records, bool hex);
// The object code as the page shows it for `protocol` from the stored bytes
// (empty for protocol 2).
std::string monitoringObjectCodeText(const WorkingRecords& records, int64_t protocol);
// 32 hex digits (any case) as 16 bytes; false for anything else.
bool parseHexKey(std::string_view digits, std::array<uint8_t, 16>& out);
// An IPv4 address as dotted decimal text: four numbers 0-255, no more than
// three digits each.
bool isDottedIpv4(std::string_view text);
// A port as typed: 1-5 digits, 1-65535.
bool isPort(std::string_view text);

} // namespace dm::editors
