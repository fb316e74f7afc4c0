/*
 * Show and store functions for the thermostat, humidity sensors, shutters, clock and installer's
 * note pages, each going through RecordAccess objects bound to key prefixes. The thermostat state
 * holds one day's four periods at a time: showThermostatDay switches the day, and storeThermostat
 * writes that day, then the general fields, then copies the thermostat block into the four
 * touch-panel sections. The shutter state likewise holds one group at a time, and storing the rows
 * also updates the shutter marks on the outputs. The installer's note is shown with LF line ends
 * and stored with CRLF ones.
 */
#include "core/config/editors/HomeEditors.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"
#include "core/config/editors/RecordAccess.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dm::editors {

namespace {

using Problems = std::vector<fields::Problem>;

// The problems are moved out of the accessor and appended, keeping their order.
void collect(Problems& into, RecordAccess& a)
{
    for (fields::Problem& p : a.takeProblems())
        into.push_back(std::move(p));
}

// A byte the page shows as a check box: any non-zero value is "on", and is
// kept while the box stays on.
bool yes(const RecordAccess& a, const WorkingRecords& r, std::string_view field) { return a.number(r, field) != 0; }
// Writes 0 or 1 only when the on/off state changes, so a loaded byte of 3 stays 3 while its box
// stays on.
void setYes(RecordAccess& a, WorkingRecords& r, std::string_view field, bool on)
{
    if ((a.number(r, field) != 0) != on)
        a.set(r, field, int64_t{on});
}

std::string dayKey(int day, std::string_view period)
{
    // The day is clamped to the range 0–6, so any int selects an existing day. The result has the
    // form "<day>.<period>." and serves as a key prefix.
    return std::string(kThermostatDays[static_cast<std::size_t>(std::clamp(day, 0, 6))]) + "." + std::string(period) + ".";
}

// Writes the hour, minute and level of all four periods for one day, using plain set with no
// change check.
void storeDay(const std::array<ThermostatPeriod, 4>& periods, int day, WorkingRecords& r, Problems& problems)
{
    for (std::size_t p = 0; p < periods.size(); ++p) {
        RecordAccess a("thermostat." + dayKey(day, kThermostatPeriods[p]));
        a.set(r, "hour", periods[p].hour);
        a.set(r, "minute", periods[p].minute);
        a.set(r, "level", periods[p].level);
        collect(problems, a);
    }
}

constexpr Sec kTouchPanels[] = {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4};

// Copies the first kTouchPanelThermostatSize bytes of the TERMOST section to offset
// kTouchPanelThermostat in each touch-panel section, through a temporary buffer.
void copyToTouchPanels(WorkingRecords& r)
{
    std::array<uint8_t, kTouchPanelThermostatSize> head{};
    std::memcpy(head.data(), r[Sec::TERMOST].data(), head.size());
    for (Sec s : kTouchPanels)
        std::memcpy(r[s].data() + kTouchPanelThermostat, head.data(), head.size());
}

} // namespace

// ---------------------------------------------------------------- thermostat

ThermostatState showThermostat(const WorkingRecords& r, int day)
{
    const RecordAccess a("thermostat.");
    ThermostatState s;
    s.name = a.text(r, "name");
    s.active = yes(a, r, "active");
    s.showMinMax = yes(a, r, "show_daily_min_max");
    s.insideSensor = a.number(r, "inside_sensor");
    s.outsideSensor = a.number(r, "outside_sensor");
    s.relay = a.number(r, "relay");
    s.ipControl = yes(a, r, "ip_www_control");
    s.smsControl = yes(a, r, "sms_control");
    s.fullArmingSetsLevel = yes(a, r, "full_arming_sets_level");
    s.fullDisarmingSetsLevel = yes(a, r, "full_disarming_sets_level");
    s.nightArmingSetsLevel = yes(a, r, "night_arming_sets_level");
    s.motionBlocksChange = yes(a, r, "motion_blocks_change");
    s.windowDetection = a.flag(r, "open_window_detection");
    s.schedulePriority = a.flag(r, "schedule_priority");
    for (std::size_t i = 0; i < s.levels.size(); ++i)
        s.levels[i] = std::get<double>(a.get(r, kThermostatLevels[i]));
    s.linChannel = a.number(r, "lin_channel");
    // Runs last so that the day's periods are loaded through the same path that day switching
    // uses.
    showThermostatDay(s, r, day);
    return s;
}

void showThermostatDay(ThermostatState& s, const WorkingRecords& r, int day)
{
    // The clamped day is kept in the state, so the later storeDay calls target the day that was
    // actually shown.
    s.day = std::clamp(day, 0, 6);
    for (std::size_t p = 0; p < s.periods.size(); ++p) {
        const RecordAccess a("thermostat." + dayKey(s.day, kThermostatPeriods[p]));
        s.periods[p] = {a.number(r, "hour"), a.number(r, "minute"), a.number(r, "level")};
    }
}

std::vector<fields::Problem> storeThermostat(const ThermostatState& s, WorkingRecords& r)
{
    Problems problems;
    // Writes the shown day's periods first; the other six days are not touched here.
    storeDay(s.periods, s.day, r, problems);
    RecordAccess a("thermostat.");
    setName(a, r, "name", s.name);
    setYes(a, r, "active", s.active);
    setYes(a, r, "show_daily_min_max", s.showMinMax);
    a.set(r, "inside_sensor", s.insideSensor);
    a.set(r, "outside_sensor", s.outsideSensor);
    a.set(r, "relay", s.relay);
    setYes(a, r, "ip_www_control", s.ipControl);
    setYes(a, r, "sms_control", s.smsControl);
    setYes(a, r, "full_arming_sets_level", s.fullArmingSetsLevel);
    setYes(a, r, "full_disarming_sets_level", s.fullDisarmingSetsLevel);
    setYes(a, r, "night_arming_sets_level", s.nightArmingSetsLevel);
    setYes(a, r, "motion_blocks_change", s.motionBlocksChange);
    a.set(r, "open_window_detection", s.windowDetection);
    a.set(r, "schedule_priority", s.schedulePriority);
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        // A level as held stays (even one no spin box can show); a new one
        // lands on the half degree.
        const double held = std::get<double>(a.get(r, kThermostatLevels[i]));
        const double v = s.levels[i];
        // A NaN never equals itself, so two NaNs must be checked explicitly; without that check, a
        // NaN level would be rewritten on every store.
        if (v == held || (std::isnan(v) && std::isnan(held)))
            continue;
        a.set(r, kThermostatLevels[i], fields::thermostatLevelToStore(v));
    }
    a.set(r, "lin_channel", s.linChannel);
    collect(problems, a);
    // Runs after all thermostat fields are written, so the touch panels receive the values just
    // stored.
    copyToTouchPanels(r);
    return problems;
}

std::vector<fields::Problem> copyDayToOtherDays(const ThermostatState& s, WorkingRecords& r)
{
    Problems problems;
    // Writes the shown periods to the other six days first. storeThermostat then writes the shown
    // day and the general fields, and also does the panel copy.
    for (int d = 0; d < static_cast<int>(kThermostatDays.size()); ++d)
        if (d != s.day)
            storeDay(s.periods, d, r, problems);
    Problems rest = storeThermostat(s, r);
    // Problems from the other days come first, followed by those from storeThermostat.
    problems.insert(problems.end(), rest.begin(), rest.end());
    return problems;
}

// ---------------------------------------------------------------- humidity

std::string humidityKey(int k, std::string_view field)
{
    // k picks the sensor entry; with an empty field name, the result serves as the prefix of that
    // sensor's accessor.
    return fields::itemKey("humidity_sensors", k, field);
}

HumidityState showHumidity(const WorkingRecords& r, int k)
{
    // k is handed to humidityKey unclamped.
    const RecordAccess a(humidityKey(k, ""));
    HumidityState s;
    s.name = a.text(r, "name");
    s.thresholdA = a.number(r, "threshold_a_rh");
    s.thresholdB = a.number(r, "threshold_b_rh");
    s.hysteresis = a.number(r, "hysteresis_rh");
    s.alarmA = a.number(r, "alarm_a");
    s.alarmB = a.number(r, "alarm_b");
    s.addHumidity = a.flag(r, "add_humidity_to_messages");
    s.logHumidity = a.flag(r, "log_humidity");
    s.noEventLog = a.flag(r, "no_event_log");
    s.intervalMin = a.number(r, "log_interval_min");
    s.sensor = a.number(r, "sensor");
    return s;
}

std::vector<fields::Problem> storeHumidity(const HumidityState& s, WorkingRecords& r, int k)
{
    RecordAccess a(humidityKey(k, ""));
    setName(a, r, "name", s.name);
    a.setClamped(r, "threshold_a_rh", s.thresholdA);
    a.setClamped(r, "threshold_b_rh", s.thresholdB);
    a.setClamped(r, "hysteresis_rh", s.hysteresis);
    a.set(r, "alarm_a", s.alarmA);
    a.set(r, "alarm_b", s.alarmB);
    a.set(r, "add_humidity_to_messages", s.addHumidity);
    a.set(r, "log_humidity", s.logHumidity);
    a.set(r, "no_event_log", s.noEventLog);
    a.setClamped(r, "log_interval_min", s.intervalMin);
    a.set(r, "sensor", s.sensor);
    return a.takeProblems();
}

// ---------------------------------------------------------------- shutters

namespace {

std::string shutterKey(int row) { return fields::itemKey("shutters.shutters", row); }
std::string groupKey(int g) { return fields::itemKey("shutters.groups", g); }

} // namespace

ShuttersState showShutters(const WorkingRecords& r, int group)
{
    ShuttersState s;
    for (int row = 1; row <= kShutterCount; ++row) {
        const RecordAccess a(shutterKey(row));
        ShutterRow& x = s.rows[static_cast<std::size_t>(row - 1)];
        x.name = a.text(r, "name");
        // The field is a u32 in the table; the record means it signed.
        x.module = static_cast<int32_t>(static_cast<uint32_t>(a.number(r, "module")));
        x.output = a.number(r, "output");
    }
    const RecordAccess all("shutters.");
    s.raiseOnFire = yes(all, r, "raise_on_fire_alarm");
    s.noLocalControlWhenArmed = yes(all, r, "no_local_control_when_armed");
    showShutterGroup(s, r, group);
    return s;
}

void showShutterGroup(ShuttersState& s, const WorkingRecords& r, int group)
{
    // The group is clamped to 1..kShutterGroupCount, and the clamped value is kept in the state.
    s.group = std::clamp(group, 1, kShutterGroupCount);
    const RecordAccess a(groupKey(s.group));
    ShutterGroupState& g = s.groupState;
    g.name = a.text(r, "name");
    g.members = a.number(r, "members");
    g.raiseEvents = a.number(r, "raise_events");
    g.lowerEvents = a.number(r, "lower_events");
    g.raiseButton = a.number(r, "raise_button");
    g.lowerButton = a.number(r, "lower_button");
    g.localInput = a.number(r, "local_input");
    g.keyfobRaises = a.flag(r, "keyfob_raises");
    g.keyfobLowers = a.flag(r, "keyfob_lowers");
    g.localControl = a.flag(r, "local_control");
}

uint32_t shutterMarks(const WorkingRecords& r)
{
    uint32_t marks = 0;
    // Output n sets bit n−1 whenever its shutter_module flag is on. Example: outputs 1 and 3
    // marked give 0b101.
    for (int out = 1; out <= static_cast<int>(layout::out::Count); ++out)
        if (RecordAccess(fields::itemKey("outputs", out)).flag(r, "shutter_module"))
            marks |= uint32_t{1} << (out - 1);
    return marks;
}

std::vector<fields::Problem> storeShutters(const ShuttersState& s, WorkingRecords& r, std::optional<uint32_t> marksBefore)
{
    Problems problems;
    std::array<int64_t, kShutterCount> modules{};
    // Without marksBefore, the marks start from 0 and hold only the outputs the rows use. With
    // marksBefore, those marks are added to the ones it already holds.
    uint32_t marks = marksBefore.value_or(0);
    for (int row = 1; row <= kShutterCount; ++row) {
        const ShutterRow& x = s.rows[static_cast<std::size_t>(row - 1)];
        RecordAccess a(shutterKey(row));
        setName(a, r, "name", x.name);
        // -1 (a type the list does not have) is what the record holds as
        // 0xFFFFFFFF: kept as loaded.
        a.set(r, "module", static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(x.module))));
        a.set(r, "output", x.output);
        collect(problems, a);
        modules[static_cast<std::size_t>(row - 1)] = x.module;
        // A result of 0 means the row names no output; otherwise output out sets bit out−1.
        if (const int out = fields::shutterOutput(x.module, x.output))
            marks |= uint32_t{1} << (out - 1);
    }
    for (int out = 1; out <= static_cast<int>(layout::out::Count); ++out) {
        const bool marked = (marks >> (out - 1)) & 1;
        // Without marksBefore, only marked outputs are written (as on) and the others are left
        // alone. With it, every output is written with its bit.
        if (!marked && !marksBefore)
            continue;
        RecordAccess o(fields::itemKey("outputs", out));
        o.set(r, "shutter_module", marked);
        collect(problems, o);
    }
    RecordAccess all("shutters.");
    // Recomputed from all of the rows' modules on every store.
    all.set(r, "shutters_in_use", int64_t{fields::shuttersInUse(modules)});
    setYes(all, r, "raise_on_fire_alarm", s.raiseOnFire);
    setYes(all, r, "no_local_control_when_armed", s.noLocalControlWhenArmed);
    collect(problems, all);

    const ShutterGroupState& g = s.groupState;
    // The group index is clamped the same way showShutterGroup clamps it, so the group that was
    // shown is the one written.
    RecordAccess a(groupKey(std::clamp(s.group, 1, kShutterGroupCount)));
    setName(a, r, "name", g.name);
    a.set(r, "members", g.members);
    a.set(r, "raise_events", g.raiseEvents);
    a.set(r, "lower_events", g.lowerEvents);
    a.set(r, "raise_button", g.raiseButton);
    a.set(r, "lower_button", g.lowerButton);
    a.setClamped(r, "local_input", g.localInput);
    a.set(r, "keyfob_raises", g.keyfobRaises);
    a.set(r, "keyfob_lowers", g.keyfobLowers);
    a.set(r, "local_control", g.localControl);
    collect(problems, a);
    return problems;
}

// ---------------------------------------------------------------- clock

ClockState showClock(const WorkingRecords& r)
{
    // The clock settings live under "options.", while the NTP host name lives under "texts.".
    const RecordAccess o("options.");
    ClockState s;
    s.correctionS = o.number(r, "clock_correction_s");
    s.gmtOffsetH = o.number(r, "gmt_offset_h");
    s.summerTime = o.flag(r, "summer_time");
    s.ntpSync = o.flag(r, "ntp_sync");
    s.gsmTimeAfterRestart = o.flag(r, "gsm_time_after_restart");
    s.ntpHost = RecordAccess("texts.").text(r, "ntp_host");
    return s;
}

std::vector<fields::Problem> storeClock(const ClockState& s, WorkingRecords& r)
{
    RecordAccess o("options.");
    o.setClamped(r, "clock_correction_s", s.correctionS);
    o.setClamped(r, "gmt_offset_h", s.gmtOffsetH);
    o.set(r, "summer_time", s.summerTime);
    o.set(r, "ntp_sync", s.ntpSync);
    o.set(r, "gsm_time_after_restart", s.gsmTimeAfterRestart);
    // Problems from "options." come first, followed by those from "texts.".
    Problems problems = o.takeProblems();
    RecordAccess t("texts.");
    t.set(r, "ntp_host", s.ntpHost);
    collect(problems, t);
    return problems;
}

// ---------------------------------------------------------------- installer's note

namespace {

std::string withCrLf(std::string_view note)
{
    std::string out;
    out.reserve(note.size());
    // Each '\n' becomes "\r\n", and a lone '\r' is copied as it is. Example: "a\nb" gives
    // "a\r\nb".
    for (char c : note) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

} // namespace

std::string showInstallerNote(const WorkingRecords& r)
{
    std::string held = RecordAccess("texts.").text(r, "installer_note");
    std::string out;
    out.reserve(held.size());
    // Drops a '\r' only when it directly precedes a '\n'. Example: "a\r\nb" gives "a\nb", while
    // "a\rb" is unchanged.
    for (std::size_t i = 0; i < held.size(); ++i)
        if (!(held[i] == '\r' && i + 1 < held.size() && held[i + 1] == '\n'))
            out.push_back(held[i]);
    return out;
}

std::vector<fields::Problem> storeInstallerNote(std::string_view note, WorkingRecords& r)
{
    // An unchanged note is not rewritten, so its stored line ends and bytes stay as loaded.
    if (showInstallerNote(r) == note)
        return {};
    RecordAccess t("texts.");
    std::string stored = fields::installerNoteToStore(withCrLf(note));
    // A line end cut in half would leave a lone "\r".
    if (!stored.empty() && stored.back() == '\r' && stored.size() < withCrLf(note).size())
        stored.pop_back();
    t.set(r, "installer_note", stored);
    return t.takeProblems();
}

std::size_t installerNoteLength(std::string_view note)
{
    // Counts code-page bytes after the CRLF conversion, so each line break counts as two. Example:
    // "ab\ncd" gives 6.
    return cp1250Encode(withCrLf(note)).size();
}

} // namespace dm::editors
