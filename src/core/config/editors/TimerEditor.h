// The timer page's state: a timer's mode and its list of switching moments
// as values, and the rules between it and a timer record of TIMR.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <cstddef>
#include <vector>

namespace dm::editors {

struct TimerMoment {
    bool on = true;       // the state the timer takes at this moment
    int year = 1900;      // as a year (the record keeps year - 1900)
    int month = 0;
    int day = 0;
    int hour = 0, minute = 0, second = 0;
    int weekday = 0;      // 0 Sunday ... 6 Saturday
    bool operator==(const TimerMoment&) const = default;
};

struct TimerState {
    int mode = 5;         // raw: 0 yearly ... 5 off; above 5 the page can only show it
    std::vector<TimerMoment> moments{TimerMoment{}};
    bool operator==(const TimerState&) const = default;
};

inline constexpr int kTimerModeCount = 6;   // 0-5 are modes the page offers
inline constexpr std::size_t kMaxMoments = 20;

// Timer k (1-4). The moment count is read as 1-20 whatever the record holds,
// so nothing past the record is read.
TimerState showTimer(const WorkingRecords& records, int k);
// Clears timer k's record and writes mode, count and the moments' fields the
// mode uses; the others stay zero, and "off" writes no moments at all. A
// mode the page does not know leaves the record as it was.
std::vector<fields::Problem> storeTimer(const TimerState& state, WorkingRecords& records, int k);

// A new mode starts over with one moment "1 ON" at midnight, on the 1st of
// January of `year` where the mode uses a date.
void setTimerMode(TimerState& state, int mode, int year);

bool canAddMoment(const TimerState& state);
// Inserts a moment after `after` (0-based; past the end: at the end), a copy
// of the one before it with the other state. False when 20 are there.
bool addMoment(TimerState& state, std::size_t after);
bool canRemoveMoment(const TimerState& state);
// Removes moment `index` (0-based); false when it is the only one or none.
bool removeMoment(TimerState& state, std::size_t index);

} // namespace dm::editors
