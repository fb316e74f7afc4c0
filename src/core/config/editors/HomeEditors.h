// The home-automation and system pages' states and the rules between them
// and their records: the room thermostat (TERMOST), the two humidity
// sensors (HUMI), the roller shutters and their groups (SHUTT), the clock
// options (OPT and the NTP host of NAPIS) and the installer's note (NAPIS).
// Every store writes only the fields whose values differ, so bytes and bits
// no control edits, and loaded values the page cannot show, survive.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// ---------------------------------------------------------------- thermostat

// Days in the record's order, Sunday first; periods in the day's order.
inline constexpr std::array<std::string_view, 7> kThermostatDays = {
    "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
inline constexpr std::array<std::string_view, 4> kThermostatPeriods = {"wake_up", "away", "return", "night"};
inline constexpr std::array<std::string_view, 5> kThermostatLevels = {"t1_c", "t2_c", "t3_c", "t4_c", "t5_c"};

struct ThermostatPeriod {
    int64_t hour = 0, minute = 0;
    int64_t level = 0; // 0-4: T1-T5
    bool operator==(const ThermostatPeriod&) const = default;
};

struct ThermostatState {
    std::string name; // UTF-8
    bool active = false;
    bool showMinMax = false;
    int64_t insideSensor = 0, outsideSensor = 0, relay = 0; // raw enum values
    bool ipControl = false, smsControl = false;
    bool fullArmingSetsLevel = false, fullDisarmingSetsLevel = false, nightArmingSetsLevel = false;
    bool motionBlocksChange = false;
    bool windowDetection = false, schedulePriority = false;
    std::array<double, 5> levels{}; // °C
    int64_t linChannel = 0;
    int day = 0; // the day shown, 0 Sunday ... 6 Saturday
    std::array<ThermostatPeriod, 4> periods{}; // of the day shown
    bool operator==(const ThermostatState&) const = default;
};

// The thermostat with the schedule of `day` (0 Sunday ... 6 Saturday).
ThermostatState showThermostat(const WorkingRecords& records, int day);
// Shows another day's schedule in `state` (the shown day was stored when it
// was edited).
void showThermostatDay(ThermostatState& state, const WorkingRecords& records, int day);
// The shown day's schedule, then the other fields; then the first 32 bytes
// of the record go to the four touch panels, which show the thermostat.
std::vector<fields::Problem> storeThermostat(const ThermostatState& state, WorkingRecords& records);
// Stores the state, and the shown day's schedule into the six other days.
std::vector<fields::Problem> copyDayToOtherDays(const ThermostatState& state, WorkingRecords& records);

// Where the touch panels keep their copy of the thermostat's first bytes.
inline constexpr std::size_t kTouchPanelThermostat = 2457;
inline constexpr std::size_t kTouchPanelThermostatSize = 32;

// ---------------------------------------------------------------- humidity

inline constexpr int kHumiditySensorCount = 2;

struct HumidityState {
    std::string name; // UTF-8
    int64_t thresholdA = 0, thresholdB = 0, hysteresis = 0; // %RH
    int64_t alarmA = 0, alarmB = 0; // raw enum values
    bool addHumidity = false, logHumidity = false, noEventLog = false;
    int64_t intervalMin = 1;
    int64_t sensor = 0;
    bool operator==(const HumidityState&) const = default;
};

// Sensor k (1-2).
HumidityState showHumidity(const WorkingRecords& records, int k);
// Its option bits are set or cleared one by one; the others of byte 26 stay.
std::vector<fields::Problem> storeHumidity(const HumidityState& state, WorkingRecords& records, int k);
// "humidity_sensors[2].alarm_a_notification" and the like.
std::string humidityKey(int k, std::string_view field);

// ---------------------------------------------------------------- shutters

inline constexpr int kShutterCount = 16;
inline constexpr int kShutterGroupCount = 4;

struct ShutterRow {
    std::string name;   // UTF-8
    int64_t module = 0; // raw: 0 none, 1 KRLT-S, 2 KRLT-W; a file may hold others (-1)
    int64_t output = 0; // KRLT-S: the output driving it
    bool operator==(const ShutterRow&) const = default;
};

struct ShutterGroupState {
    std::string name; // UTF-8
    int64_t members = 0;     // bit k-1: shutter k
    int64_t raiseEvents = 0; // bits 0-7
    int64_t lowerEvents = 0;
    int64_t raiseButton = 0, lowerButton = 0; // 0 "a" ... 4 "e"
    int64_t localInput = 0;                   // 1-16 (0: none chosen yet)
    bool keyfobRaises = false, keyfobLowers = false, localControl = false;
    bool operator==(const ShutterGroupState&) const = default;
};

struct ShuttersState {
    std::array<ShutterRow, kShutterCount> rows{};
    int group = 1; // the group shown, 1-4
    ShutterGroupState groupState;
    bool raiseOnFire = false, noLocalControlWhenArmed = false;
    bool operator==(const ShuttersState&) const = default;
};

ShuttersState showShutters(const WorkingRecords& records, int group);
// Shows another group in `state`.
void showShutterGroup(ShuttersState& state, const WorkingRecords& records, int group);
// The outputs whose "shutter module" source bit is set: bit c-1 = output c.
uint32_t shutterMarks(const WorkingRecords& records);
// The rows, the number in use, the shown group and the two options. A
// KRLT-S row marks its output's "shutter module" source bit (outputs 1-24
// only). Without `marksBefore` nothing is unmarked. With it (the marks when
// the page was shown), the bits become exactly those marks plus the rows'
// outputs: a page that stores at every change does not leave the outputs
// of ids passed on the way marked.
std::vector<fields::Problem> storeShutters(const ShuttersState& state, WorkingRecords& records,
                                           std::optional<uint32_t> marksBefore = std::nullopt);

// ---------------------------------------------------------------- clock

struct ClockState {
    int64_t correctionS = 0; // -90..90
    int64_t gmtOffsetH = 0;  // -24..24
    bool summerTime = false, ntpSync = false, gsmTimeAfterRestart = false;
    std::string ntpHost;     // UTF-8 in the page, 8-bit in the record
    bool operator==(const ClockState&) const = default;
};

ClockState showClock(const WorkingRecords& records);
std::vector<fields::Problem> storeClock(const ClockState& state, WorkingRecords& records);

// ---------------------------------------------------------------- installer's note

inline constexpr std::size_t kNoteMaxChars = 512;

// The note with "\n" line ends (the record keeps "\r\n", as files from
// other tools do).
std::string showInstallerNote(const WorkingRecords& records);
// At most 512 stored characters (a line end counts two); the record's bytes
// after the note's field are never touched. A character the code page
// cannot hold is refused and returned.
std::vector<fields::Problem> storeInstallerNote(std::string_view note, WorkingRecords& records);
// How many of the 512 the note takes when stored.
std::size_t installerNoteLength(std::string_view note);

} // namespace dm::editors
