#include "core/config/editors/InputEditor.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"
#include "core/config/editors/EditorFields.h"
#include "core/text/TextCodec.h"

namespace dm::editors {

namespace {

std::string key(int n, const char* name) { return "inputs[" + std::to_string(n) + "]." + name; }
std::string prefix(int n, const char* part) { return "inputs[" + std::to_string(n) + "]." + part; }

int64_t field26(const InputState& s) { return s.drivenByOutput ? s.drivingOutput : s.sensitivityMs; }

} // namespace

InputState showInput(const WorkingRecords& records, int n)
{
    InputState s;
    s.name = getText(records, key(n, "name"));
    s.wiring = getInt(records, key(n, "wiring"));
    s.type = getInt(records, key(n, "type"));
    s.nightLine = getFlag(records, key(n, "night_line"));
    s.checkWhenArming = getFlag(records, key(n, "check_when_arming"));
    s.userCannotBlock = getFlag(records, key(n, "user_cannot_block"));
    s.only3Alarms = getFlag(records, key(n, "only_3_alarms"));
    // No zone at all means zone 1: that is how the panel takes it.
    const bool z1 = getInt(records, key(n, "zone_1")) != 0;
    const bool z2 = getInt(records, key(n, "zone_2")) != 0;
    s.zone1 = z1 || !z2;
    s.zone2 = z2;
    s.activeWhenEnabled = fields::activeWhenApplies(z1, z2);
    s.activeWhen = s.activeWhenEnabled ? getInt(records, key(n, "active_when")) : 0;
    s.blockAfterAlarmMin = getInt(records, key(n, "block_after_alarm_min"));
    s.drivenByOutput = fields::sensitivityHoldsOutput(s.wiring);
    const int64_t at26 = getInt(records, key(n, "sensitivity_ms"));
    s.sensitivityMs = at26;
    if (s.drivenByOutput)
        s.drivingOutput = at26;
    s.maxViolationMin = getInt(records, key(n, "max_violation_min"));
    s.maxNoViolationMin = getInt(records, key(n, "max_no_violation_min"));
    s.delayS = getInt(records, key(n, "delay_s"));
    s.violation = showNotification(records, prefix(n, "violation"));
    s.restore = showNotification(records, prefix(n, "restore"));
    return s;
}

void storeInput(const InputState& state, WorkingRecords& records, int n)
{
    const InputState now = showInput(records, n);
    if (state.name != now.name) {
        const auto& def = *field(key(n, "name")).def;
        setText(records, key(n, "name"), fitUtf8(state.name, std::size_t(def.max)));
    }
    if (state.wiring != now.wiring)
        setInt(records, key(n, "wiring"), state.wiring);
    if (state.type != now.type)
        setInt(records, key(n, "type"), state.type);
    if (state.nightLine != now.nightLine)
        setFlag(records, key(n, "night_line"), state.nightLine);
    if (state.checkWhenArming != now.checkWhenArming)
        setFlag(records, key(n, "check_when_arming"), state.checkWhenArming);
    if (state.userCannotBlock != now.userCannotBlock)
        setFlag(records, key(n, "user_cannot_block"), state.userCannotBlock);
    if (state.only3Alarms != now.only3Alarms)
        setFlag(records, key(n, "only_3_alarms"), state.only3Alarms);
    const bool zonesChanged = state.zone1 != now.zone1 || state.zone2 != now.zone2;
    if (zonesChanged) {
        const fields::ZoneBytes z = fields::inputZoneBytes(state.zone1, state.zone2);
        setInt(records, key(n, "zone_1"), z.zone1);
        setInt(records, key(n, "zone_2"), z.zone2);
    }
    // The choice is the radio group's item: its first one while it is
    // disabled, so leaving both zones stores "both zones armed".
    if (zonesChanged || state.activeWhen != now.activeWhen) {
        const int64_t v = fields::activeWhenApplies(state.zone1, state.zone2) ? state.activeWhen : 0;
        setInt(records, key(n, "active_when"), v);
    }
    if (state.blockAfterAlarmMin != now.blockAfterAlarmMin)
        setInt(records, key(n, "block_after_alarm_min"), state.blockAfterAlarmMin);
    InputState asNow = state;
    asNow.drivenByOutput = fields::sensitivityHoldsOutput(state.wiring);
    if (field26(asNow) != field26(now) || asNow.drivenByOutput != now.drivenByOutput)
        setInt(records, key(n, "sensitivity_ms"), field26(asNow));
    if (state.maxViolationMin != now.maxViolationMin)
        setInt(records, key(n, "max_violation_min"), state.maxViolationMin);
    if (state.maxNoViolationMin != now.maxNoViolationMin)
        setInt(records, key(n, "max_no_violation_min"), state.maxNoViolationMin);
    if (state.delayS != now.delayS)
        setInt(records, key(n, "delay_s"), state.delayS);
    storeNotification(state.violation, records, prefix(n, "violation"));
    storeNotification(state.restore, records, prefix(n, "restore"));
}

std::string defaultViolationText(const std::string& name, int n)
{
    return transliteratePolish(name + " (" + std::to_string(n) + ")");
}

void nameTyped(InputState& state, int n, const std::string& name)
{
    state.name = name;
    state.violation.text = defaultViolationText(name, n);
}

std::string inputCaption(int n, const std::string& name) { return "I" + std::to_string(n) + ". " + name; }

InputOptionsState showInputOptions(const WorkingRecords& records)
{
    InputOptionsState s;
    s.violationCounter = getInt(records, "options.violation_counter");
    s.counterResetS = getInt(records, "options.counter_reset_s");
    s.impulseLine = getFlag(records, "options.impulse_line");
    s.noInfoEvents = getFlag(records, "options.no_info_input_events");
    s.group1 = static_cast<uint32_t>(getInt(records, "options.input_group_1"));
    s.group2 = static_cast<uint32_t>(getInt(records, "options.input_group_2"));
    s.group1BlockS = getInt(records, "options.group_1_block_time_s");
    s.group2BlockS = getInt(records, "options.group_2_block_time_s");
    s.inputsListed = getInt(records, "options.inputs_in_tree");
    return s;
}

void storeInputOptions(const InputOptionsState& state, WorkingRecords& records)
{
    const InputOptionsState now = showInputOptions(records);
    if (state.violationCounter != now.violationCounter)
        setInt(records, "options.violation_counter", state.violationCounter);
    if (state.counterResetS != now.counterResetS)
        setInt(records, "options.counter_reset_s", state.counterResetS);
    if (state.impulseLine != now.impulseLine)
        setFlag(records, "options.impulse_line", state.impulseLine);
    if (state.noInfoEvents != now.noInfoEvents)
        setFlag(records, "options.no_info_input_events", state.noInfoEvents);
    if (state.group1 != now.group1)
        setInt(records, "options.input_group_1", state.group1);
    if (state.group2 != now.group2)
        setInt(records, "options.input_group_2", state.group2);
    if (state.group1BlockS != now.group1BlockS)
        setInt(records, "options.group_1_block_time_s", state.group1BlockS);
    if (state.group2BlockS != now.group2BlockS)
        setInt(records, "options.group_2_block_time_s", state.group2BlockS);
    if (state.inputsListed != now.inputsListed)
        setInt(records, "options.inputs_in_tree", state.inputsListed);
}

int inputsListed(const WorkingRecords& records)
{
    const int64_t v = getInt(records, "options.inputs_in_tree");
    return (v <= 0 || v > kInputCount) ? kInputCount : static_cast<int>(v);
}

} // namespace dm::editors
