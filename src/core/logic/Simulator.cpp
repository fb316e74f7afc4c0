/*
 * Simulates the panel a logic script runs on: user-set inputs, output switches, analog value,
 * temperatures and flags, the outputs the script writes, and relay slots driven by the script's
 * timer built-ins. Time is virtual, with the clock at the start time plus ticks_ × kTickMs, and
 * only tick() advances it, counting down the slots below relayRows_. The script charges its cost
 * through spend(), as a pause or kStatementMs per statement, and catchUp() then ticks until the
 * tick clock reaches the script's clock. Members that touch state either take m_ or go through one
 * that does. startRun() resets relays, time and printed text before a run.
 */
#include "core/logic/Simulator.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace dm::logic {

namespace {

enum RelayState { Idle = 0, Timing = 1, SecondPhase = 2, Done = 3 };

std::tm toTm(const LocalDateTime& t)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1; // the zone's own rule for that date
    return tm;
}

LocalDateTime fromTm(const std::tm& tm)
{
    // The weekday is tm_wday (0 for Sunday), which mktime fills in, so a date from addSeconds
    // carries the right weekday.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

int64_t epochSeconds(const LocalDateTime& t)
{
    std::tm tm = toTm(t);
    return static_cast<int64_t>(std::mktime(&tm));
}

// A moment of the timer's cycle as one number, by the timer's mode.
int64_t cycleNumber(int mode, const LocalDateTime& t)
{
    const int64_t clock = int64_t{t.hour} * 3600 + t.minute * 60 + t.second;
    // Mode 0 orders moments in a year with every month counted as 31 days, mode 1 in a month, mode
    // 2 in a week, and mode 3 in a day (07:30:00 gives 27000). The numbers are only compared,
    // never turned back into dates.
    switch (mode) {
    case 0: return ((int64_t{t.month} * 31 + t.day) * 24 + t.hour) * 3600 + t.minute * 60 + t.second;
    case 1: return int64_t{t.day} * 86400 + clock;
    case 2: return int64_t{t.weekday} * 86400 + clock;
    case 3: return clock;
    default: return epochSeconds(t);
    }
}

bool inRange(int n, int first, int last) { return n >= first && n <= last; }

} // namespace

LocalDateTime addSeconds(const LocalDateTime& start, int64_t seconds)
{
    // Whole days and the rest apart, so mktime's int fields never overflow.
    std::tm tm = toTm(start);
    // For 90061 seconds this adds one day and 3661 seconds, which mktime turns into one hour, one
    // minute and one second later on the next day; a negative count gives negative parts that
    // mktime normalises the same way.
    tm.tm_mday += static_cast<int>(seconds / 86400);
    tm.tm_sec += static_cast<int>(seconds % 86400);
    std::mktime(&tm);
    return fromTm(tm);
}

LocalDateTime localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return fromTm(tm);
}

int calendarTimerState(const editors::TimerState& timer, const LocalDateTime& now)
{
    // An unknown mode or fewer than two moments leaves the flag off.
    if (timer.mode < 0 || timer.mode > 4 || timer.moments.size() < 2)
        return 0;
    const int64_t at = cycleNumber(timer.mode, now);
    std::size_t nearest = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    int64_t nearestNumber = 0;
    for (std::size_t k = 0; k < timer.moments.size(); ++k) {
        const editors::TimerMoment& m = timer.moments[k];
        const LocalDateTime t{m.year, m.month, m.day, m.hour, m.minute, m.second, m.weekday};
        const int64_t number = cycleNumber(timer.mode, t);
        const int64_t distance = number > at ? number - at : at - number;
        if (distance < best) {
            best = distance;
            nearest = k;
            nearestNumber = number;
        }
    }
    // A nearest moment already passed gives its own state, and one still ahead gives the opposite.
    // With 08:00 on and 18:00 off in mode 3, 17:00 is nearest 18:00, still ahead, so the flag
    // reads 1; at 19:00 that moment has passed and it reads 0.
    const bool on = timer.moments[nearest].on;
    // At the moment itself the timer has switched already.
    return (nearestNumber <= at ? on : !on) ? 1 : 0;
}

Simulator::Simulator() : start_(localNow()) {}

void Simulator::setInput(int n, bool on)
{
    const std::lock_guard lock(m_);
    if (inRange(n, 1, kSimInputs))
        inputs_[static_cast<std::size_t>(n - 1)] = on;
}

bool Simulator::input(int n) const
{
    const std::lock_guard lock(m_);
    return inRange(n, 1, kSimInputs) && inputs_[static_cast<std::size_t>(n - 1)];
}

void Simulator::setOutputSwitch(int n, bool on)
{
    const std::lock_guard lock(m_);
    if (inRange(n, 1, kSimOutputs))
        switches_[static_cast<std::size_t>(n - 1)] = on;
}

bool Simulator::outputSwitch(int n) const
{
    const std::lock_guard lock(m_);
    return inRange(n, 1, kSimOutputs) && switches_[static_cast<std::size_t>(n - 1)];
}

bool Simulator::outputState(int n) const
{
    const std::lock_guard lock(m_);
    return inRange(n, 1, kSimOutputs) && written_[static_cast<std::size_t>(n - 1)];
}

void Simulator::setAnalog(int millivolts)
{
    const std::lock_guard lock(m_);
    analog_ = std::clamp(millivolts, kAnalogMin, kAnalogMax);
}

int Simulator::analog() const
{
    const std::lock_guard lock(m_);
    return analog_;
}

void Simulator::setTemperature(int n, int celsius)
{
    const std::lock_guard lock(m_);
    if (inRange(n, 1, kSimTemperatures))
        temperatures_[static_cast<std::size_t>(n - 1)] = std::clamp(celsius, kTemperatureMin, kTemperatureMax);
}

int Simulator::temperature(int n) const
{
    const std::lock_guard lock(m_);
    return inRange(n, 1, kSimTemperatures) ? temperatures_[static_cast<std::size_t>(n - 1)] : 0;
}

void Simulator::setFlag(int index, bool on)
{
    const std::lock_guard lock(m_);
    // Only flags from kCalendarFlags upward can be set; the lower ones are computed from the
    // calendar timers on each read, at the simulated time.
    if (inRange(index, kCalendarFlags, static_cast<int>(flags_.size()) - 1))
        flags_[static_cast<std::size_t>(index)] = on;
}

int Simulator::flag(int index) const
{
    const std::lock_guard lock(m_);
    if (inRange(index, 0, kCalendarFlags - 1))
        return calendarTimerState(timers_[static_cast<std::size_t>(index)], nowLocked());
    return inRange(index, 0, static_cast<int>(flags_.size()) - 1) && flags_[static_cast<std::size_t>(index)];
}

void Simulator::setCalendarTimers(const std::array<editors::TimerState, kCalendarFlags>& timers)
{
    const std::lock_guard lock(m_);
    timers_ = timers;
}

void Simulator::setRelayRows(int rows)
{
    const std::lock_guard lock(m_);
    // tick() counts down only the first relayRows_ slots, so a countdown in a higher slot never
    // elapses.
    relayRows_ = std::clamp(rows, 1, kRelaySlots);
}

int Simulator::relayRows() const
{
    const std::lock_guard lock(m_);
    return relayRows_;
}

void Simulator::setStartTime(const LocalDateTime& start)
{
    const std::lock_guard lock(m_);
    start_ = start;
}

void Simulator::startRun()
{
    const std::lock_guard lock(m_);
    // Inputs, switches, analog value, temperatures, flags and written outputs stay as the user
    // left them.
    for (RelaySlot& r : relays_) {
        r.state = Idle;
        r.counting = false;
        r.elapsed = false;
    }
    ticks_ = 0;
    scriptMs_ = 0;
    printed_.clear();
}

void Simulator::tick()
{
    const std::lock_guard lock(m_);
    for (int i = 0; i < relayRows_; ++i) {
        RelaySlot& r = relays_[static_cast<std::size_t>(i)];
        // A countdown of 2 goes to 1, then 0, and elapsed turns on at the third tick, one tick
        // past the count.
        if (r.counting && !r.elapsed) {
            if (r.countdown > 0)
                --r.countdown;
            else
                r.elapsed = true;
        }
    }
    ++ticks_;
}

void Simulator::tick(int64_t ticks)
{
    for (int64_t i = 0; i < ticks; ++i)
        tick();
}

int64_t Simulator::ticks() const
{
    const std::lock_guard lock(m_);
    return ticks_;
}

LocalDateTime Simulator::now() const
{
    const std::lock_guard lock(m_);
    return nowLocked();
}

// Whole seconds only: ticks worth 2500 ms move the clock 2 seconds.
LocalDateTime Simulator::nowLocked() const { return addSeconds(start_, ticks_ * kTickMs / 1000); }

RelaySlot Simulator::relay(int n) const
{
    const std::lock_guard lock(m_);
    // Relay slots count from 0, unlike inputs and outputs; an out-of-range slot reads as a default
    // RelaySlot.
    return inRange(n, 0, kRelaySlots - 1) ? relays_[static_cast<std::size_t>(n)] : RelaySlot{};
}

void Simulator::spend(int ms)
{
    const std::lock_guard lock(m_);
    const int64_t clock = ticks_ * kTickMs;
    // A lagging script clock is first pulled up to one tick before the tick clock, so idle time is
    // not banked. At tick 0 a 30 ms cost sets scriptMs_ to 30, and catchUp ticks until ticks_ ×
    // kTickMs reaches 30; a negative cost counts as 0.
    scriptMs_ = std::max(scriptMs_, clock - kTickMs) + std::max(ms, 0);
}

bool Simulator::scriptAhead() const
{
    const std::lock_guard lock(m_);
    return scriptMs_ > ticks_ * kTickMs;
}

std::string Simulator::printed() const
{
    const std::lock_guard lock(m_);
    return printed_;
}

// input() takes the lock itself, as do the readers the three calls below use.
int Simulator::readInput(int n) { return input(n) ? 1 : 0; }

int Simulator::readOutput(int n)
{
    const std::lock_guard lock(m_);
    if (!inRange(n, 1, kSimOutputs))
        return 0;
    // Reading an output takes the user's box as the output's state.
    const auto i = static_cast<std::size_t>(n - 1);
    written_[i] = switches_[i];
    return written_[i] ? 1 : 0;
}

void Simulator::writeOutput(int n, bool on)
{
    const std::lock_guard lock(m_);
    if (inRange(n, 1, kSimOutputs))
        written_[static_cast<std::size_t>(n - 1)] = on;
}

int Simulator::readAnalog() { return analog(); }
int Simulator::readTemperature(int n) { return temperature(n); }
int Simulator::readEnvironment(int i) { return flag(i); }

int Simulator::timerStep(TimerKind kind, int n, int a, int b, int t)
{
    const std::lock_guard lock(m_);
    // A slot outside 0..kRelaySlots-1 gives 0 and touches nothing.
    if (!inRange(n, 0, kRelaySlots - 1))
        return 0;
    return step(kind, relays_[static_cast<std::size_t>(n)], a, b, t);
}

// One call of a relay built-in on slot `r` (under the lock). `in` and
// `reset` count only as exactly 0 or 1.
int Simulator::step(TimerKind kind, RelaySlot& r, int in, int reset, int t)
{
    const auto start = [&] {
        // The delay t is in seconds and the countdown in ticks, 1000 / kTickMs per second.
        r.countdown = int64_t{t} * (1000 / kTickMs);
        r.elapsed = false;
        r.counting = true;
    };
    const auto stop = [&] { r.counting = false; };
    const auto idle = [&](int out) {
        r.state = Idle;
        return out;
    };

    switch (kind) {
    // The output goes to 1 only after the input has stayed 1 for the whole countdown, and drops to
    // 0 once the input falls or reset comes.
    case TimerKind::Tond:
        switch (r.state) {
        case Timing:
            if (in == 0 || reset == 1) {
                stop();
                return idle(0);
            }
            if (in == 1 && r.elapsed) {
                r.state = Done;
                return 1;
            }
            return 0;
        case Done:
            if (in == 0 || reset == 1)
                return idle(0);
            return 1;
        default:
            r.state = Idle;
            if (in == 1 && reset == 0) {
                start();
                r.state = Timing;
            }
            return 0;
        }
    // The output follows an input of 1. A fall from 1 to 0 between two calls on this slot starts
    // the countdown, and the output holds 1 until it elapses. An input back at 1 while timing
    // cancels the countdown with an output of 1.
    case TimerKind::Tofd: {
        int out = 0;
        switch (r.state) {
        case Timing:
            if (reset == 1) {
                stop();
                out = idle(0);
            } else if (in == 1) {
                stop();
                out = idle(1);
            } else if (in == 0 && r.elapsed) {
                r.state = Done;
                out = 0;
            } else {
                out = in == 0 ? 1 : 0;
            }
            break;
        case Done:
            out = reset == 0 && in == 1 ? idle(1) : 0;
            break;
        default:
            r.state = Idle;
            if (r.previousInput == 1 && in == 0 && reset == 0) {
                start();
                r.state = Timing;
                out = 1;
            } else {
                out = in == 1 && reset != 1 ? 1 : 0;
            }
            break;
        }
        // Stored on every call, whatever the state, so the next call can see a falling input.
        r.previousInput = in;
        return out;
    }
    // Once started, the input no longer counts: the output turns 1 at the end and stays there
    // until reset.
    case TimerKind::Mtod:
        switch (r.state) {
        case Timing:
            if (reset == 1) {
                stop();
                return idle(0);
            }
            if (r.elapsed) {
                r.state = Done;
                return 1;
            }
            return 0;
        case Done:
            return reset == 1 ? idle(0) : 1;
        default:
            r.state = Idle;
            if (in == 1 && reset == 0) {
                start();
                r.state = Timing;
            }
            return 0;
        }
    // One pulse of 1 lasting the countdown; afterwards the input must fall to 0 before another can
    // start, and Done does not read reset.
    case TimerKind::Pons:
        switch (r.state) {
        case Timing:
            if (reset == 1) {
                stop();
                return idle(0);
            }
            if (!r.elapsed)
                return 1;
            r.state = Done;
            return 0;
        case Done:
            if (in == 0)
                r.state = Idle;
            return 0;
        default:
            r.state = Idle;
            if (reset == 0 && in == 1) {
                start();
                r.state = Timing;
                return 1;
            }
            return 0;
        }
    // Alternates 0 in Timing and 1 in SecondPhase, each phase restarting the countdown with the
    // same t: with t = 1, one second off, one second on, while the input holds 1.
    case TimerKind::Blnk:
        if (reset == 1 || in == 0)
            return idle(0); // the countdown runs on; the next start sets it again
        switch (r.state) {
        case Timing:
            if (!r.elapsed)
                return 0;
            start();
            r.state = SecondPhase;
            return 1;
        case SecondPhase:
            if (!r.elapsed)
                return 1;
            start();
            r.state = Timing;
            return 0;
        default:
            r.state = Idle;
            if (in == 1 && reset == 0) {
                start();
                r.state = Timing;
            }
            return 0;
        }
    // Timed on the simulated clock's time of day, not by the countdown, so time keeps counting
    // while the input is 0 and is only checked on a call with the input at 1.
    case TimerKind::Tonr: {
        const LocalDateTime now = nowLocked();
        const int64_t timeOfDay = int64_t{now.hour} * 3600 + now.minute * 60 + now.second;
        switch (r.state) {
        case Timing:
            if (reset == 1) {
                r.accumulated = 0;
                return idle(0);
            }
            if (in == 1) {
                // On the clock, across midnight too.
                const int64_t elapsed = ((timeOfDay - r.start) % 86400 + 86400) % 86400;
                if (elapsed >= t) {
                    r.state = Done;
                    return 1;
                }
            }
            return 0;
        case Done:
            return reset == 1 ? idle(0) : 1;
        default:
            r.state = Idle;
            if (reset == 0 && in == 1) {
                r.start = timeOfDay;
                r.state = Timing;
            }
            return 0;
        }
    }
    // Reset wins: with in and reset both 1 the latch clears and the output is 0.
    case TimerKind::Setr:
        if (reset == 1) {
            r.latch = false;
            return 0;
        }
        if (in == 1)
            r.latch = true;
        return r.latch ? 1 : 0;
    }
    return 0;
}

void Simulator::showText(const std::string& text)
{
    const std::lock_guard lock(m_);
    printed_ = text;
}

int Simulator::askNumber(const std::string&, int def) { return def; }

void Simulator::catchUp()
{
    while (scriptAhead())
        tick();
}

void Simulator::pause(int ms)
{
    spend(ms);
    catchUp();
}

bool Simulator::statementDone()
{
    // Each statement costs kStatementMs and the ticks catch up at once, so relays and the clock
    // advance with the script; the result is true on every call.
    spend(kStatementMs);
    catchUp();
    return true;
}

void Simulator::traceMessage(const std::string&) {}

} // namespace dm::logic
