/*
 * Shows and edits the logic script held in LOGTXT in one of three methods: generated from the
 * creator's LOGBIN tables, typed as free text, or sent by an external diagram editor. Every write
 * to LOGTXT goes through storeScript, which applies it as a labelled undo step through
 * ConfigEditing and records it in shown_. showConfiguration compares LOGTXT with shown_, so only
 * changes made elsewhere reload the editor. Typing is screened in edited, and a single-shot timer
 * delays the syntax check until typing pauses; storeConfiguration turns the current method's
 * script into LOGTXT or into problems_.
 */
#include "app/pages/LogicScriptPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/ScriptEditor.h"
#include "app/widgets/Scrolled.h"

#include "core/base/AtomicFile.h"
#include "core/logic/Interpreter.h"
#include "core/logic/ScriptGenerator.h"
#include "core/logic/ScriptText.h"
#include "link/session/Settings.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

// Each change restarts the single-shot timer, so the syntax check runs only once no change has
// come for this many milliseconds.
constexpr int kCheckDelayMs = 300;
// Passed to ConfigEditing::apply with typed edits; the closeMerge call in eventFilter on focus-out
// ends the undo step they share.
const char* const kMergeKey = "logtxt";
// Settings key whose value startDiagramEditor reads as the diagram editor's program path.
const char* const kEditorPathKey = "Logic/DiagramEditorPath";
// File name preselected by askScriptFile in both the save and the load dialog.
const char* const kProposedName = "logika.txt";

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string scriptIn(const WorkingRecords& records) { return logic::scriptOf(records[Sec::LOGTXT]); }

// The script the creator's tables would produce; its complete flag and text size decide whether it
// may be stored.
logic::GeneratedScript generated(const WorkingRecords& records)
{
    return logic::generateScript(records[Sec::LOGBIN], logic::vocabulary());
}

// An error reported against the "logtxt.bytes" field with the given message key;
// storeConfiguration collects these in problems_.
fields::Problem scriptProblem(std::string_view messageKey)
{
    return fields::Problem{fields::Problem::Severity::Error, "logtxt.bytes", messageKey, {}};
}

} // namespace

// Builds the method radios, the three buttons, the size label, the editor and the check label,
// then starts in the Creator method. setMethod comes after all widgets exist because it touches
// the editor, the generate button and the size label; retranslate then sets texts and runs the
// first check.
LogicScriptPage::LogicScriptPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
    , settings_(ctx.settings)
    , hub_(&ctx.editing)
{
    setObjectName(QStringLiteral("logicscriptpage"));

    methodBox_ = new QGroupBox;
    methodBox_->setObjectName(QStringLiteral("scriptcreationmethod"));
    methods_ = new QButtonGroup(this);
    auto* radios = new QVBoxLayout(methodBox_);
    // The group ids 0 to 2 double as Method values: methodClicked compares them with Creator, Text
    // and DiagramEditor, and setMethod indexes methodButtons_ with them.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton;
        b->setObjectName(QStringLiteral("scriptmethod%1").arg(i));
        methods_->addButton(b, i);
        radios->addWidget(b);
        methodButtons_[static_cast<std::size_t>(i)] = b;
    }
    // Checked before idClicked is connected, so this start state triggers no methodClicked.
    methodButtons_[0]->setChecked(true);
    connect(methods_, &QButtonGroup::idClicked, this, &LogicScriptPage::methodClicked);

    generate_ = new QPushButton;
    generate_->setObjectName(QStringLiteral("generatescript"));
    connect(generate_, &QPushButton::clicked, this, &LogicScriptPage::generateClicked);
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("savescript"));
    connect(save_, &QPushButton::clicked, this, &LogicScriptPage::saveClicked);
    load_ = new QPushButton;
    load_->setObjectName(QStringLiteral("loadscript"));
    connect(load_, &QPushButton::clicked, this, &LogicScriptPage::loadClicked);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(generate_);
    buttons->addWidget(save_);
    buttons->addWidget(load_);
    buttons->addStretch(1);

    sizeLabel_ = new QLabel;
    sizeLabel_->setObjectName(QStringLiteral("codesizelabel"));

    view_ = new ScriptEditor;
    view_->setObjectName(QStringLiteral("programview"));
    // At least eight text lines tall in the editor's own font.
    view_->setMinimumHeight(view_->fontMetrics().lineSpacing() * 8);
    connect(view_, &QPlainTextEdit::textChanged, this, &LogicScriptPage::edited);
    // Leaving the editor ends its undo step.
    view_->installEventFilter(this);

    checkLabel_ = new QLabel;
    checkLabel_->setObjectName(QStringLiteral("scriptcheck"));
    checkLabel_->setWordWrap(true);
    // Plain text, so syntax messages are never read as rich text.
    checkLabel_->setTextFormat(Qt::PlainText);

    checkTimer_.setSingleShot(true);
    checkTimer_.setInterval(kCheckDelayMs);
    connect(&checkTimer_, &QTimer::timeout, this, &LogicScriptPage::runCheck);

    auto* content = new QWidget;
    auto* top = new QHBoxLayout;
    top->addWidget(methodBox_, 1);
    top->addLayout(buttons);
    auto* v = new QVBoxLayout(content);
    v->addLayout(top);
    v->addWidget(sizeLabel_);
    v->addWidget(view_, 1);
    v->addWidget(checkLabel_);
    setScrolledContent(this, content);

    // A replaced configuration is only noted here; the next showConfiguration picks the method and
    // reloads the editor.
    connect(&editing_, &ConfigEditing::configurationReplaced, this, [this] { reloadPending_ = true; });
    setMethod(Creator);
    retranslate();
}

bool LogicScriptPage::eventFilter(QObject* watched, QEvent* event)
{
    // Ending the merge on focus-out makes the next typing a new undo step instead of joining the
    // previous one.
    if (watched == view_ && event->type() == QEvent::FocusOut && hub_)
        editing_.closeMerge();
    return Page::eventFilter(watched, event);
}

void LogicScriptPage::retranslate()
{
    methodBox_->setTitle(ui("DM_UI_SCRIPT_METHOD"));
    for (std::size_t i = 0; i < methodButtons_.size(); ++i)
        methodButtons_[i]->setText(ui("DM_UI_SCRIPT_METHOD_" + std::to_string(i)));
    generate_->setText(ui("DM_UI_SCRIPT_GENERATE"));
    save_->setText(ui("DM_UI_SCRIPT_SAVE"));
    load_->setText(ui("DM_UI_SCRIPT_LOAD"));
    showSize();
    // Rerun so the check label shows its message in the new language.
    runCheck();
}

// ---------------------------------------------------------------- showing

void LogicScriptPage::showConfiguration(const dm::Configuration&)
{
    if (!hub_)
        return;
    const WorkingRecords& records = editing_.records();
    const std::string script = scriptIn(records);
    // Problems from the previous configuration are dropped, and the editor is loaded without the
    // shown_ comparison.
    if (reloadPending_) {
        reloadPending_ = false;
        problems_.clear();
        // A new configuration: the method that loses no script. The diagram
        // editor, while open, keeps its own.
        if (!editorConnected_)
            setMethod(static_cast<Method>(logic::methodOnLoad(script, generated(records).text)));
        showScript(script);
        return;
    }
    // Undo, redo or another page changed LOGTXT. Other changes (the
    // creator's tables) leave the editor alone: it may hold a text that is
    // not in LOGTXT yet.
    if (script != shown_)
        showScript(script);
}

void LogicScriptPage::showScript(const std::string& script)
{
    // shown_ becomes the script the editor matches, so a later showConfiguration with the same
    // LOGTXT leaves the editor alone.
    shown_ = script;
    const QString text = qs(logic::scriptToUtf8(script));
    // filling_ makes edited ignore this load, so loading is never taken for typing; an identical
    // text is not replaced at all.
    if (text != view_->toPlainText()) {
        filling_ = true;
        view_->replaceText(text);
        filling_ = false;
    }
    // accepted_ is the text edited falls back to when input is refused.
    accepted_ = text;
    showSize();
    checkTimer_.start();
}

void LogicScriptPage::showSize()
{
    // The length counts the script after scriptFromUtf8, not the editor's characters. A negative
    // remaining count from remainingChars is shown as 0, e.g. -5 is shown as 0.
    const std::size_t length = editorScript().size();
    const int remaining = logic::remainingChars(length, method_ == Creator);
    sizeLabel_->setText(ui("IDS_683") + QLatin1Char(' ') + QString::number(length) + ui("IDS_684") +
                        QString::number(std::max(remaining, 0)) + ui("IDS_242"));
}

std::string LogicScriptPage::editorScript() const { return logic::scriptFromUtf8(view_->toPlainText().toStdString()); }

int LogicScriptPage::errorLine() const { return view_->errorLine(); }

QString LogicScriptPage::checkText() const { return checkLabel_->text(); }

void LogicScriptPage::runCheck()
{
    // Stopping the timer lets a direct call, as from retranslate, replace a check still pending.
    checkTimer_.stop();
    const std::string script = editorScript();
    auto show = [this](const QString& text, int line) {
        checkLabel_->setText(text);
        checkLabel_->setStyleSheet(line > 0 || !text.isEmpty() ? QStringLiteral("color:#b00000;") : QString());
        view_->setErrorLine(line);
    };
    // The size limit is checked first: an over-long script gets only this message, never a syntax
    // check.
    if (script.size() > logic::kScriptMaxChars) {
        show(ui("IDS_813"), 0);
        return;
    }
    // A script made only of spaces, tabs and carriage returns clears the label and the error mark.
    if (script.find_first_not_of(" \t\r") == std::string::npos) {
        show(QString(), 0); // nothing to check
        return;
    }
    const SyntaxCheck check = checkSyntax(script, language());
    if (check.ok) {
        checkLabel_->setText(ui("DM_UI_SCRIPT_SYNTAX_OK"));
        checkLabel_->setStyleSheet(QStringLiteral("color:#2e7d32;"));
        view_->setErrorLine(0);
        return;
    }
    show(qs(check.text), check.line);
}

// ---------------------------------------------------------------- the method

void LogicScriptPage::setMethod(Method m)
{
    // Remembered so creatorEnabledChanged is emitted only when the Creator method is entered or
    // left.
    const bool creatorBefore = method_ == Creator;
    method_ = m;
    {
        // Blocks the group's signals while code checks the button matching m.
        const QSignalBlocker b(methods_);
        methodButtons_[static_cast<std::size_t>(m)]->setChecked(true);
    }
    // Only the Text method lets the user type; Creator and DiagramEditor fill the editor from
    // code.
    view_->setReadOnly(m != Text);
    generate_->setEnabled(m == Creator);
    // While the diagram editor is connected every radio is disabled, so the user cannot leave that
    // method.
    for (QRadioButton* b : methodButtons_)
        b->setEnabled(!editorConnected_);
    showSize();
    if (creatorBefore != (m == Creator))
        emit creatorEnabledChanged(m == Creator);
}

void LogicScriptPage::methodClicked(int id)
{
    const Method before = method_;
    // A click on the method already chosen changes nothing.
    if (id == before)
        return;
    switch (id) {
    case Creator: {
        setMethod(Creator);
        // What a save or a write will send, shown now (one undo step).
        const logic::GeneratedScript g = generated(editing_.records());
        // Stored only when complete and within kCreatorScriptMaxChars; otherwise the method still
        // switches to Creator and the status bar tells which check failed.
        if (g.complete && g.text.size() <= logic::kCreatorScriptMaxChars) {
            storeScript(ui("DM_UI_SCRIPT_GENERATE"), g.text, true);
            showScript(g.text);
        } else {
            statusBar_.showError(ui(g.complete ? "IDS_813" : "IDS_679"));
        }
        break;
    }
    case Text: setMethod(Text); break;
    case DiagramEditor: {
        QString reason;
        // An editor that is already connected needs no new start.
        if (editorConnected_ || startDiagramEditor(reason)) {
            setMethod(DiagramEditor);
            break;
        }
        // Back to what was chosen, so no script is replaced.
        setMethod(before);
        showError(ui("IDS_664") + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
        break;
    }
    default: break;
    }
}

bool LogicScriptPage::startDiagramEditor(QString& reason)
{
    // The path comes from the raw settings, trimmed; empty means no editor was set and the reason
    // says so.
    QString program = settings_.raw().value(QLatin1String(kEditorPathKey)).toString().trimmed();
    if (program.isEmpty()) {
        reason = ui("DM_UI_SCRIPT_EDITOR_NOT_SET");
        return false;
    }
    // A relative path is taken from the program's own folder, never from PATH.
    if (QDir::isRelativePath(program))
        program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(program);
    const QFileInfo info(program);
    // The resolved path must name an executable file; on this and on a failed start the reason is
    // that path.
    if (!info.isFile() || !info.isExecutable()) {
        reason = program;
        return false;
    }
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments({});
    process.setWorkingDirectory(info.absolutePath());
    // Started detached with no arguments in its own folder. True means only that it started:
    // editorConnected_ changes later, through setExternalEditorConnected.
    if (!process.startDetached()) {
        reason = program;
        return false;
    }
    return true;
}

// Only recorded here; generateClicked refuses while it is set.
void LogicScriptPage::setSimulationActive(bool active) { simulationActive_ = active; }

void LogicScriptPage::setExternalEditorConnected(bool connected)
{
    // A repeated state is ignored. Connecting switches to DiagramEditor; disconnecting keeps the
    // method but reruns setMethod so the radios are enabled again.
    if (connected == editorConnected_)
        return;
    editorConnected_ = connected;
    setMethod(connected ? DiagramEditor : method_);
}

void LogicScriptPage::showExternalScript(const QString& text)
{
    if (method_ != DiagramEditor)
        setMethod(DiagramEditor);
    const std::string script = logic::scriptFromUtf8(text.toStdString());
    // The editor shows what came; LOGTXT takes it when it fits (a longer
    // one is said under the editor and stops a save or a write).
    if (storeScript(ui("DM_UI_SCRIPT_FROM_EDITOR"), script, true)) {
        showScript(script);
        return;
    }
    // When storeScript refused (too long or no hub), the editor still shows the incoming text.
    // accepted_ follows it, and runCheck right away puts the size message under the editor.
    filling_ = true;
    view_->replaceText(qs(logic::scriptToUtf8(script)));
    filling_ = false;
    accepted_ = view_->toPlainText();
    showSize();
    runCheck();
}

// ---------------------------------------------------------------- editing

bool LogicScriptPage::storeScript(const QString& label, const std::string& script, bool markOutputs,
                                  const QString& mergeKey)
{
    // Refused before apply, so an over-long script or a missing hub adds no undo step.
    if (!hub_ || script.size() > logic::kScriptMaxChars)
        return false;
    bool stored = true;
    editing_.apply(label, [&](WorkingRecords& r) {
        // The same script leaves the section as it is, bytes after its end too.
        if (scriptIn(r) != script)
            stored = logic::storeScript(r[Sec::LOGTXT], script);
        if (stored && markOutputs)
            logic::markDrivenOutputs(r, script);
    }, this, mergeKey);
    // shown_ follows only a stored script, keeping it equal to LOGTXT's content.
    if (stored)
        shown_ = script;
    return stored;
}

void LogicScriptPage::edited()
{
    // Loads made by code set filling_ and must not be taken for typing.
    if (filling_)
        return;
    const QString text = view_->toPlainText();
    // What the panel cannot hold is refused as it is typed or pasted: the
    // editor goes back to what it held, the cursor where it was.
    if (!logic::scriptCanHold(text.toStdString()) || text.contains(QChar(0))) {
        // The cursor goes back by as many characters as the input added. Example: 10 accepted
        // characters, 4 pasted at position 4 give 14 characters with the cursor at 8; 8 - 4 = 4,
        // where the paste began, clamped to 0 and to accepted_'s length.
        const int at = std::max(0, view_->textCursor().position() - static_cast<int>(text.size() - accepted_.size()));
        filling_ = true;
        view_->replaceText(accepted_);
        filling_ = false;
        QTextCursor c = view_->textCursor();
        c.setPosition(std::min(at, static_cast<int>(accepted_.size())));
        view_->setTextCursor(c);
        statusBar_.showError(ui("DM_UI_SCRIPT_REFUSED_CHAR"));
        return;
    }
    accepted_ = text;
    const std::string script = editorScript();
    // Only typed text is an edit (the editor is read-only in the other methods).
    if (method_ == Text && script.size() <= logic::kScriptMaxChars)
        storeScript(ui("DM_UI_PAGE_LOGIC_SCRIPT"), script, false, QString::fromLatin1(kMergeKey));
    showSize();
    checkTimer_.start();
}

// ---------------------------------------------------------------- the creator's script

void LogicScriptPage::generateClicked()
{
    // No generating while a simulation runs: an error beep and a status message instead.
    if (simulationActive_) {
        beep(Beep::Error);
        statusBar_.showError(ui("IDS_686"));
        return;
    }
    const logic::GeneratedScript g = generated(editing_.records());
    if (!g.complete) {
        showError(ui("IDS_679"));
        return;
    }
    // The creator's limit kCreatorScriptMaxChars is checked here, not the general kScriptMaxChars.
    if (g.text.size() > logic::kCreatorScriptMaxChars) {
        showError(ui("IDS_813"));
        return;
    }
    storeScript(ui("DM_UI_SCRIPT_GENERATE"), g.text, true);
    showScript(g.text);
}

void LogicScriptPage::storeConfiguration(dm::Configuration&)
{
    // Cleared first, so each call reports only the problems of this store.
    problems_.clear();
    if (!hub_)
        return;
    // In the Creator method the tables are regenerated on every store, so LOGTXT follows the
    // latest LOGBIN; failures go to problems_ and to the check label.
    if (method_ == Creator) {
        const logic::GeneratedScript g = generated(editing_.records());
        if (!g.complete) {
            problems_.push_back(scriptProblem("IDS_810"));
            checkLabel_->setText(ui("IDS_810"));
            return;
        }
        if (g.text.size() > logic::kCreatorScriptMaxChars) {
            problems_.push_back(scriptProblem("IDS_813"));
            checkLabel_->setText(ui("IDS_813"));
            return;
        }
        storeScript(ui("DM_UI_SCRIPT_GENERATE"), g.text, true);
        showScript(g.text);
        return;
    }
    // An editor that still shows what LOGTXT holds has nothing to store.
    if (view_->toPlainText() == qs(logic::scriptToUtf8(scriptIn(editing_.records()))))
        return;
    const std::string script = editorScript();
    if (script.size() > logic::kScriptMaxChars) {
        problems_.push_back(scriptProblem("IDS_813"));
        return;
    }
    // Outputs are marked only for a script from the diagram editor, not for typed text.
    storeScript(ui("DM_UI_PAGE_LOGIC_SCRIPT"), script, method_ == DiagramEditor);
}

std::optional<std::string> LogicScriptPage::scriptForRun() const
{
    // The run takes the editor's text, which in the Text method may be longer than what LOGTXT
    // holds; over kScriptMaxChars it gives nullopt and a status error.
    std::string script = editorScript();
    if (script.size() > logic::kScriptMaxChars) {
        statusBar_.showError(ui("IDS_813"));
        return std::nullopt;
    }
    return script;
}

// ---------------------------------------------------------------- files

// The file dialog of both script buttons: "logika.txt" proposed in the folder
// used last; the chosen path, or empty when cancelled.
QString LogicScriptPage::askScriptFile(const QString& caption, bool save, const QStringList& filters)
{
    QFileDialog dialog(this, caption);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (!lastFolder_.isEmpty())
        dialog.setDirectory(lastFolder_);
    dialog.selectFile(QString::fromLatin1(kProposedName));
    // Cancelling, or accepting with no selection, gives the empty path both callers return on.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered for the next dialog of either button.
    lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void LogicScriptPage::saveClicked()
{
    const QString path = askScriptFile(ui("DM_UI_SCRIPT_SAVE"), true, {ui("IDS_739") + QStringLiteral(" (*.txt)")});
    if (path.isEmpty())
        return;
    // The editor's text is saved, not LOGTXT; writeFileAtomically returns an empty string on
    // success and an error text otherwise.
    const std::vector<uint8_t> bytes = logic::encodeScriptFile(editorScript());
    const std::string error =
        writeFileAtomically(std::filesystem::path(QFile::encodeName(path).toStdString()), bytes, {.ownerOnly = false});
    if (!error.empty()) {
        showError(ui("DM_UI_SCRIPT_SAVE_FAILED") + QStringLiteral("\n") + path + QStringLiteral(": ") + qs(error));
        return;
    }
    statusBar_.setText(ui("DM_UI_SCRIPT_SAVED") + QFileInfo(path).fileName(), true);
}

void LogicScriptPage::loadClicked()
{
    const QString path = askScriptFile(ui("DM_UI_SCRIPT_LOAD"), false,
                                       {ui("IDS_818") + QStringLiteral(" (*.txt)"),
                                        ui("DM_UI_SCRIPT_ALL_FILES") + QStringLiteral(" (*)")});
    if (path.isEmpty())
        return;
    const logic::ScriptFileText read = logic::readScriptFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    // A read problem is reported with its message key, the path and, when present, the error text;
    // nothing changes.
    if (read.problem != logic::ScriptFileProblem::None) {
        QString text = ui(logic::scriptFileProblemKey(read.problem)) + QStringLiteral("\n") + path;
        if (!read.error.empty())
            text += QStringLiteral(": ") + qs(read.error);
        showError(text);
        return;
    }
    // The file is read first, so a read problem is reported even while the diagram editor is open.
    if (editorConnected_) {
        // The diagram editor owns the script while it is open.
        showError(ui("DM_UI_SCRIPT_EDITOR_OPEN"));
        return;
    }
    // A loaded script becomes typed text; storeScript refuses an over-long one, but showScript
    // shows it either way.
    setMethod(Text);
    storeScript(ui("DM_UI_SCRIPT_LOAD"), read.script, false);
    showScript(read.script);
    statusBar_.setText(ui("DM_UI_SCRIPT_LOADED") + QFileInfo(path).fileName(), true);
}

void LogicScriptPage::showError(const QString& text)
{
    // An error beep, then a modal critical box whose text is shown as plain text.
    beep(Beep::Error);
    QMessageBox box(QMessageBox::Critical, ui("IDS_4"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace dm::app
