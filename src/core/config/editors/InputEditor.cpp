/*
 * Reads one input's record into an InputState and writes it back, and does the same for the
 * options shared by all inputs. showInput derives what the page shows from the raw fields: no zone
 * at all is shown as zone 1, the "active when" choice counts only when fields::activeWhenApplies
 * holds for the zones, and the one field at 26 is shown as the driving output when the wiring says
 * so. storeInput first takes showInput of the record as it stands and writes the name, the zone
 * bytes, the choice and the shared field only where the state differs from it, so loaded bytes
 * nobody edited survive. The violation and restore notifications are kept under the input's own
 * key prefix.
 */
#include "core/config/editors/InputEditor.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"
#include "core/config/editors/RecordAccess.h"
#include "core/text/TextCodec.h"

#include <cassert>

namespace dm::editors {

namespace {

RecordAccess inputRecord(int n) { return RecordAccess(fields::itemKey("inputs", n)); }
std::string prefix(int n, const char* part) { return fields::itemKey("inputs", n, part); }

// The one value the shared field holds for a state: the driving output when the input is driven by
// an output, otherwise the sensitivity; for example, drivenByOutput with drivingOutput 3 gives 3.
int64_t field26(const InputState& s) { return s.drivenByOutput ? s.drivingOutput : s.sensitivityMs; }

} // namespace

InputState showInput(const WorkingRecords& records, int n)
{
    const RecordAccess a = inputRecord(n);
    InputState s;
    s.name = a.text(records, "name");
    s.wiring = a.number(records, "wiring");
    s.type = a.number(records, "type");
    s.nightLine = a.flag(records, "night_line");
    s.checkWhenArming = a.flag(records, "check_when_arming");
    s.userCannotBlock = a.flag(records, "user_cannot_block");
    s.only3Alarms = a.flag(records, "only_3_alarms");
    // No zone at all means zone 1: that is how the panel takes it.
    const bool z1 = a.number(records, "zone_1") != 0;
    const bool z2 = a.number(records, "zone_2") != 0;
    // Both zone bytes 0 show zone 1 ticked and zone 2 clear; a byte above 1 still counts as set.
    s.zone1 = z1 || !z2;
    s.zone2 = z2;
    s.activeWhenEnabled = fields::activeWhenApplies(z1, z2);
    // When the choice does not apply, the page shows 0, its first item, whatever the byte holds.
    s.activeWhen = s.activeWhenEnabled ? a.number(records, "active_when") : 0;
    s.blockAfterAlarmMin = a.number(records, "block_after_alarm_min");
    s.drivenByOutput = fields::sensitivityHoldsOutput(s.wiring);
    // sensitivityMs always gets the raw value; drivingOutput is replaced only for an output-driven
    // wiring, otherwise it keeps its default of 1.
    const int64_t at26 = a.number(records, "sensitivity_ms");
    s.sensitivityMs = at26;
    if (s.drivenByOutput)
        s.drivingOutput = at26;
    s.maxViolationMin = a.number(records, "max_violation_min");
    s.maxNoViolationMin = a.number(records, "max_no_violation_min");
    s.delayS = a.number(records, "delay_s");
    s.violation = showNotification(records, prefix(n, "violation"));
    s.restore = showNotification(records, prefix(n, "restore"));
    return s;
}

void storeInput(const InputState& state, WorkingRecords& records, int n)
{
    // The baseline: the page as it would be shown from the record now, before any of this store's
    // writes.
    const InputState now = showInput(records, n);
    RecordAccess a = inputRecord(n);
    // A name as loaded stays byte for byte, even one no editor could write.
    if (state.name != now.name)
        a.set(records, "name", fitUtf8(state.name, std::size_t(a.ref("name").def->max)));
    a.setClamped(records, "wiring", state.wiring);
    a.setClamped(records, "type", state.type);
    a.set(records, "night_line", state.nightLine);
    a.set(records, "check_when_arming", state.checkWhenArming);
    a.set(records, "user_cannot_block", state.userCannotBlock);
    a.set(records, "only_3_alarms", state.only3Alarms);
    // The zone bytes as loaded (no zone at all, a byte above 1) stay while
    // the boxes shown from them are not changed.
    const bool zonesChanged = state.zone1 != now.zone1 || state.zone2 != now.zone2;
    if (zonesChanged) {
        const fields::ZoneBytes z = fields::inputZoneBytes(state.zone1, state.zone2);
        a.setClamped(records, "zone_1", z.zone1);
        a.setClamped(records, "zone_2", z.zone2);
    }
    // The choice is the radio group's item: its first one while it is
    // disabled, so leaving both zones stores "both zones armed".
    if (zonesChanged || state.activeWhen != now.activeWhen) {
        // If the new zones leave the choice disabled, 0 is stored whatever the state held.
        const int64_t v = fields::activeWhenApplies(state.zone1, state.zone2) ? state.activeWhen : 0;
        a.setClamped(records, "active_when", v);
    }
    a.setClamped(records, "block_after_alarm_min", state.blockAfterAlarmMin);
    // One field holds the sensitivity or the driving output, by the wiring.
    InputState asNow = state;
    // The flag is worked out again from the new wiring, because a changed wiring changes what the
    // field means. For example, switching to an output-driven wiring with output 1 while the
    // stored sensitivity is 1 gives equal values but a different meaning, so the field is still
    // written.
    asNow.drivenByOutput = fields::sensitivityHoldsOutput(state.wiring);
    if (field26(asNow) != field26(now) || asNow.drivenByOutput != now.drivenByOutput)
        a.setClamped(records, "sensitivity_ms", field26(asNow));
    a.setClamped(records, "max_violation_min", state.maxViolationMin);
    a.setClamped(records, "max_no_violation_min", state.maxNoViolationMin);
    a.setClamped(records, "delay_s", state.delayS);
    // assert does nothing in builds with NDEBUG, so there a refused field is not reported here.
    assert(a.problems().empty() && "an editor stored a value its field refuses");
    // The notifications are stored after the input's own fields, each under its own prefix.
    storeNotification(state.violation, records, prefix(n, "violation"));
    storeNotification(state.restore, records, prefix(n, "restore"));
}

std::string defaultViolationText(const std::string& name, int n)
{
    // For example, "Drzwi" and 3 give "Drzwi (3)" before transliteratePolish is applied.
    return transliteratePolish(name + " (" + std::to_string(n) + ")");
}

void nameTyped(InputState& state, int n, const std::string& name)
{
    state.name = name;
    // Any violation text the installer had typed is overwritten by the default one.
    state.violation.text = defaultViolationText(name, n);
}

std::string inputCaption(int n, const std::string& name) { return "I" + std::to_string(n) + ". " + name; }

InputOptionsState showInputOptions(const WorkingRecords& records)
{
    const RecordAccess a("options.");
    InputOptionsState s;
    s.violationCounter = a.number(records, "violation_counter");
    s.counterResetS = a.number(records, "counter_reset_s");
    s.impulseLine = a.flag(records, "impulse_line");
    s.noInfoEvents = a.flag(records, "no_info_input_events");
    // Each group is a mask: bit k-1 set means input k is in the group.
    s.group1 = static_cast<uint32_t>(a.number(records, "input_group_1"));
    s.group2 = static_cast<uint32_t>(a.number(records, "input_group_2"));
    s.group1BlockS = a.number(records, "group_1_block_time_s");
    s.group2BlockS = a.number(records, "group_2_block_time_s");
    s.inputsListed = a.number(records, "inputs_in_tree");
    return s;
}

void storeInputOptions(const InputOptionsState& state, WorkingRecords& records)
{
    RecordAccess a("options.");
    // Unlike storeInput, no baseline is taken here: every field goes through set or setClamped.
    a.setClamped(records, "violation_counter", state.violationCounter);
    a.setClamped(records, "counter_reset_s", state.counterResetS);
    a.set(records, "impulse_line", state.impulseLine);
    a.set(records, "no_info_input_events", state.noInfoEvents);
    a.setClamped(records, "input_group_1", state.group1);
    a.setClamped(records, "input_group_2", state.group2);
    a.setClamped(records, "group_1_block_time_s", state.group1BlockS);
    a.setClamped(records, "group_2_block_time_s", state.group2BlockS);
    a.setClamped(records, "inputs_in_tree", state.inputsListed);
    assert(a.problems().empty() && "an editor stored a value its field refuses");
}

int inputsListed(const WorkingRecords& records)
{
    const int64_t v = RecordAccess("options.").number(records, "inputs_in_tree");
    // For example, 0 gives 32, 40 gives 32 and 12 gives 12; a negative value also gives 32.
    return (v <= 0 || v > kInputCount) ? kInputCount : static_cast<int>(v);
}

} // namespace dm::editors
