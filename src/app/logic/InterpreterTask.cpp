/*
 * Runs a logic script on its own thread while the window thread drives the simulated clock and
 * receives what the run shows. Host forwards the script's data calls to the engine and sends
 * printing, pauses, statement ends, number questions and the step budget back to the task. Every
 * wait of the run thread sleeps on wake_ under mutex_, and clock advances, resume, answers and
 * end() all wake it. The run thread reaches the window only through queued signals: viewTaken is
 * copied into view_, and threadDone leads to finish(). pause(), resume() and end() do nothing
 * unless start() made a run active.
 */
#include "app/logic/InterpreterTask.h"

#include "core/text/TextCodec.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <span>

namespace dm::app {

namespace {

// How often the view goes to the window at most (about 30 times a second).
constexpr qint64 kViewIntervalMs = 33;
// How often the clock is driven from real time.
constexpr int kClockIntervalMs = 20;
// A sleeping run thread looks again at least this often (a safety net; every
// change it waits for wakes it at once).
constexpr unsigned long kWaitSliceMs = 250;
// More ticks than this behind (a stalled window) are dropped, not raced through.
constexpr int64_t kMaxTicksPerDrive = 600;

// Prompt bytes from the script are decoded as code page 1250 before they go to the window.
QString fromScriptText(const std::string& bytes)
{
    return QString::fromStdString(
        cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

} // namespace

// The LogicHost of a windowed run: the data operations are the engine's;
// pacing, print, ibox and the step budget go through the task.
class InterpreterTask::Host final : public LogicHost {
public:
    Host(InterpreterTask& task) : task_(task), engine_(task.engine_) {}

    int readInput(int n) override { return engine_.readInput(n); }
    int readOutput(int n) override { return engine_.readOutput(n); }
    void writeOutput(int n, bool on) override { engine_.writeOutput(n, on); }
    int readAnalog() override { return engine_.readAnalog(); }
    int readTemperature(int n) override { return engine_.readTemperature(n); }
    int readEnvironment(int i) override { return engine_.readEnvironment(i); }
    int timerStep(TimerKind kind, int n, int a, int b, int t) override { return engine_.timerStep(kind, n, a, b, t); }
    void showText(const std::string& text) override
    {
        engine_.showText(text);
        // Marks the view dirty so the next paced wait sends the new printed text.
        task_.dirty_ = true;
    }
    int askNumber(const std::string& prompt, int def) override { return task_.ask(prompt, def); }
    void pause(int ms) override { task_.paceAndContinue(ms); }
    // Each statement costs kStatementMs of simulated time; false once the run is ending.
    bool statementDone() override { return task_.paceAndContinue(logic::kStatementMs); }
    void traceMessage(const std::string&) override {}
    bool stepBudgetSpent() override { return task_.runaway(); }

private:
    InterpreterTask& task_;
    logic::Simulator& engine_;
};

InterpreterTask::InterpreterTask(logic::Simulator& engine, Lang lang, QObject* parent)
    : QObject(parent), engine_(engine), lang_(lang), host_(std::make_unique<Host>(*this))
{
    // Registered so the queued connections can carry these types across threads.
    qRegisterMetaType<dm::app::SimulationView>();
    qRegisterMetaType<dm::RunResult>();
    clockTimer_.setInterval(kClockIntervalMs);
    connect(&clockTimer_, &QTimer::timeout, this, &InterpreterTask::driveClock);
    // Emitted on the run thread, delivered on the window's.
    connect(this, &InterpreterTask::viewTaken, this, [this](const SimulationView& v) {
        view_ = v;
        emit viewChanged();
    }, Qt::QueuedConnection);
    connect(this, &InterpreterTask::threadDone, this, [this](quint64 run) {
        // A late signal of a run that end() has finished already is ignored.
        if (active_ && run == run_)
            finish(false);
    }, Qt::QueuedConnection);
    // The run thread has already set paused_ itself; here only the clock stops, until resume().
    connect(this, &InterpreterTask::runawayPaused, this, [this] { clockTimer_.stop(); }, Qt::QueuedConnection);
}

InterpreterTask::~InterpreterTask() { end(); }

bool InterpreterTask::start(const std::string& script)
{
    if (active_)
        return false;
    engine_.startRun();
    {
        const QMutexLocker lock(&mutex_);
        // Flags left over from an earlier run are cleared under the lock, before the new thread
        // can read them.
        paused_ = ending_ = asking_ = answered_ = false;
        answer_.reset();
    }
    pacedSinceSlice_ = false;
    dirty_ = true;
    lastView_.invalidate();
    view_ = {};
    result_ = {};
    script_ = script;
    // The running thread reads its own copy, so setStepSlice() during a run changes only the next
    // run.
    runSlice_ = stepSlice_;
    interpreter_ = std::make_unique<Interpreter>(*host_, lang_);
    active_ = true;
    // The run number travels with threadDone, so a late signal of an earlier run is recognised.
    const quint64 run = ++run_;
    thread_ = QThread::create([this, run] {
        // result_ is written here and read by finish() only after the thread has been joined.
        result_ = interpreter_->run(script_, runSlice_);
        takeView(true);
        emit threadDone(run);
    });
    thread_->setObjectName(QStringLiteral("logic-run"));
    thread_->start(QThread::LowPriority);
    // Real time is counted from the start, so no ticks fall due for time before the run.
    restartClockBase();
    if (!manual_)
        clockTimer_.start();
    emit started();
    emit viewChanged();
    return true;
}

bool InterpreterTask::paused() const
{
    const QMutexLocker lock(&mutex_);
    return paused_;
}

void InterpreterTask::pause()
{
    if (!active_)
        return;
    {
        const QMutexLocker lock(&mutex_);
        paused_ = true;
    }
    clockTimer_.stop();
}

void InterpreterTask::resume()
{
    if (!active_)
        return;
    {
        const QMutexLocker lock(&mutex_);
        paused_ = false;
        wake_.wakeAll();
    }
    // Rebased so the time spent paused does not fall due as ticks all at once.
    restartClockBase();
    if (!manual_)
        clockTimer_.start();
}

void InterpreterTask::end()
{
    if (!active_)
        return;
    bool asking = false;
    {
        const QMutexLocker lock(&mutex_);
        ending_ = true;
        paused_ = false;
        asking = asking_;
        wake_.wakeAll();
    }
    interpreter_->stop(); // also ends a loop that never pauses
    clockTimer_.stop();
    // The window is told to close an open number question; the thread has already been woken.
    if (asking)
        emit numberCancelled();
    // Joined before finish(), whose own wait then returns at once.
    thread_->wait();
    finish(true);
}

void InterpreterTask::finish(bool endedByUser)
{
    // A second call, such as a queued threadDone after end(), does nothing.
    if (!active_)
        return;
    clockTimer_.stop();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    active_ = false;
    {
        const QMutexLocker lock(&mutex_);
        paused_ = false;
    }
    emit finished(result_, endedByUser);
}

void InterpreterTask::setSpeed(int factor)
{
    // A factor of 0 or below becomes 1; rebasing keeps the new factor from applying to time
    // already passed.
    speed_ = std::max(1, factor);
    restartClockBase();
}

void InterpreterTask::setManualClock(bool manual)
{
    manual_ = manual;
    if (manual_)
        clockTimer_.stop();
    else if (active_ && !paused())
        clockTimer_.start();
    restartClockBase();
}

void InterpreterTask::advance(int64_t ticks)
{
    // Moves the clock by hand (manual mode) and wakes the run thread so it can see whether it has
    // caught up.
    engine_.tick(ticks);
    {
        const QMutexLocker lock(&mutex_);
        wake_.wakeAll();
    }
    emit clockAdvanced(engine_.ticks());
}

void InterpreterTask::answerNumber(std::optional<int> value)
{
    const QMutexLocker lock(&mutex_);
    answer_ = value;
    answered_ = true;
    wake_.wakeAll();
}

void InterpreterTask::restartClockBase()
{
    ticksAtBase_ = engine_.ticks();
    real_.start();
}

void InterpreterTask::driveClock()
{
    if (!active_ || paused())
        return;
    // Ticks due = ticks at the base + real milliseconds since the base × speed / the tick length.
    const int64_t due = ticksAtBase_ + real_.elapsed() * speed_ / logic::kTickMs;
    int64_t n = due - engine_.ticks();
    if (n <= 0)
        return;
    // A backlog of more than 600 ticks is cut to 600 and the base restarts, so the rest is dropped
    // and not replayed.
    if (n > kMaxTicksPerDrive) {
        n = kMaxTicksPerDrive;
        engine_.tick(n);
        restartClockBase();
    } else {
        engine_.tick(n);
    }
    {
        const QMutexLocker lock(&mutex_);
        wake_.wakeAll();
    }
    emit clockAdvanced(engine_.ticks());
}

// ----------------------------------------------------------- run thread

bool InterpreterTask::paceAndContinue(int costMs)
{
    // The script's simulated time moves ahead of the clock by costMs; the loop below sleeps until
    // the clock catches up.
    engine_.spend(costMs);
    pacedSinceSlice_ = true;
    dirty_ = true;
    takeView(false);
    QMutexLocker lock(&mutex_);
    // Sleeps while paused or while the script is ahead of the clock; ending always breaks out.
    while (!ending_ && (paused_ || engine_.scriptAhead())) {
        if (dirty_ || !lastViewCaughtUp_) {
            // Shown as it goes to sleep, so a run that waits shows where it
            // is; still no more often than the interval.
            const qint64 since = lastView_.isValid() ? lastView_.elapsed() : kViewIntervalMs;
            if (since >= kViewIntervalMs) {
                // The mutex is released while the view is taken, so the window thread's wake calls
                // are not held up.
                lock.unlock();
                takeView(true, true);
                lock.relock();
                // The condition is checked again because the clock or the flags may have changed
                // while unlocked.
                continue;
            }
            // Sleeps only for what is left of the interval: a view 20 ms old means a wait of 13
            // ms.
            wake_.wait(&mutex_, static_cast<unsigned long>(kViewIntervalMs - since));
            continue;
        }
        wake_.wait(&mutex_, kWaitSliceMs);
    }
    // False only when ending; the host passes this to the interpreter.
    return !ending_;
}

void InterpreterTask::takeView(bool force, bool caughtUp)
{
    if (!force && lastView_.isValid() && lastView_.elapsed() < kViewIntervalMs)
        return;
    SimulationView v;
    for (int n = 1; n <= logic::kSimOutputs; ++n)
        v.outputs[static_cast<std::size_t>(n - 1)] = engine_.outputState(n);
    for (std::size_t i = 0; i < v.markers.size(); ++i) {
        const int32_t* g = interpreter_->global("m" + std::to_string(i + 1));
        // A global the script never set is shown as 0.
        v.markers[i] = g ? *g : 0;
    }
    for (std::size_t i = 0; i < v.integers.size(); ++i) {
        const int32_t* g = interpreter_->global("l" + std::to_string(i + 1));
        v.integers[i] = g ? *g : 0;
    }
    v.printed = engine_.printed();
    v.ticks = engine_.ticks();
    v.caughtUp = caughtUp;
    // Remembered so paceAndContinue sends one caught-up view when it goes to sleep after a view
    // that was not caught up.
    lastViewCaughtUp_ = caughtUp;
    dirty_ = false;
    lastView_.start();
    emit viewTaken(v);
}

bool InterpreterTask::runaway()
{
    // A slice with a paced statement in it is an ordinary busy script.
    if (pacedSinceSlice_) {
        // The flag is cleared, so the next slice with no paced statement counts as running away.
        pacedSinceSlice_ = false;
        return true;
    }
    {
        const QMutexLocker lock(&mutex_);
        if (ending_)
            return false;
        // The thread pauses itself before it tells the window, so the window's resume() cannot
        // come first and be lost.
        paused_ = true;
    }
    takeView(true);
    emit runawayPaused(runSlice_);
    QMutexLocker lock(&mutex_);
    while (paused_ && !ending_)
        wake_.wait(&mutex_, kWaitSliceMs);
    return !ending_;
}

int InterpreterTask::ask(const std::string& prompt, int def)
{
    {
        const QMutexLocker lock(&mutex_);
        // A run that is ending gets the default at once, with no question shown.
        if (ending_)
            return def;
        asking_ = true;
        answered_ = false;
        answer_.reset();
    }
    takeView(true);
    emit numberRequested(fromScriptText(prompt), def);
    QMutexLocker lock(&mutex_);
    while (!answered_ && !ending_)
        wake_.wait(&mutex_, kWaitSliceMs);
    asking_ = false;
    // An answer with a value returns it; nullopt, or an end with no answer, returns def.
    return answered_ && answer_ ? *answer_ : def;
}

} // namespace dm::app
