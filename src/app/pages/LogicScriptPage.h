// The logic script's page "logicscriptpage": how the script is made (the
// creator's tables, the text editor or the external diagram editor), the
// script itself with a live syntax check, its size, and script files. In
// the text method every edit goes into LOGTXT at once; before the
// configuration is saved or written the page brings LOGTXT up to date for
// its method, and a script that cannot be stored stops the save or write.
#pragma once

#include "app/shell/Page.h"

#include "core/config/Fields.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace dm::app {

class ConfigEditing;
class ScriptEditor;
class StatusBar;

class LogicScriptPage : public Page {
    Q_OBJECT
public:
    enum Method { Creator = 0, Text = 1, DiagramEditor = 2 };

    explicit LogicScriptPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    // Brings LOGTXT up to date for the method (the creator's script
    // generated again; the editor's text); what keeps it from fitting is
    // kept for storeProblems().
    void storeConfiguration(dm::Configuration& config) override;
    std::vector<fields::Problem> storeProblems() const override { return problems_; }

    Method method() const { return method_; }
    // The script a simulated run takes: the editor's text; nullopt (and the
    // reason shown) when it does not fit.
    std::optional<std::string> scriptForRun() const;

    ScriptEditor* editor() const { return view_; }
    // The line of the syntax error shown (0: none) and its text.
    int errorLine() const;
    QString checkText() const;

public slots:
    // A simulation is running: the creator's script is not generated meanwhile.
    void setSimulationActive(bool active);
    // A script from the diagram editor: shown, stored, method 2.
    void showExternalScript(const QString& text);
    // The diagram editor is open and talking to this program (method 2 stays).
    void setExternalEditorConnected(bool connected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Whether the creator's tables make the script (the creator page edits).
    void creatorEnabledChanged(bool enabled);

private:
    void methodClicked(int id);
    void setMethod(Method m);
    void generateClicked();
    void saveClicked();
    void loadClicked();
    QString askScriptFile(const QString& caption, bool save, const QStringList& filters);
    bool startDiagramEditor(QString& reason);
    void edited();
    void runCheck();
    void showScript(const std::string& script);
    void showSize();
    // The editor's text as a script (Windows-1250, CR line ends).
    std::string editorScript() const;
    // Stores `script` into LOGTXT (and, when `markOutputs`, the outputs it
    // drives) as one undo step; false when it does not fit.
    bool storeScript(const QString& label, const std::string& script, bool markOutputs, const QString& mergeKey = {});
    void showError(const QString& text);

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    dm::Settings& settings_;
    QPointer<ConfigEditing> hub_;

    QGroupBox* methodBox_ = nullptr;
    QButtonGroup* methods_ = nullptr;
    std::array<QRadioButton*, 3> methodButtons_{};
    QPushButton* generate_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* load_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    ScriptEditor* view_ = nullptr;
    QLabel* checkLabel_ = nullptr;
    QTimer checkTimer_;

    Method method_ = Creator;
    bool editorConnected_ = false;
    bool simulationActive_ = false;
    bool reloadPending_ = true; // the next show is of a new configuration
    bool filling_ = false;
    std::string shown_;         // LOGTXT as the editor last showed or stored it
    QString accepted_;          // the editor's text after the last change it kept
    QString lastFolder_;
    std::vector<fields::Problem> problems_;
};

} // namespace dm::app
