// The simulated surroundings of a logic script: inputs, outputs, analog
// values, temperatures, environment flags (the first four are the calendar
// timers), the time relays and a simulated clock. It is the LogicHost a
// simulated run talks to; the window and the command line drive its clock.
//
// Time is simulated, never read from the machine while a run goes on: the
// clock is the start time plus ticks of 100 ms, and only tick() moves it, so
// a run at any speed (and every test) is exact and needs no sleeping.
//
// Every member is safe to call from the run thread and the window's thread
// at once (one mutex; nothing calls out while holding it).
#pragma once

#include "core/config/editors/TimerEditor.h"
#include "core/logic/LogicHost.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace dm::logic {

inline constexpr int kSimInputs = 32;
inline constexpr int kSimOutputs = 24;
inline constexpr int kSimTemperatures = 4;
inline constexpr int kRelaySlots = 20;
inline constexpr int kCalendarFlags = 4; // flags 1–4 (tk1–tk4): calendar timers 1–4
inline constexpr int kTickMs = 100;
// What one paced statement of a function body costs in simulated time, as
// on the panel.
inline constexpr int kStatementMs = 30;
inline constexpr int kAnalogMin = 0, kAnalogMax = 100000;
inline constexpr int kTemperatureMin = -55, kTemperatureMax = 120;

// A local date and time (month 1–12, weekday 0 Sunday … 6 Saturday).
struct LocalDateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    int weekday = 6;
    bool operator==(const LocalDateTime&) const = default;
};

// `start` moved on by `seconds`, in the machine's local time zone (so
// daylight-saving changes count as they happen there).
LocalDateTime addSeconds(const LocalDateTime& start, int64_t seconds);
// The machine's local time now.
LocalDateTime localNow();

// The state (0/1) of a calendar timer at `now`: a timer that is off or has
// fewer than two moments gives 0; otherwise the moment nearest to now in the
// timer's cycle (the first on a tie) decides: its own state once it has come,
// the opposite state before it.
int calendarTimerState(const editors::TimerState& timer, const LocalDateTime& now);

// One time relay. State: 0 idle, 1 timing (first phase), 2 second phase, 3 done.
struct RelaySlot {
    int state = 0;
    bool elapsed = false;
    bool counting = false;
    bool latch = false;       // setr
    int previousInput = 0;    // tofd: the input of its last call
    int64_t countdown = 0;    // ticks left
    int64_t start = 0;        // tonr: time of day (s) timing started
    int64_t accumulated = 0;  // tonr
    bool operator==(const RelaySlot&) const = default;
};

class Simulator : public LogicHost {
public:
    Simulator();

    // --- What the user sets (numbers are 1-based; others are ignored or give 0).
    void setInput(int n, bool on);
    bool input(int n) const;
    // The user's check box of output n.
    void setOutputSwitch(int n, bool on);
    bool outputSwitch(int n) const;
    // The state the script wrote into output n (seto, or geto taking the box).
    bool outputState(int n) const;
    void setAnalog(int millivolts);   // clamped to 0…100000
    int analog() const;
    void setTemperature(int n, int celsius); // clamped to −55…120
    int temperature(int n) const;
    // Environment flag `index` (0–111). Flags 0–3 are the calendar timers:
    // computed at the simulated time, never set.
    void setFlag(int index, bool on);
    int flag(int index) const;

    // --- What a run is set up with.
    void setCalendarTimers(const std::array<editors::TimerState, kCalendarFlags>& timers);
    // Slots below this count (taken as 1–20) count down; the others never elapse.
    void setRelayRows(int rows);
    int relayRows() const;
    void setStartTime(const LocalDateTime& start);

    // A new run: clock and run-time counter back to 0; state, counting and
    // elapsed of every relay cleared (latch and previous input are kept).
    void startRun();
    // 100 ms of simulated time: the relay countdowns and the run-time counter.
    void tick();
    void tick(int64_t ticks);
    int64_t ticks() const;
    LocalDateTime now() const;
    RelaySlot relay(int n) const; // a copy; idle for numbers outside 0–19

    // --- Pacing: what the script has spent of simulated time (statements
    // and waits) against the clock. A script is never let run ahead of the
    // clock; one that fell behind (paused, waiting for the user) catches up
    // at most one tick.
    void spend(int ms);
    bool scriptAhead() const;

    // The last text print() showed.
    std::string printed() const;

    // LogicHost. The data operations are the simulator's own; the others
    // run headless: print is kept, ibox gives its default, and statements
    // and waits move the clock themselves (the window's run overrides these).
    int readInput(int n) override;
    int readOutput(int n) override;
    void writeOutput(int n, bool on) override;
    int readAnalog() override;
    int readTemperature(int n) override;
    int readEnvironment(int i) override;
    int timerStep(TimerKind kind, int n, int a, int b, int t) override;
    void showText(const std::string& text) override;
    int askNumber(const std::string& prompt, int def) override;
    void pause(int ms) override;
    bool statementDone() override;
    void traceMessage(const std::string& text) override;

private:
    int step(TimerKind kind, RelaySlot& r, int in, int reset, int t);
    LocalDateTime nowLocked() const;
    void catchUp();

    mutable std::mutex m_;
    std::array<bool, kSimInputs> inputs_{};
    std::array<bool, kSimOutputs> switches_{};
    std::array<bool, kSimOutputs> written_{};
    int analog_ = 0;
    std::array<int, kSimTemperatures> temperatures_{};
    std::array<bool, 112> flags_{};
    std::array<editors::TimerState, kCalendarFlags> timers_{};
    std::array<RelaySlot, kRelaySlots> relays_{};
    int relayRows_ = kRelaySlots;
    LocalDateTime start_;
    int64_t ticks_ = 0;
    int64_t scriptMs_ = 0;
    std::string printed_;
};

} // namespace dm::logic
