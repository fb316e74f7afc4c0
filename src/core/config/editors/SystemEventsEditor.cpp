/*
 * Moves the system events page and the test page between the working records and their state
 * structs. showSystemEvents and storeSystemEvents walk kSystemEventGroups in the same order and
 * build each field name with systemEventKey, so option i of group g maps to the same field in both
 * directions. storeSystemEvents gathers problems from setValue itself. showTest and storeTest go
 * through a RecordAccess bound to the "test." prefix, and storeTest returns the problems that
 * access collected.
 */
#include "core/config/editors/SystemEventsEditor.h"

#include "core/config/FieldRules.h"
#include "core/config/editors/RecordAccess.h"

#include <algorithm>
#include <iterator>

namespace dm::editors {

namespace {

// Option bytes are 0/1 and zone bits flags: either reads as ticked or not.
bool ticked(const fields::Value& v)
{
    // Any alternative other than bool must be int64_t: std::get throws std::bad_variant_access for
    // anything else.
    if (const bool* b = std::get_if<bool>(&v))
        return *b;
    return std::get<int64_t>(v) != 0;
}

} // namespace

// Joins the three parts with dots, e.g. group "alarm" and field "zone_1" give
// "events.alarm.zone_1".
std::string systemEventKey(std::string_view group, std::string_view field)
{
    return "events." + std::string(group) + "." + std::string(field);
}

SystemEventsState showSystemEvents(const WorkingRecords& r)
{
    SystemEventsState s;
    // Empty option names are only padding in the four-slot array; their slots in s.options stay
    // false.
    for (std::size_t g = 0; g < kSystemEventGroups.size(); ++g) {
        const SystemEventGroup& group = kSystemEventGroups[g];
        for (std::size_t i = 0; i < group.options.size(); ++i)
            if (!group.options[i].empty())
                s.options[g][i] = ticked(fields::getValue(r, field(systemEventKey(group.key, group.options[i]))));
    }
    // This field must hold a bool; any other alternative makes std::get throw.
    s.dynamicBatteryTest = std::get<bool>(fields::getValue(r, field("options.dynamic_battery_test")));
    return s;
}

std::vector<fields::Problem> storeSystemEvents(const SystemEventsState& s, WorkingRecords& r)
{
    std::vector<fields::Problem> problems;
    // put reads the stored value first and returns when it already shows the box's state, so an
    // unchanged box never reaches setValue and its byte or bit stays exactly as loaded.
    auto put = [&](const fields::FieldRef& f, bool on) {
        if (ticked(fields::getValue(r, f)) == on)
            return;
        // The written alternative follows the field's kind: a Flag gets a bool, any other kind
        // gets int64_t 0 or 1.
        const fields::Value v = f.def->kind == fields::Kind::Flag ? fields::Value{on} : fields::Value{int64_t{on}};
        // A refused value adds a problem but does not stop the loop, so the remaining options are
        // still stored.
        if (auto p = fields::setValue(r, f, v))
            problems.push_back(std::move(*p));
    };
    for (std::size_t g = 0; g < kSystemEventGroups.size(); ++g) {
        const SystemEventGroup& group = kSystemEventGroups[g];
        for (std::size_t i = 0; i < group.options.size(); ++i)
            if (!group.options[i].empty())
                put(field(systemEventKey(group.key, group.options[i])), s.options[g][i]);
    }
    // The battery test box is stored last, after every event group has been handled.
    put(field("options.dynamic_battery_test"), s.dynamicBatteryTest);
    return problems;
}

TestState showTest(const WorkingRecords& r)
{
    const RecordAccess t("test.");
    TestState s;
    s.type = t.number(r, "type");
    s.sending = t.number(r, "sending");
    // The period spins and the time picker are both filled from the same two fields, so either
    // control starts from the record's value whichever sending mode is then picked.
    s.hours = s.timeHour = t.number(r, "hours");
    s.minutes = s.timeMinute = t.number(r, "minutes");
    s.recipients = static_cast<uint8_t>(t.number(r, "recipients"));
    s.text = t.text(r, "text");
    s.firstInput = t.number(r, "first_input");
    s.lastInput = t.number(r, "last_input");
    s.firstOutput = t.number(r, "first_output");
    s.lastOutput = t.number(r, "last_output");
    static constexpr std::string_view report[] = {"report_system_state", "report_temperature_1",
                                                  "report_temperature_2", "report_analog_input",
                                                  "report_inputs",       "report_outputs",
                                                  "report_zone_1",       "report_zone_2"};
    // Bit i of s.report is set when report[i] is ticked; e.g. report_inputs (i 4) and
    // report_zone_2 (i 7) give 16 + 128 = 0x90.
    for (std::size_t i = 0; i < std::size(report); ++i)
        if (t.flag(r, report[i]))
            s.report = static_cast<uint8_t>(s.report | 1u << i);
    // The humidity flags are not part of the byte mask and are kept as separate bools.
    s.humidity1 = t.flag(r, "report_humidity_1");
    s.humidity2 = t.flag(r, "report_humidity_2");
    return s;
}

std::vector<fields::Problem> storeTest(const TestState& s, WorkingRecords& r)
{
    RecordAccess t("test.");
    t.set(r, "type", s.type);
    t.set(r, "sending", s.sending);
    // Only the pair that belongs to the chosen sending mode is written; the other pair's edits are
    // dropped and come back from the record on the next show.
    if (s.sending != fields::kTestSendingEvery) {
        // The picker only gives times of day (testHoursMax).
        t.setClamped(r, "hours", s.timeHour);
        t.setClamped(r, "minutes", s.timeMinute);
    } else {
        t.setClamped(r, "hours", s.hours);
        t.setClamped(r, "minutes", s.minutes);
    }
    t.set(r, "recipients", int64_t{s.recipients});
    t.set(r, "text", s.text);

    // A pair equal to the record is skipped, so a loaded pair is kept even if it breaks the rule.
    // Otherwise the first is written, then read back, and the last is fitted against that stored
    // first; e.g. first 5 and last 3 end as 5 and 5.
    auto range = [&](std::string_view first, std::string_view last, int64_t a, int64_t b) {
        if (a == t.number(r, first) && b == t.number(r, last))
            return;
        t.setClamped(r, first, a);
        t.setClamped(r, last, fields::reportRangeLast(t.number(r, first), b));
    };
    range("first_input", "last_input", s.firstInput, s.lastInput);
    range("first_output", "last_output", s.firstOutput, s.lastOutput);

    static constexpr std::string_view report[] = {"report_system_state", "report_temperature_1",
                                                  "report_temperature_2", "report_analog_input",
                                                  "report_inputs",       "report_outputs",
                                                  "report_zone_1",       "report_zone_2"};
    // Uses the same name table and bit order as showTest, so bit i always round-trips to the same
    // flag. Every flag is written, whether or not it changed.
    for (std::size_t i = 0; i < std::size(report); ++i)
        t.set(r, report[i], (s.report >> i & 1u) != 0);
    t.set(r, "report_humidity_1", s.humidity1);
    t.set(r, "report_humidity_2", s.humidity2);
    // Returns every problem the sets above collected, in the order they were written.
    return t.takeProblems();
}

} // namespace dm::editors
