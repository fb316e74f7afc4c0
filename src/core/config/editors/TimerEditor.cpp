/*
 * Converts between one TIMR record and a TimerState, and edits the moment list in memory.
 * showTimer reads the mode and a clamped moment count. storeTimer zeroes timer k's whole record
 * and then writes the mode, the count, and only the moment columns that momentColumns marks for
 * that mode. setTimerMode, addMoment and removeMoment keep the list between 1 and kMaxMoments
 * entries. storeTimer needs that: it writes nothing when the list is empty.
 */
#include "core/config/editors/TimerEditor.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"
#include "core/config/editors/RecordAccess.h"

#include <algorithm>
#include <string>

namespace dm::editors {

namespace {

// Keys are built by itemKey; a moment's key nests under its timer's key, with m turned into an
// int.
std::string timerKey(int k) { return fields::itemKey("timers", k); }
std::string momentKey(int k, std::size_t m) { return timerKey(k) + fields::itemKey("moments", static_cast<int>(m)); }

} // namespace

TimerState showTimer(const WorkingRecords& r, int k)
{
    const RecordAccess t(timerKey(k));
    TimerState s;
    s.mode = static_cast<int>(t.number(r, "mode"));
    // A count from a file or a panel may be 0 or past the record's 20.
    const auto count = static_cast<std::size_t>(std::clamp<int64_t>(t.number(r, "moment_count"), 1, kMaxMoments));
    s.moments.clear();
    // Moments are numbered from 1 in their keys, like timers.
    for (std::size_t m = 1; m <= count; ++m) {
        const RecordAccess a(momentKey(k, m));
        TimerMoment x;
        // Any non-zero state byte reads as on.
        x.on = a.number(r, "state") != 0;
        x.year = static_cast<int>(a.number(r, "year"));
        x.month = static_cast<int>(a.number(r, "month"));
        x.day = static_cast<int>(a.number(r, "day"));
        x.hour = static_cast<int>(a.number(r, "hour"));
        x.minute = static_cast<int>(a.number(r, "minute"));
        x.second = static_cast<int>(a.number(r, "second"));
        x.weekday = static_cast<int>(a.number(r, "weekday"));
        s.moments.push_back(x);
    }
    return s;
}

std::vector<fields::Problem> storeTimer(const TimerState& s, WorkingRecords& r, int k)
{
    // This check runs before the fill below, so a rejected state clears nothing.
    if (s.mode < 0 || s.mode >= kTimerModeCount || s.moments.empty())
        return {};
    // Records sit back to back, so timer k starts at (k-1) * RecordSize; e.g. timer 3 starts at 2
    // * RecordSize. k must be 1..4, or subspan reaches past the section.
    const auto at = layout::timer::RecordSize * static_cast<std::size_t>(k - 1);
    auto rec = r[Sec::TIMR].subspan(at, layout::timer::RecordSize);
    // Zeroing first leaves every column the mode does not use, and every slot past count, at zero.
    std::fill(rec.begin(), rec.end(), uint8_t{0});
    RecordAccess t(timerKey(k));
    // Moments past kMaxMoments in the state are not stored.
    const std::size_t count = std::min(s.moments.size(), kMaxMoments);
    t.set(r, "mode", int64_t{s.mode});
    t.set(r, "moment_count", static_cast<int64_t>(count));
    std::vector<fields::Problem> problems = t.takeProblems();
    // For "off", the mode and count are written but the moment slots keep the zeros from the fill.
    if (s.mode == fields::kTimerModeOff)
        return problems;
    const fields::MomentColumns used = fields::momentColumns(s.mode);
    for (std::size_t m = 1; m <= count; ++m) {
        const TimerMoment& x = s.moments[m - 1];
        RecordAccess a(momentKey(k, m));
        // The state is written for every moment, whatever the mode.
        a.set(r, "state", int64_t{x.on});
        if (used.year)
            a.set(r, "year", int64_t{x.year});
        if (used.month)
            a.set(r, "month", int64_t{x.month});
        if (used.day)
            a.set(r, "day", int64_t{x.day});
        if (used.time) {
            a.set(r, "hour", int64_t{x.hour});
            a.set(r, "minute", int64_t{x.minute});
            a.set(r, "second", int64_t{x.second});
        }
        if (used.weekday)
            a.set(r, "weekday", int64_t{x.weekday});
        for (fields::Problem& p : a.takeProblems())
            problems.push_back(std::move(p));
    }
    return problems;
}

void setTimerMode(TimerState& s, int mode, int year)
{
    // The date is set in the state for every mode; storeTimer writes it only where momentColumns
    // uses it.
    s.mode = mode;
    TimerMoment first;
    first.on = true;
    first.year = year;
    first.month = 1;
    first.day = 1;
    s.moments.assign(1, first);
}

bool canAddMoment(const TimerState& s) { return s.moments.size() < kMaxMoments; }

bool addMoment(TimerState& s, std::size_t after)
{
    if (!canAddMoment(s))
        return false;
    // With 3 moments, after 1 gives at 2, between the second and the third. After 7 gives at 3,
    // the end. at is 0 only for an empty list.
    const std::size_t at = after >= s.moments.size() ? s.moments.size() : after + 1;
    // Copying the previous moment carries its date and time over; an empty list starts from a
    // default moment.
    TimerMoment x = at > 0 ? s.moments[at - 1] : TimerMoment{};
    // Moments switch the timer on and off in turn.
    x.on = at > 0 ? !s.moments[at - 1].on : true;
    s.moments.insert(s.moments.begin() + static_cast<std::ptrdiff_t>(at), x);
    return true;
}

bool canRemoveMoment(const TimerState& s) { return s.moments.size() >= 2; }

bool removeMoment(TimerState& s, std::size_t index)
{
    // Refuses to remove the last remaining moment and any index past the end.
    if (!canRemoveMoment(s) || index >= s.moments.size())
        return false;
    s.moments.erase(s.moments.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace dm::editors
