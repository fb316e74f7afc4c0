// What a logic script may touch outside itself: inputs, outputs, analog
// values, environment flags, time relays, the screen and the user. The
// simulator provides these; tests provide a recording fake. The interpreter
// never reaches the window or a clock except through here.
#pragma once

#include <string>

namespace dm {

// The time-relay built-ins; all share the host's relay slots.
enum class TimerKind { Tond, Tofd, Mtod, Pons, Blnk, Tonr, Setr };

class LogicHost {
public:
    virtual ~LogicHost() = default;

    // geti(n): input n as 0/1. The interpreter checks n (1–32) first.
    virtual int readInput(int n) = 0;
    // geto(n): output n as 0/1 (1–24).
    virtual int readOutput(int n) = 0;
    // seto(n, v): set output n (1–24).
    virtual void writeOutput(int n, bool on) = 0;
    // getai(x): the analog input value.
    virtual int readAnalog() = 0;
    // gett(n): temperature n (1–4).
    virtual int readTemperature(int n) = 0;
    // gbenv(): environment flag i (0–111) as 0/1.
    virtual int readEnvironment(int i) = 0;
    // One step of relay slot n; the slot number comes from the script as it
    // stands, so the host must refuse numbers outside its table.
    virtual int timerStep(TimerKind kind, int n, int a, int b, int t) = 0;
    // print(): one line of text (single-byte, as in the script).
    virtual void showText(const std::string& text) = 0;
    // ibox(): asks the user for an integer; a reply that is not a number gives `def`.
    virtual int askNumber(const std::string& prompt, int def) = 0;
    // wait(): a tenth of the wait at a time.
    virtual void pause(int ms) = 0;
    // After every statement of a function body (and every tenth of a wait):
    // false ends the run without an error.
    virtual bool statementDone() = 0;
    // Error reports: "<text> in line: <n>", then the source around the error.
    virtual void traceMessage(const std::string& text) = 0;
    // The run has used up its step budget: true lets it run as many steps
    // again, false (the default) ends it as RunStatus::StepBudget.
    virtual bool stepBudgetSpent() { return false; }
};

} // namespace dm
