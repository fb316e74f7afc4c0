/*
 * Reads both zone records into a ZonesState and writes one back. storeZones first calls showZones
 * to get what the records show now. It rewrites the name and the shared defer box only when they
 * differ from that snapshot; every other field is set, or set clamped, on each store. The shared
 * box is read from the last zone's record and, when changed, written into each zone's record.
 */
#include "core/config/editors/ZoneEditor.h"

#include "core/config/editors/RecordAccess.h"

#include <cassert>

namespace dm::editors {

namespace {

// Zones are 0-based here and 1-based in the keys: zone 0 is item 1 of "zones".
RecordAccess zoneRecord(int zone) { return RecordAccess(fields::itemKey("zones", zone + 1)); }

// Bit k of the mask gives box k; e.g. mask 0b0101 ticks timers 1 and 3.
std::array<bool, kZoneTimers> timerBoxes(int64_t mask)
{
    std::array<bool, kZoneTimers> out{};
    for (int k = 0; k < kZoneTimers; ++k)
        out[k] = (mask >> k) & 1;
    return out;
}

// The inverse of timerBoxes: only bits 0 to kZoneTimers-1 can be set in the result.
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
        const RecordAccess a = zoneRecord(z);
        ZoneState& zs = s.zones[z];
        zs.name = a.text(records, "name");
        zs.entryTimeS = a.number(records, "entry_time_s");
        zs.exitTimeS = a.number(records, "exit_time_s");
        zs.fullArmingTimers = timerBoxes(a.number(records, "full_arming_timers"));
        zs.nightArmingTimers = timerBoxes(a.number(records, "night_arming_timers"));
        zs.timerOnlyArms = a.flag(records, "timer_only_arms");
        zs.tamper24h = a.flag(records, "tamper_24h");
        zs.noEntryTimeNight = a.flag(records, "no_entry_time_night");
    }
    // kZoneCount - 1 is index 1, the second zone.
    s.deferArmingNotReady = zoneRecord(kZoneCount - 1).flag(records, "defer_arming_not_ready");
    return s;
}

void storeZones(const ZonesState& state, WorkingRecords& records)
{
    // The snapshot is taken before the loop, so the second zone is compared with values from
    // before the first zone was written.
    const ZonesState now = showZones(records);
    for (int z = 0; z < kZoneCount; ++z) {
        RecordAccess a = zoneRecord(z);
        const ZoneState& s = state.zones[z];
        // A name as loaded stays byte for byte, even one no editor could write.
        if (s.name != now.zones[z].name)
            a.set(records, "name", fitUtf8(s.name, std::size_t(a.ref("name").def->max)));
        a.setClamped(records, "entry_time_s", s.entryTimeS);
        a.setClamped(records, "exit_time_s", s.exitTimeS);
        a.set(records, "full_arming_timers", timerMask(s.fullArmingTimers));
        a.set(records, "night_arming_timers", timerMask(s.nightArmingTimers));
        a.set(records, "timer_only_arms", s.timerOnlyArms);
        a.set(records, "tamper_24h", s.tamper24h);
        a.set(records, "no_entry_time_night", s.noEntryTimeNight);
        // Shown from zone 2 only: zone 1's bit, if it differs, stays until
        // the box is changed.
        if (state.deferArmingNotReady != now.deferArmingNotReady)
            a.set(records, "defer_arming_not_ready", state.deferArmingNotReady);
        // Under NDEBUG this check is compiled out, and because storeZones returns nothing, any
        // problems are then discarded.
        assert(a.problems().empty() && "an editor stored a value its field refuses");
    }
}

} // namespace dm::editors
