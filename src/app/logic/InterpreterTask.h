// A simulated run of a logic script on its own thread, against the
// simulator's engine. The window's thread drives the simulated clock (real
// time times the speed, or by hand in tests) and sees the run through queued
// signals; the run thread never touches a widget.
//
// Pacing: every statement of a function body costs 30 ms and every wait its
// time of simulated time; the run thread sleeps on a condition until the
// clock has caught up, so it never runs ahead of the clock nor spins. Pause,
// the step-budget stop and the number question are waits on that condition
// too, so ending the run wakes the thread wherever it is, and end() joins it
// before the run counts as over.
#pragma once

#include "core/logic/Interpreter.h"
#include "core/logic/Simulator.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QThread;

namespace dm::app {

// What the window shows of a run, taken on the run thread.
struct SimulationView {
    std::array<bool, logic::kSimOutputs> outputs{}; // states the script wrote
    std::array<int32_t, 16> markers{};               // m1–m16
    std::array<int32_t, 8> integers{};               // l1–l8
    std::string printed;                             // last print(), single-byte
    int64_t ticks = 0;
    bool caughtUp = false; // taken as the run waits for the clock
};

class InterpreterTask : public QObject {
    Q_OBJECT
public:
    // Statements a run may go without a paced pause before it is stopped as
    // running away.
    static constexpr uint64_t kDefaultStepSlice = 2'000'000;

    InterpreterTask(logic::Simulator& engine, Lang lang, QObject* parent = nullptr);
    ~InterpreterTask() override; // ends and joins a run

    // Starts a run of `script` (single-byte text, CR line ends). False while
    // a run is active: runs never overlap.
    bool start(const std::string& script);
    bool active() const { return active_; }
    bool paused() const;
    void pause();
    void resume();
    // Ends the run: wakes the thread wherever it waits, closes a number
    // question, joins the thread. Returns when the run is over.
    void end();

    // Simulated seconds per real second (1, 10, 60). Takes effect at once.
    void setSpeed(int factor);
    int speed() const { return speed_; }
    // Tests: no real-time clock; advance() moves simulated time.
    void setManualClock(bool manual);
    void advance(int64_t ticks);
    void setStepSlice(uint64_t steps) { stepSlice_ = steps; }
    uint64_t stepSlice() const { return stepSlice_; }

    // The window's answer to numberRequested (nullopt: the default).
    void answerNumber(std::optional<int> value);

    // What the run showed last (window thread).
    const SimulationView& view() const { return view_; }

signals:
    void started();
    // At most about 30 times a second, and once more at the end.
    void viewChanged();
    void clockAdvanced(qint64 ticks);
    // The run went `steps` statements without a paced pause and is paused.
    void runawayPaused(quint64 steps);
    // ibox(): answer with answerNumber().
    void numberRequested(const QString& prompt, int defaultValue);
    void numberCancelled();
    void finished(dm::RunResult result, bool endedByUser);
    // Internal: from the run thread.
    void viewTaken(dm::app::SimulationView view);
    void threadDone(quint64 run);

private:
    class Host;
    friend class Host;

    // Run thread.
    bool paceAndContinue(int costMs);
    void takeView(bool force, bool caughtUp = false);
    bool runaway();
    int ask(const std::string& prompt, int def);

    // Window thread.
    void driveClock();
    void restartClockBase();
    void finish(bool endedByUser);

    logic::Simulator& engine_;
    Lang lang_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Interpreter> interpreter_;
    QThread* thread_ = nullptr;
    RunResult result_;
    std::string script_;
    bool active_ = false;
    quint64 run_ = 0; // counts the runs, so a late signal of an earlier one is known
    uint64_t stepSlice_ = kDefaultStepSlice;
    uint64_t runSlice_ = kDefaultStepSlice; // the running one's, read by its thread

    // Shared with the run thread, under mutex_.
    mutable QMutex mutex_;
    QWaitCondition wake_;
    bool paused_ = false;
    bool ending_ = false;
    bool asking_ = false;
    std::optional<int> answer_;
    bool answered_ = false;
    // Run thread only.
    bool pacedSinceSlice_ = false;
    bool dirty_ = false;
    bool lastViewCaughtUp_ = false;
    QElapsedTimer lastView_;

    // The clock (window thread).
    QTimer clockTimer_;
    QElapsedTimer real_;
    int64_t ticksAtBase_ = 0;
    int speed_ = 1;
    bool manual_ = false;

    SimulationView view_;
};

} // namespace dm::app

Q_DECLARE_METATYPE(dm::app::SimulationView)
Q_DECLARE_METATYPE(dm::RunResult)
