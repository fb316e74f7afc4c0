// The logic simulator "simulatorpage": runs the logic script against inputs,
// analog values and environment flags set by hand, and shows the outputs,
// markers and integer variables the script keeps. It edits no section; a run
// takes the script, the calendar timers and the relay row count from the
// configuration as they are when it starts.
#pragma once

#include "app/shell/Page.h"

#include "core/logic/Interpreter.h"
#include "core/logic/Simulator.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QInputDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace dm::app {

class InterpreterTask;

class SimulatorPage : public Page {
    Q_OBJECT
public:
    // A script source: the script (single-byte, CR line ends), or nullopt
    // when it cannot run (the source has said why).
    using ScriptSource = std::function<std::optional<std::string>()>;

    explicit SimulatorPage(PageContext& ctx, QWidget* parent = nullptr);
    ~SimulatorPage() override;

    void retranslate() override;

    // Where "Uruchom symulację" and "Uruchom symulację skrypt" take their
    // script from (by default: generated from LOGBIN, and LOGTXT).
    void setScriptSources(ScriptSource fromCreator, ScriptSource fromText);

    bool simulationActive() const;
    InterpreterTask& task() { return *task_; }
    logic::Simulator& engine() { return engine_; }

signals:
    void simulationActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrids();
    void startFrom(const ScriptSource& source);
    void togglePause();
    void endRun();
    void showView();
    void showTime();
    void showButtons();
    void runFinished(const RunResult& result, bool endedByUser);
    void askNumber(const QString& prompt, int defaultValue);
    std::optional<std::string> scriptFromCreator();
    std::optional<std::string> scriptFromText();

    PageContext& ctx_;
    logic::Simulator engine_;
    // After the engine: destroyed (and its thread joined) first.
    std::unique_ptr<InterpreterTask> task_;
    ScriptSource fromCreator_;
    ScriptSource fromText_;

    QGroupBox* group_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* runScript_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* end_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    QComboBox* speed_ = nullptr;
    QLabel* time_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* printed_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* inputs_ = nullptr;
    QTableWidget* outputs_ = nullptr;
    QTableWidget* markers_ = nullptr;
    QTableWidget* integers_ = nullptr;
    QTableWidget* flags_ = nullptr;
    QTableWidget* analog_ = nullptr;
    QPointer<QInputDialog> ask_;
    quint64 runawaySteps_ = 0;
};

} // namespace dm::app
