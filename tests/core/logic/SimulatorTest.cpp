/*
 * Checks the simulator behind the logic interpreter: its relay built-ins tick by tick, what a new
 * run keeps, the calendar timers and flags, and the outputs and analog limits. Every test builds
 * its own Simulator and calls startRun before reading relays or running a script. The last two
 * tests drive the Interpreter through Simulator subclasses. Their overridden hooks record ticks,
 * stop the run at a set tick or grant extra step-budget slices.
 */
#include "core/logic/Interpreter.h"
#include "core/logic/Simulator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace dm::logic {
namespace {

// "0*21 1*3" → "000…0111": outputs per call, written as runs.
std::string runs(const std::string& pattern)
{
    // Each whitespace-separated run is a character, optionally followed by "*count", with a count
    // of 1 when there is no star: "0*21 1*3" gives 21 '0's then three '1's, 24 characters.
    std::istringstream in(pattern);
    std::string out, run;
    while (in >> run) {
        const auto star = run.find('*');
        const int n = star == std::string::npos ? 1 : std::stoi(run.substr(star + 1));
        out.append(static_cast<std::size_t>(n), run[0]);
    }
    return out;
}

// `calls` calls of the built-in with these inputs, one tick after each.
struct Segment {
    // The number of calls made for a segment is the length of the expanded expected string. in and
    // reset are passed as the built-in's two inputs on every one of those calls.
    int in;
    int reset;
    std::string expected; // runs()
};

// seconds is the built-in's time argument, and relayRows goes to setRelayRows before the run. A
// slot at or past relayRows, or below zero, reads 0 throughout.
struct RelayCase {
    const char* name;
    TimerKind kind;
    int slot;
    int seconds;
    int relayRows;
    std::vector<Segment> segments;
    LocalDateTime start{2026, 3, 10, 12, 0, 0, 2};
};

TEST(SimulatorTest, RelayBuiltInsFollowTheirStateTablesTickByTick)
{
    // With 20 s on this clock the relay turns on after 200 ticks, one second being ten ticks.
    const LocalDateTime beforeMidnight{2026, 3, 10, 23, 59, 50, 2};
    const std::vector<RelayCase> cases = {
        // A 2 s on delay elapses after 10·t + 1 ticks; the input dropping
        // gives 0 at once and starts over from zero.
        {"tond", TimerKind::Tond, 0, 2, 20, {{1, 0, "0*21 1*3"}, {0, 0, "0"}, {1, 0, "0*21 1"}, {1, 1, "0*3"}}},
        {"tofd", TimerKind::Tofd, 1, 3, 20, {{1, 0, "1*3"}, {0, 0, "1*31 0*2"}, {1, 0, "1"}, {1, 1, "0"}}},
        {"mtod ignores its input while timing", TimerKind::Mtod, 3, 1, 20,
         {{1, 0, "0"}, {0, 0, "0*10 1*3"}, {1, 1, "0"}, {0, 0, "0*2"}}},
        {"pons", TimerKind::Pons, 4, 1, 20, {{1, 0, "1*11 0*3"}, {0, 0, "0"}, {1, 0, "1*2"}, {1, 1, "0"}}},
        {"blnk", TimerKind::Blnk, 2, 1, 20, {{1, 0, "0*11 1*11 0*11 1*2"}, {0, 0, "0*2"}, {1, 0, "0*3"}}},
        {"setr", TimerKind::Setr, 6, 0, 20, {{1, 0, "1"}, {0, 0, "1*2"}, {1, 1, "0"}, {0, 0, "0"}, {2, 0, "0"}}},
        // 20 s on the clock, crossing midnight ten seconds in.
        {"tonr across midnight", TimerKind::Tonr, 7, 20, 20, {{1, 0, "0*200 1*2"}, {0, 1, "0"}}, beforeMidnight},
        {"slot at the relay row count never elapses", TimerKind::Tond, 5, 1, 5, {{1, 0, "0*50"}}},
        {"slot 25", TimerKind::Tond, 25, 0, 20, {{1, 0, "0*3"}}},
        {"slot -1", TimerKind::Setr, -1, 0, 20, {{1, 0, "0*3"}}},
        // Inputs other than exactly 0 and 1 match neither.
        {"tond with input 2", TimerKind::Tond, 8, 0, 20, {{2, 0, "0*5"}}},
    };
    // A fresh Simulator per case, so no relay state carries from one case into the next. Segments
    // within a case do share state.
    for (const RelayCase& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator sim;
        sim.setStartTime(c.start);
        sim.setRelayRows(c.relayRows);
        sim.startRun();
        for (const Segment& s : c.segments) {
            const std::string expected = runs(s.expected);
            std::string got;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // The result goes in as a digit, so any value other than 0 or 1 shows up as a
                // mismatching character.
                got += static_cast<char>('0' + sim.timerStep(c.kind, c.slot, s.in, s.reset, c.seconds));
                sim.tick();
            }
            EXPECT_EQ(got, expected) << "in " << s.in << " reset " << s.reset;
        }
    }
}

TEST(SimulatorTest, ANewRunClearsTheRelaysButKeepsLatchesAndLastInputs)
{
    Simulator sim;
    sim.startRun();
    sim.timerStep(TimerKind::Setr, 0, 1, 0, 0);
    sim.timerStep(TimerKind::Tofd, 0, 1, 0, 5);
    sim.timerStep(TimerKind::Tond, 1, 1, 0, 5);
    // After three ticks, slot 0's off delay is still timing and slot 1's on delay still counts up.
    // The second startRun has to clear both.
    sim.tick(3);
    sim.startRun();
    EXPECT_EQ(sim.ticks(), 0);
    EXPECT_TRUE(sim.relay(0).latch);
    EXPECT_EQ(sim.relay(0).previousInput, 1);
    EXPECT_EQ(sim.relay(1).state, 0);
    EXPECT_FALSE(sim.relay(1).counting);
    // The kept last input still makes a falling edge.
    EXPECT_EQ(sim.timerStep(TimerKind::Tofd, 0, 0, 0, 5), 1);
    EXPECT_TRUE(sim.relay(0).counting);
}

// The mode values used below are 3 daily, 2 weekly, 0 yearly and 4 fixed date. Mode 5 and mode 9
// read as 0.
editors::TimerState timer(int mode, std::vector<editors::TimerMoment> moments)
{
    return {mode, std::move(moments)};
}

// Fields left at their defaults, zero and year 1900, are the ones the mode does not use.
editors::TimerMoment at(bool on, int hour, int minute = 0, int weekday = 0, int day = 0, int month = 0, int year = 1900)
{
    editors::TimerMoment m;
    m.on = on;
    m.hour = hour;
    m.minute = minute;
    m.weekday = weekday;
    m.day = day;
    m.month = month;
    m.year = year;
    return m;
}

TEST(SimulatorTest, CalendarTimerStateAtATime)
{
    // On at 06:00 and off at 18:00. At 05:00 this reads 0, at 10:00 and 12:00 it reads 1, and at
    // 20:00 it reads 0.
    const auto daily = timer(3, {at(true, 6), at(false, 18)});
    const auto weekly = timer(2, {at(true, 8, 0, 1), at(false, 17, 0, 5)});
    const auto yearly = timer(0, {at(true, 0, 0, 0, 1, 6), at(false, 0, 0, 0, 1, 9)});
    const auto fixed = timer(4, {at(true, 18, 0, 0, 24, 12, 2026), at(false, 6, 0, 0, 26, 12, 2026)});
    struct Case {
        const char* name;
        editors::TimerState timer;
        LocalDateTime now;
        int expected;
    } cases[] = {
        {"daily, after the first moment", daily, {2026, 3, 10, 10, 0, 0, 2}, 1},
        {"daily, a tie takes the first moment", daily, {2026, 3, 10, 12, 0, 0, 2}, 1},
        {"daily, before the nearest moment", daily, {2026, 3, 10, 5, 0, 0, 2}, 0},
        {"daily, at the moment itself", daily, {2026, 3, 10, 6, 0, 0, 2}, 1},
        {"daily, after the off moment", daily, {2026, 3, 10, 20, 0, 0, 2}, 0},
        {"weekly, Wednesday", weekly, {2026, 3, 11, 10, 0, 0, 3}, 1},
        {"weekly, Saturday", weekly, {2026, 3, 14, 10, 0, 0, 6}, 0},
        {"yearly, July", yearly, {2026, 7, 2, 0, 0, 0, 4}, 1},
        {"yearly, before June", yearly, {2026, 5, 20, 0, 0, 0, 3}, 0},
        {"fixed date between", fixed, {2026, 12, 25, 9, 0, 0, 5}, 1},
        {"fixed date a year later", fixed, {2027, 12, 25, 9, 0, 0, 6}, 0},
        {"off", timer(5, {at(true, 6), at(false, 18)}), {2026, 3, 10, 10, 0, 0, 2}, 0},
        {"one moment", timer(3, {at(true, 6)}), {2026, 3, 10, 10, 0, 0, 2}, 0},
        {"unknown mode", timer(9, {at(true, 6), at(false, 18)}), {2026, 3, 10, 10, 0, 0, 2}, 0},
    };
    // A timer with a single moment reads 0 even after that moment, as do the off and unknown
    // modes.
    for (const Case& c : cases)
        EXPECT_EQ(calendarTimerState(c.timer, c.now), c.expected) << c.name;
}

TEST(SimulatorTest, CalendarFlagsFollowTheSimulatedClock)
{
    Simulator sim;
    sim.setStartTime({2026, 3, 10, 5, 59, 59, 2});
    // Only the first timer is active; the other three are off with no moments.
    sim.setCalendarTimers({timer(3, {at(true, 6), at(false, 18)}), timer(5, {}), timer(5, {}), timer(5, {})});
    sim.startRun();
    sim.setFlag(0, true); // computed, never set
    EXPECT_EQ(sim.readEnvironment(0), 0);
    // Ten ticks carry the clock from 05:59:59 across 06:00, which switches calendar flag 0 on.
    sim.tick(10);
    EXPECT_EQ(sim.now(), (LocalDateTime{2026, 3, 10, 6, 0, 0, 2}));
    EXPECT_EQ(sim.readEnvironment(0), 1);
    sim.setFlag(4, true);
    EXPECT_EQ(sim.readEnvironment(4), 1);
    // Indices outside the flag range read 0 rather than failing.
    EXPECT_EQ(sim.readEnvironment(112), 0);
    EXPECT_EQ(sim.readEnvironment(-1), 0);
}

TEST(SimulatorTest, OutputsTakeTheUsersBoxOnReadAndTheScriptsWrites)
{
    Simulator sim;
    // The user's switch reaches outputState only when the script reads the output.
    sim.setOutputSwitch(3, true);
    EXPECT_FALSE(sim.outputState(3));
    EXPECT_EQ(sim.readOutput(3), 1);
    EXPECT_TRUE(sim.outputState(3));
    sim.writeOutput(3, false);
    EXPECT_FALSE(sim.outputState(3));
    sim.writeOutput(25, true); // outside: nothing
    EXPECT_FALSE(sim.outputState(25));
    // Out-of-range inputs are clamped to kAnalogMax and kTemperatureMin, not stored as given.
    sim.setAnalog(200000);
    sim.setTemperature(2, -100);
    EXPECT_EQ(sim.readAnalog(), kAnalogMax);
    EXPECT_EQ(sim.readTemperature(2), kTemperatureMin);
}

// Runs a script headless, recording when relay 0 was first called and when
// output 1 first went on.
class RecordingSimulator : public Simulator {
public:
    // stopAt is the tick at which statementDone starts returning false. The two tick fields stay
    // -1 until their event happens.
    int64_t stopAt = 0;
    int64_t relayStarted = -1;
    int64_t firstOn = -1;
    // Counts every statementDone call, which is how paced statements are counted for the timing
    // check below.
    int paced = 0;
    int timerStep(TimerKind kind, int n, int a, int b, int t) override
    {
        if (relayStarted < 0)
            relayStarted = ticks();
        return Simulator::timerStep(kind, n, a, b, t);
    }
    void writeOutput(int n, bool on) override
    {
        Simulator::writeOutput(n, on);
        if (n == 1 && on && firstOn < 0)
            firstOn = ticks();
    }
    // Once ticks reach stopAt this returns false, so the interpreter ends with RunStatus::Stopped
    // rather than running out of steps.
    bool statementDone() override
    {
        ++paced;
        return Simulator::statementDone() && ticks() < stopAt;
    }
};

TEST(SimulatorTest, AScriptWithATimeRelaySwitchesItsOutputOnTime)
{
    // The script calls tond on slot 0 with input 1, reset 0 and 2 s, and copies the result to
    // output 1. Lines are separated by '\r'.
    const std::string script = "int x;\rmain()\r{\rwhile(1)\r{\rx=tond(0,1,0,2);\rseto(1,x);\r}\r}\r";
    RecordingSimulator sim;
    sim.stopAt = 100;
    sim.startRun();
    Interpreter interpreter(sim);
    // The 1'000'000 step budget is far more than 100 ticks of pacing use, so stopAt is what ends
    // the run.
    const RunResult r = interpreter.run(script, 1'000'000);
    EXPECT_EQ(r.status, RunStatus::Stopped);
    ASSERT_GE(sim.relayStarted, 0);
    // 2 s: 10·t + 1 ticks after the relay started.
    EXPECT_EQ(sim.firstOn - sim.relayStarted, 21);
    EXPECT_TRUE(sim.outputState(1));
    // Each paced statement costs 30 ms of simulated time.
    EXPECT_NEAR(sim.paced, 100 * kTickMs / kStatementMs, 2);
}

// The run thread grants a runaway script further slices of its budget.
TEST(SimulatorTest, TheHostMayGrantFurtherStepBudgetSlices)
{
    class Granting : public Simulator {
    public:
        int asked = 0;
        int grants = 2;
        // Returning true grants one more slice of the budget. Here the first two asks succeed and
        // the third refuses.
        bool stepBudgetSpent() override { return ++asked <= grants; }
    } sim;
    Interpreter interpreter(sim);
    const RunResult r = interpreter.run("int x;\rmain()\r{\rwhile(1)\r{\rwhile(1)\r{\rx=x+1;\r}\r}\r}\r", 1000);
    EXPECT_EQ(r.status, RunStatus::StepBudget);
    // Two granted slices plus the refused one give three asks and 3 × 1000 steps.
    EXPECT_EQ(sim.asked, 3);
    EXPECT_EQ(r.steps, 3000u);
}

} // namespace
} // namespace dm::logic
