/*
 * Maps output n's record to the output page's state and back, with every key built by outputKey
 * and read or written through one RecordAccess. showOutput reads the fields and the two
 * notification records. storeOutput writes them in the same order, skips values the record already
 * holds, and returns what the tables refused. The source check boxes are held by their index in
 * kOutputSources, which OutputState::source and setSource reach by key. outputsShown reads the
 * option that limits how many outputs the page lists.
 */
#include "core/config/editors/OutputEditor.h"

#include "core/config/Layout.h"
#include "core/config/editors/RecordAccess.h"
#include "core/text/TextCodec.h"

#include <algorithm>

namespace dm::editors {

namespace {

// Timers 1-4, in the order of OutputState::timers.
constexpr std::string_view kTimerKeys[] = {"timer_1", "timer_2", "timer_3", "timer_4"};

// What the name field can hold: 20 bytes of UTF-8, cut at a character.
std::string storableName(std::string_view name, int n)
{
    // The limit is the name field's maximum from the table, so the cut follows the table rather
    // than a constant here.
    return utf8CutToBytes(name, static_cast<std::size_t>(field(outputKey(n, "name")).def->max));
}

} // namespace

int outputSourceIndex(std::string_view key)
{
    const auto it = std::find(kOutputSources.begin(), kOutputSources.end(), key);
    // The index is the key's slot in OutputState::sources, which is filled in the same order.
    return it == kOutputSources.end() ? -1 : static_cast<int>(it - kOutputSources.begin());
}

bool OutputState::source(std::string_view key) const
{
    const int i = outputSourceIndex(key);
    // An unknown key reads as off rather than failing.
    return i >= 0 && sources[static_cast<std::size_t>(i)];
}

void OutputState::setSource(std::string_view key, bool on)
{
    const int i = outputSourceIndex(key);
    // An unknown key changes nothing.
    if (i >= 0)
        sources[static_cast<std::size_t>(i)] = on;
}

std::string outputKey(int n, std::string_view field)
{
    return fields::itemKey("outputs", n, field);
}

OutputState showOutput(const WorkingRecords& r, int n)
{
    // outputKey with an empty field serves as the prefix that RecordAccess puts before each field
    // name below.
    const RecordAccess a(outputKey(n, ""));
    OutputState s;
    s.name = a.text(r, "name");
    for (std::size_t i = 0; i < kOutputSources.size(); ++i)
        s.sources[i] = a.flag(r, kOutputSources[i]);
    s.polarity = a.number(r, "polarity");
    s.action = a.number(r, "action");
    s.keyfobButton = a.number(r, "keyfob_button");
    s.thermostat = a.number(r, "thermostat");
    s.humidityThreshold = a.number(r, "humidity_threshold");
    s.inputsLogic = a.number(r, "control_inputs_logic");
    for (std::size_t i = 0; i < s.timers.size(); ++i)
        s.timers[i] = a.number(r, kTimerKeys[i]) != 0;
    s.onTimeS = a.number(r, "on_time_s");
    s.delayOnS = a.number(r, "delay_on_s");
    s.smsOn = a.text(r, "sms_on");
    s.smsOff = a.text(r, "sms_off");
    s.dtmfOn = a.text(r, "dtmf_on");
    s.dtmfOff = a.text(r, "dtmf_off");
    s.zone1 = a.number(r, "zone_1") != 0;
    s.zone2 = a.number(r, "zone_2") != 0;
    // Eight bits, one per phone-book entry; the cast keeps the low byte.
    s.clipCallers = static_cast<uint8_t>(a.number(r, "clip_callers"));
    s.clipAny = a.flag(r, "clip_any");
    s.controlInputs = static_cast<uint32_t>(a.number(r, "control_inputs_mask"));
    s.switchedOn = showNotification(r, outputKey(n, "switched_on"));
    s.switchedOff = showNotification(r, outputKey(n, "switched_off"));
    return s;
}

std::vector<fields::Problem> storeOutput(const OutputState& s, WorkingRecords& r, int n)
{
    RecordAccess a(outputKey(n, ""));
    // Byte-wide yes/no fields: any non-zero byte reads as yes and is kept
    // while the box stays ticked.
    auto setYes = [&](std::string_view field, bool on) {
        // For example, a held 2 with the box still ticked stays 2, unticking writes 0, and ticking
        // a held 0 writes 1.
        if ((a.number(r, field) != 0) != on)
            a.set(r, field, int64_t{on});
    };
    // A name as loaded stays byte for byte, even one no editor could write.
    if (a.text(r, "name") != s.name)
        a.set(r, "name", storableName(s.name, n));
    for (std::size_t i = 0; i < kOutputSources.size(); ++i)
        a.set(r, kOutputSources[i], s.sources[i]);
    // Bit 17 means nothing to the panel any more and is always written as 0.
    a.set(r, "reserved_source_17", int64_t{0});
    a.set(r, "polarity", s.polarity);
    a.set(r, "action", s.action);
    a.set(r, "keyfob_button", s.keyfobButton);
    a.set(r, "thermostat", s.thermostat);
    a.set(r, "humidity_threshold", s.humidityThreshold);
    a.set(r, "control_inputs_logic", s.inputsLogic);
    for (std::size_t i = 0; i < s.timers.size(); ++i)
        setYes(kTimerKeys[i], s.timers[i]);
    a.set(r, "on_time_s", s.onTimeS);
    a.set(r, "delay_on_s", s.delayOnS);
    a.set(r, "sms_on", s.smsOn);
    a.set(r, "sms_off", s.smsOff);
    a.set(r, "dtmf_on", s.dtmfOn);
    a.set(r, "dtmf_off", s.dtmfOff);
    // Unlike an input, an output may belong to no zone at all.
    setYes("zone_1", s.zone1);
    setYes("zone_2", s.zone2);
    a.set(r, "clip_callers", int64_t{s.clipCallers});
    a.set(r, "clip_any", s.clipAny);
    a.set(r, "control_inputs_mask", int64_t{s.controlInputs});
    storeNotification(s.switchedOn, r, outputKey(n, "switched_on"));
    storeNotification(s.switchedOff, r, outputKey(n, "switched_off"));
    // Refusals from the two notification records are not in this list; storeNotification only
    // asserts that there are none.
    return a.takeProblems();
}

int outputsShown(const WorkingRecords& r)
{
    const RecordAccess a("options.");
    const int64_t shown = a.number(r, "outputs_in_tree");
    const int64_t all = static_cast<int64_t>(layout::out::Count);
    // A value of 0 or less, or one above the layout's count, lists every output: 0 gives Count,
    // while 10 gives 10.
    return static_cast<int>(shown <= 0 || shown > all ? all : shown);
}

} // namespace dm::editors
