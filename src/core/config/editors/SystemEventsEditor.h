// The system events page and the test transmission page: the option boxes
// of the ten event groups of EVNT (the notification records themselves are
// edited in the notification dialog), the dynamic battery test of OPT, and
// the TEST record. Bytes no control edits (byte 86 of the battery group,
// the bits of TEST byte 31 above bit 1, the reserved bytes) are never
// touched.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// A button of the events page: the notification record it opens and the
// label key of its caption.
struct SystemEventButton {
    std::string_view group;   // "alarm" ("events.alarm.")
    std::string_view record;  // "start" ("events.alarm.start")
};
// A group of EVNT, in record order, with its buttons (groups 7-9 have one:
// their second record has none and stays as loaded) and its option fields.
struct SystemEventGroup {
    std::string_view key;
    std::array<std::string_view, 2> records; // empty: no button
    std::array<std::string_view, 4> options; // empty: none
};
inline constexpr std::array<SystemEventGroup, 10> kSystemEventGroups = {{
    {"alarm", {"start", "end"}, {"add_zone_number", "only_one_alarm", "zone_1", "zone_2"}},
    {"arming", {"arming", "disarming"}, {"add_zone_number", "add_user_number", "zone_1", "zone_2"}},
    {"supply_voltage", {"low", "ok"}, {}},
    {"failure", {"start", "end"}, {"add_input"}},
    {"tamper", {"start", "end"}, {"add_input_or_module", "add_zone_number"}},
    {"ac_power", {"lost", "back"}, {}},
    {"battery", {"start", "end"}, {}},
    {"device_battery", {"failure", {}}, {"add_device"}},
    {"panic", {"alarm", {}}, {"loud_alarm"}},
    {"fire", {"alarm", {}}, {"loud_alarm"}},
}};

// "events.alarm.add_zone_number", "events.alarm.start".
std::string systemEventKey(std::string_view group, std::string_view field);

struct SystemEventsState {
    // options[g][i]: option i of group g as ticked.
    std::array<std::array<bool, 4>, kSystemEventGroups.size()> options{};
    bool dynamicBatteryTest = false;
    bool operator==(const SystemEventsState&) const = default;
};

SystemEventsState showSystemEvents(const WorkingRecords& records);
// An option byte is written (0 or 1) only when its box differs from what the
// record shows; a zone bit keeps the other bits of its byte.
std::vector<fields::Problem> storeSystemEvents(const SystemEventsState& state, WorkingRecords& records);

struct TestState {
    int64_t type = 0;          // raw values of the table's enum items
    int64_t sending = 0;       // 0 "co", 1 daily at a time, 2 by timer 1
    int64_t hours = 0, minutes = 0;       // the period spins (sending 0)
    int64_t timeHour = 0, timeMinute = 0; // the time picker (sending 1 and 2)
    uint8_t recipients = 0;    // bit k-1: phone-book entry k
    std::string text;          // UTF-8; stored in the 8-bit code page
    int64_t firstInput = 1, lastInput = 1, firstOutput = 1, lastOutput = 1;
    uint8_t report = 0;        // TEST byte 30, bit by bit
    bool humidity1 = false, humidity2 = false;
    bool operator==(const TestState&) const = default;
};

// The spins and the picker both show bytes 2 and 3.
TestState showTest(const WorkingRecords& records);
// Bytes 2 and 3 take the spins for sending 0, else the picker's time. A last
// input (output) below the first is raised to the first; a pair exactly as
// the record holds it is left alone.
std::vector<fields::Problem> storeTest(const TestState& state, WorkingRecords& records);

} // namespace dm::editors
