// The zone page: both records of STREFY.
#pragma once

#include "core/config/Configuration.h"

#include <array>
#include <cstdint>
#include <string>

namespace dm::editors {

inline constexpr int kZoneCount = 2;
inline constexpr int kZoneTimers = 4;

struct ZoneState {
    std::string name;
    int64_t entryTimeS = 0;
    int64_t exitTimeS = 0;
    std::array<bool, kZoneTimers> fullArmingTimers{};  // timer k at k-1
    std::array<bool, kZoneTimers> nightArmingTimers{};
    bool timerOnlyArms = false;
    bool tamper24h = false;
    bool noEntryTimeNight = false;
    bool operator==(const ZoneState&) const = default;
};

struct ZonesState {
    std::array<ZoneState, kZoneCount> zones;
    // One box for both zones: shown from zone 2's bit, stored into both.
    bool deferArmingNotReady = false;
    bool operator==(const ZonesState&) const = default;
};

ZonesState showZones(const WorkingRecords& records);
// Writes what differs from what is shown now.
void storeZones(const ZonesState& state, WorkingRecords& records);

} // namespace dm::editors
