#include "core/config/editors/ZoneEditor.h"

#include "core/config/editors/EditorFields.h"

namespace dm::editors {

namespace {

std::string key(int zone, const char* name) { return "zones[" + std::to_string(zone + 1) + "]." + name; }

std::array<bool, kZoneTimers> timerBoxes(int64_t mask)
{
    std::array<bool, kZoneTimers> out{};
    for (int k = 0; k < kZoneTimers; ++k)
        out[k] = (mask >> k) & 1;
    return out;
}

int64_t timerMask(const std::array<bool, kZoneTimers>& boxes)
{
    int64_t mask = 0;
    for (int k = 0; k < kZoneTimers; ++k)
        mask |= int64_t{boxes[k]} << k;
    return mask;
}

} // namespace

ZonesState showZones(const WorkingRecords& records)
{
    ZonesState s;
    for (int z = 0; z < kZoneCount; ++z) {
        ZoneState& zs = s.zones[z];
        zs.name = getText(records, key(z, "name"));
        zs.entryTimeS = getInt(records, key(z, "entry_time_s"));
        zs.exitTimeS = getInt(records, key(z, "exit_time_s"));
        zs.fullArmingTimers = timerBoxes(getInt(records, key(z, "full_arming_timers")));
        zs.nightArmingTimers = timerBoxes(getInt(records, key(z, "night_arming_timers")));
        zs.timerOnlyArms = getFlag(records, key(z, "timer_only_arms"));
        zs.tamper24h = getFlag(records, key(z, "tamper_24h"));
        zs.noEntryTimeNight = getFlag(records, key(z, "no_entry_time_night"));
    }
    s.deferArmingNotReady = getFlag(records, key(kZoneCount - 1, "defer_arming_not_ready"));
    return s;
}

void storeZones(const ZonesState& state, WorkingRecords& records)
{
    const ZonesState now = showZones(records);
    for (int z = 0; z < kZoneCount; ++z) {
        const ZoneState& s = state.zones[z];
        const ZoneState& n = now.zones[z];
        if (s.name != n.name)
            setText(records, key(z, "name"), fitUtf8(s.name, std::size_t(field(key(z, "name")).def->max)));
        if (s.entryTimeS != n.entryTimeS)
            setInt(records, key(z, "entry_time_s"), s.entryTimeS);
        if (s.exitTimeS != n.exitTimeS)
            setInt(records, key(z, "exit_time_s"), s.exitTimeS);
        if (s.fullArmingTimers != n.fullArmingTimers)
            setInt(records, key(z, "full_arming_timers"), timerMask(s.fullArmingTimers));
        if (s.nightArmingTimers != n.nightArmingTimers)
            setInt(records, key(z, "night_arming_timers"), timerMask(s.nightArmingTimers));
        if (s.timerOnlyArms != n.timerOnlyArms)
            setFlag(records, key(z, "timer_only_arms"), s.timerOnlyArms);
        if (s.tamper24h != n.tamper24h)
            setFlag(records, key(z, "tamper_24h"), s.tamper24h);
        if (s.noEntryTimeNight != n.noEntryTimeNight)
            setFlag(records, key(z, "no_entry_time_night"), s.noEntryTimeNight);
    }
    if (state.deferArmingNotReady != now.deferArmingNotReady)
        for (int z = 0; z < kZoneCount; ++z)
            setFlag(records, key(z, "defer_arming_not_ready"), state.deferArmingNotReady);
}

} // namespace dm::editors
