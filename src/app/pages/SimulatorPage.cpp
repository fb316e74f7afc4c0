/*
 * Runs a logic script in a simulator and shows its state in six grids (inputs, outputs, markers,
 * integers, environment flags, analog values) with run, pause and end buttons, a speed choice, the
 * simulated clock and the printed text. The user's changes to input, output-switch, flag and
 * analog cells go straight to engine_, while the InterpreterTask reports back by signals:
 * viewChanged refreshes lamps and values, clockAdvanced the clock, finished ends the run, and
 * numberRequested opens a dialog whose answer goes back to the task. A run starts only when none
 * is active, from one of two script sources, once the engine has the calendar timers, relay rows
 * and start time. Destroying the page, or hiding the main window other than by the window system,
 * ends a run.
 */
#include "app/pages/SimulatorPage.h"

#include "app/logic/InterpreterTask.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/Scrolled.h"

#include "core/config/Configuration.h"
#include "core/config/editors/TimerEditor.h"
#include "core/logic/ScriptGenerator.h"
#include "core/text/SafeFormat.h"
#include "core/text/TextCodec.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace dm::app {

namespace {

// Speed factors: the speed combo's item i holds kSpeeds[i] as data and as the %1 of its text.
constexpr int kSpeeds[] = {1, 10, 60};

// The two icons are made once, on the first call, and reused: grey when off, green when on.
QIcon lampIcon(bool on)
{
    const auto lamp = [](QColor rim, QColor fill) {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(rim);
        g.setBrush(fill);
        g.drawEllipse(1, 1, 12, 12);
        return QIcon(p);
    };
    static const QIcon icons[2] = {lamp(QColor(90, 90, 90), QColor(200, 200, 200)),
                                   lamp(QColor(0, 100, 0), QColor(40, 200, 40))};
    return icons[on ? 1 : 0];
}

// A lamp cell: its state in Qt::UserRole (tests and the "changed" check).
void setLamp(QTableWidgetItem* item, bool on)
{
    // A new item has no UserRole data, so the first call always stores the state and sets the
    // icon.
    if (item->data(Qt::UserRole).isValid() && item->data(Qt::UserRole).toBool() == on)
        return; // only a change repaints the lamp
    item->setData(Qt::UserRole, on);
    item->setIcon(lampIcon(on));
}

// Shared grid setup: read-only, no selection, row numbers hidden, the vertical scroll bar always
// on so fitGrid can count its width, and no horizontal bar.
QTableWidget* makeGrid(const char* name, int rows, int columns)
{
    auto* g = new QTableWidget(rows, columns);
    g->setObjectName(QString::fromLatin1(name));
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return g;
}

// Columns as wide as their texts and headers, and the grid as wide as its
// columns, so that the six grids fit side by side on a small screen.
void fitGrid(QTableWidget* g)
{
    // The width adds up both frame sides, the vertical bar when it can show, the row header when
    // visible, and each column.
    int total = 2 * g->frameWidth();
    if (g->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        total += g->verticalScrollBar()->sizeHint().width();
    if (g->verticalHeader()->isVisible())
        total += g->verticalHeader()->sizeHint().width();
    // Stretching is off while measuring, since a stretched last column would report its stretched
    // width.
    g->horizontalHeader()->setStretchLastSection(false);
    g->resizeColumnsToContents(); // texts and headers
    for (int c = 0; c < g->columnCount(); ++c) {
        int w = g->columnWidth(c);
        for (int r = 0; r < g->rowCount(); ++r) {
            // Cell widgets, such as the analog spin boxes, are taken in by their size hints.
            if (QWidget* cell = g->cellWidget(r, c))
                w = std::max(w, cell->sizeHint().width());
        }
        // No column narrower than 30 pixels.
        w = std::max(w, 30);
        g->setColumnWidth(c, w);
        total += w;
    }
    // Stretching is back on so any extra width goes to the last column, while the minimum width
    // keeps every column whole.
    g->horizontalHeader()->setStretchLastSection(true);
    g->setMinimumWidth(total);
}

// Enabled only: neither editable nor selectable.
QTableWidgetItem* fixedItem(const QString& text = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// Toggled by the user; each toggle emits the grid's itemChanged.
QTableWidgetItem* checkItem()
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

QTableWidgetItem* lampItem()
{
    QTableWidgetItem* item = fixedItem();
    setLamp(item, false);
    return item;
}

// Script text bytes are decoded with cp1250Decode before they are shown.
QString fromScriptText(const std::string& bytes)
{
    return QString::fromStdString(
        cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

} // namespace

// The task drives engine_, and its messages are in Polish.
SimulatorPage::SimulatorPage(PageContext& ctx, QWidget* parent)
    : Page(parent), ctx_(ctx), task_(std::make_unique<InterpreterTask>(engine_, Lang::Polish))
{
    setObjectName(QStringLiteral("simulatorpage"));
    // The defaults read the configuration's records; setScriptSources can replace either of them.
    fromCreator_ = [this] { return scriptFromCreator(); };
    fromText_ = [this] { return scriptFromText(); };

    group_ = new QGroupBox;
    group_->setObjectName(QStringLiteral("simulationgroup"));
    run_ = new QPushButton;
    run_->setObjectName(QStringLiteral("Uruchom"));
    runScript_ = new QPushButton;
    runScript_->setObjectName(QStringLiteral("Button2"));
    stop_ = new QPushButton;
    stop_->setObjectName(QStringLiteral("stopbutton"));
    end_ = new QPushButton;
    end_->setObjectName(QStringLiteral("endsimulation"));
    speedLabel_ = new QLabel;
    speed_ = new QComboBox;
    speed_->setObjectName(QStringLiteral("speed"));
    // Each item holds its factor as data; the texts are set in retranslate.
    for (int s : kSpeeds)
        speed_->addItem(QString(), s);
    speedLabel_->setBuddy(speed_);
    time_ = new QLabel;
    time_->setObjectName(QStringLiteral("timelabel"));
    time_->setMinimumWidth(110);
    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("progress"));
    // A 0-0 range makes the bar an indicator that moves without a value.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumWidth(120);
    busy_->setMaximumHeight(16);
    printed_ = new QLabel;
    printed_->setObjectName(QStringLiteral("plabel"));
    printed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("simstatus"));
    status_->setWordWrap(true);

    // Two rows: starting, then pausing and ending, each with its clock part.
    auto* controls = new QGridLayout;
    controls->addWidget(run_, 0, 0);
    controls->addWidget(runScript_, 0, 1);
    controls->addWidget(stop_, 1, 0);
    controls->addWidget(end_, 1, 1);
    auto* speed = new QHBoxLayout;
    speed->addWidget(speedLabel_);
    speed->addWidget(speed_);
    speed->addStretch(1);
    auto* clock = new QHBoxLayout;
    clock->addWidget(time_);
    clock->addWidget(busy_);
    clock->addStretch(1);
    controls->addLayout(speed, 0, 2);
    controls->addLayout(clock, 1, 2);
    controls->setColumnStretch(2, 1);
    auto* gv = new QVBoxLayout(group_);
    gv->addLayout(controls);
    gv->addWidget(printed_);
    gv->addWidget(status_);

    buildGrids();
    auto* grids = new QHBoxLayout;
    grids->setSpacing(4);
    grids->addWidget(inputs_);
    grids->addWidget(outputs_);
    auto* variables = new QVBoxLayout;
    variables->addWidget(markers_, 2);
    variables->addWidget(integers_, 1);
    grids->addLayout(variables);
    auto* environment = new QVBoxLayout;
    environment->addWidget(analog_);
    environment->addWidget(flags_, 1);
    grids->addLayout(environment);
    grids->addStretch(1);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(6, 6, 6, 6);
    v->addWidget(group_);
    v->addLayout(grids, 1);
    setScrolledContent(this, content);

    connect(run_, &QPushButton::clicked, this, [this] { startFrom(fromCreator_); });
    connect(runScript_, &QPushButton::clicked, this, [this] { startFrom(fromText_); });
    connect(stop_, &QPushButton::clicked, this, &SimulatorPage::togglePause);
    connect(end_, &QPushButton::clicked, this, &SimulatorPage::endRun);
    connect(speed_, &QComboBox::currentIndexChanged, this,
            [this](int i) { task_->setSpeed(speed_->itemData(i).toInt()); });

    connect(task_.get(), &InterpreterTask::viewChanged, this, &SimulatorPage::showView);
    connect(task_.get(), &InterpreterTask::clockAdvanced, this, &SimulatorPage::showTime);
    connect(task_.get(), &InterpreterTask::finished, this, &SimulatorPage::runFinished);
    connect(task_.get(), &InterpreterTask::numberRequested, this, &SimulatorPage::askNumber);
    // Rejecting closes the open dialog; its finished handler then answers the task with no number.
    connect(task_.get(), &InterpreterTask::numberCancelled, this, [this] {
        if (ask_)
            ask_->reject();
    });
    // The runaway status shows only while paused, so retranslate sets it and the buttons follow.
    connect(task_.get(), &InterpreterTask::runawayPaused, this, [this](quint64 steps) {
        runawaySteps_ = steps;
        retranslate();
        showButtons();
    });

    // The program closing (its window hidden, not minimised) ends a run.
    ctx.window.installEventFilter(this);

    // The clock shows only from the start of a run.
    time_->hide();
    retranslate();
    showButtons();
}

// Ends any run before the members it uses are destroyed; end returns once the run thread has
// ended.
SimulatorPage::~SimulatorPage() { task_->end(); }

void SimulatorPage::buildGrids()
{
    // Rows count from 0, the engine's inputs from 1: row 0 is input 1.
    inputs_ = makeGrid("inputs", logic::kSimInputs, 2);
    for (int r = 0; r < logic::kSimInputs; ++r) {
        inputs_->setItem(r, 0, fixedItem(QString::number(r + 1)));
        inputs_->setItem(r, 1, checkItem());
    }
    // Connected after the items were set, so building the grid sends nothing to the engine;
    // changes in column 0 are ignored.
    connect(inputs_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1)
            engine_.setInput(item->row() + 1, item->checkState() == Qt::Checked);
    });

    outputs_ = makeGrid("outputs", logic::kSimOutputs, 3);
    for (int r = 0; r < logic::kSimOutputs; ++r) {
        outputs_->setItem(r, 0, fixedItem(QString::number(r + 1)));
        outputs_->setItem(r, 1, checkItem());
        outputs_->setItem(r, 2, lampItem());
    }
    connect(outputs_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1)
            engine_.setOutputSwitch(item->row() + 1, item->checkState() == Qt::Checked);
    });

    // 16 markers and 8 integers, the same counts that showView fills.
    markers_ = makeGrid("markers", 16, 2);
    for (int r = 0; r < 16; ++r) {
        markers_->setItem(r, 0, fixedItem(QStringLiteral("M%1").arg(r + 1)));
        markers_->setItem(r, 1, lampItem());
    }

    integers_ = makeGrid("intgrid", 8, 2);
    for (int r = 0; r < 8; ++r) {
        integers_->setItem(r, 0, fixedItem(QStringLiteral("L%1").arg(r + 1)));
        integers_->setItem(r, 1, fixedItem(QStringLiteral("0")));
    }

    flags_ = makeGrid("binary_flags", logic::kEnvironmentFlags, 2);
    for (int r = 0; r < logic::kEnvironmentFlags; ++r) {
        const std::string_view name = logic::environmentFlagName(r);
        flags_->setItem(r, 0, fixedItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
        // The first kCalendarFlags rows show clock-driven values that showTime writes; the rest
        // are checkable and go to the engine by their 0-based row.
        flags_->setItem(r, 1, r < logic::kCalendarFlags ? fixedItem(QStringLiteral("0")) : checkItem());
    }
    connect(flags_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 1 && item->row() >= logic::kCalendarFlags)
            engine_.setFlag(item->row(), item->checkState() == Qt::Checked);
    });

    // One column with visible row headers for the labels; no scroll bar, since the fixed height
    // fits all five rows.
    analog_ = makeGrid("analogvalues", 5, 1);
    analog_->verticalHeader()->setVisible(true);
    analog_->horizontalHeader()->setVisible(false);
    analog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < 5; ++r) {
        auto* spin = new QSpinBox;
        // Row 0 is the analog input, rows 1-4 the temperatures t1-t4, given to setTemperature by
        // that number.
        spin->setObjectName(r == 0 ? QStringLiteral("ai") : QStringLiteral("t%1").arg(r));
        if (r == 0)
            spin->setRange(logic::kAnalogMin, logic::kAnalogMax);
        else
            spin->setRange(logic::kTemperatureMin, logic::kTemperatureMax);
        spin->setFrame(false);
        analog_->setCellWidget(r, 0, spin);
        // Connected after the ranges were set, so the first clamp to a range is not sent to the
        // engine.
        connect(spin, &QSpinBox::valueChanged, this, [this, r](int value) {
            if (r == 0)
                engine_.setAnalog(value);
            else
                engine_.setTemperature(r, value);
        });
    }
    analog_->verticalHeader()->setDefaultSectionSize(24);
    // Five rows of 24 pixels plus both frames and 2: a 1-pixel frame gives 124.
    analog_->setFixedHeight(5 * 24 + 2 * analog_->frameWidth() + 2);

}

void SimulatorPage::retranslate()
{
    group_->setTitle(ui("DM_UI_SIM_GROUP"));
    run_->setText(ui("DM_UI_SIM_RUN"));
    runScript_->setText(ui("DM_UI_SIM_RUN_SCRIPT"));
    // The pause button's text follows the task's pause state.
    stop_->setText(task_->paused() ? ui("IDS_688") : ui("IDS_682"));
    end_->setText(ui("DM_UI_SIM_END"));
    speedLabel_->setText(ui("DM_UI_SIM_SPEED"));
    for (int i = 0; i < speed_->count(); ++i)
        speed_->setItemText(i, ui("DM_UI_SIM_SPEED_X").arg(kSpeeds[i]));
    inputs_->setHorizontalHeaderLabels({ui("DM_UI_SIM_LP"), ui("DM_UI_SIM_INPUTS")});
    outputs_->setHorizontalHeaderLabels({ui("DM_UI_SIM_LP_DOT"), ui("DM_UI_SIM_OUTPUTS"), ui("DM_UI_SIM_STATE")});
    markers_->setHorizontalHeaderLabels({ui("DM_UI_SIM_LP_DOT"), ui("DM_UI_SIM_MARKERS")});
    integers_->setHorizontalHeaderLabels({ui("DM_UI_SIM_LP_DOT"), ui("DM_UI_SIM_INTEGERS")});
    flags_->setHorizontalHeaderLabels({ui("DM_UI_SIM_LP_DOT"), ui("DM_UI_SIM_FLAGS")});
    QStringList rows{ui("DM_UI_SIM_AI")};
    for (int t = 1; t <= logic::kSimTemperatures; ++t)
        rows << ui("DM_UI_SIM_T").arg(t);
    analog_->setVerticalHeaderLabels(rows);
    // Fitted after the headers are set, since the widths depend on the translated texts.
    for (QTableWidget* g : {inputs_, outputs_, markers_, integers_, flags_, analog_})
        fitGrid(g);
    // The runaway message shows only while the run that hit it is still paused; togglePause,
    // runFinished and a new start clear runawaySteps_.
    status_->setText(runawaySteps_ > 0 && task_->paused() ? ui("DM_UI_SIM_RUNAWAY").arg(runawaySteps_) : QString());
    status_->setVisible(!status_->text().isEmpty());
    // Also redraws the clock with the new language's prefix.
    showTime();
}

void SimulatorPage::setScriptSources(ScriptSource fromCreator, ScriptSource fromText)
{
    // An empty source keeps the current one, so either can be replaced alone.
    if (fromCreator)
        fromCreator_ = std::move(fromCreator);
    if (fromText)
        fromText_ = std::move(fromText);
}

bool SimulatorPage::simulationActive() const { return task_->active(); }

std::optional<std::string> SimulatorPage::scriptFromCreator()
{
    // Generated from the LOGBIN record; an incomplete script gets an error box and no text, so
    // startFrom does nothing.
    const logic::GeneratedScript g = logic::generateScript(ctx_.config.records()[Sec::LOGBIN], logic::vocabulary());
    if (!g.complete) {
        QMessageBox::critical(this, ui("IDS_4"), ui("IDS_679"));
        return std::nullopt;
    }
    return g.text;
}

std::optional<std::string> SimulatorPage::scriptFromText()
{
    const std::span<const uint8_t> logtxt = ctx_.config.records()[Sec::LOGTXT];
    // The text runs up to the first zero byte, or over the whole record when it has none.
    const auto zero = std::find(logtxt.begin(), logtxt.end(), uint8_t{0});
    return std::string(logtxt.begin(), zero);
}

void SimulatorPage::startFrom(const ScriptSource& source)
{
    // A second start while a run is active is ignored without a message.
    if (task_->active())
        return; // one run at a time
    // An empty source counts as no script.
    const std::optional<std::string> script = source ? source() : std::nullopt;
    if (!script)
        return;
    // At most kProgramSize - 1 bytes: a script of exactly kProgramSize bytes is refused.
    if (script->size() > static_cast<std::size_t>(logic::kProgramSize - 1)) {
        QMessageBox::critical(this, ui("IDS_4"), ui("IDS_813"));
        return;
    }
    const WorkingRecords& records = ctx_.config.records();
    // Calendar timer k (from 1) goes to index k - 1.
    std::array<editors::TimerState, logic::kCalendarFlags> timers;
    for (int k = 1; k <= logic::kCalendarFlags; ++k)
        timers[static_cast<std::size_t>(k - 1)] = editors::showTimer(records, k);
    engine_.setCalendarTimers(timers);
    engine_.setRelayRows(logic::relayRowCount(records[Sec::LOGBIN]));
    engine_.setStartTime(logic::localNow());

    // Cleared before the start, so no runaway message or printed text of an earlier run remains.
    runawaySteps_ = 0;
    printed_->clear();
    // When the start fails the clock stays hidden, the buttons stay as they are and no signal is
    // sent.
    if (!task_->start(*script))
        return;
    time_->show();
    retranslate();
    showButtons();
    emit simulationActiveChanged(true);
}

void SimulatorPage::togglePause()
{
    if (!task_->active())
        return;
    if (task_->paused()) {
        // Resuming clears the runaway count, so its status message goes away in retranslate.
        runawaySteps_ = 0;
        task_->resume();
    } else {
        task_->pause();
    }
    retranslate();
    showButtons();
}

void SimulatorPage::endRun()
{
    if (!task_->active())
        return;
    time_->hide();
    task_->end(); // returns once the run thread has ended
}

void SimulatorPage::showButtons()
{
    // Paused counts only during a run.
    const bool active = task_->active();
    const bool paused = active && task_->paused();
    run_->setEnabled(!active);
    runScript_->setEnabled(!active);
    stop_->setEnabled(active);
    end_->setEnabled(active);
    busy_->setVisible(active && !paused);
    busy_->setEnabled(active && !paused);
}

void SimulatorPage::showTime()
{
    // The clock shows engine ticks divided by 10, rounded down: 125 ticks show as 12.
    const QString time = ui("DM_UI_SIM_TIME") + QString::number(engine_.ticks() / 10);
    if (time_->text() != time)
        time_->setText(time);
    // The calendar flags follow the simulated clock.
    for (int r = 0; r < logic::kCalendarFlags; ++r) {
        // Written only on a change, to avoid repainting unchanged cells on every tick.
        const QString value = QString::number(engine_.flag(r));
        if (flags_->item(r, 1)->text() != value)
            flags_->item(r, 1)->setText(value);
    }
}

// Copies the task's latest view into the lamps, the integer cells and the printed text, touching
// only the cells whose value changed.
void SimulatorPage::showView()
{
    const SimulationView& v = task_->view();
    for (int r = 0; r < logic::kSimOutputs; ++r)
        setLamp(outputs_->item(r, 2), v.outputs[static_cast<std::size_t>(r)]);
    for (int r = 0; r < 16; ++r)
        setLamp(markers_->item(r, 1), v.markers[static_cast<std::size_t>(r)] != 0);
    for (int r = 0; r < 8; ++r) {
        const QString value = QString::number(v.integers[static_cast<std::size_t>(r)]);
        if (integers_->item(r, 1)->text() != value)
            integers_->item(r, 1)->setText(value);
    }
    const QString printed = fromScriptText(v.printed);
    if (printed_->text() != printed)
        printed_->setText(printed);
    showTime();
}

void SimulatorPage::runFinished(const RunResult& result, bool endedByUser)
{
    // An open number dialog is rejected first, so it does not outlive the run.
    if (ask_)
        ask_->reject();
    runawaySteps_ = 0;
    retranslate();
    showButtons();
    showView();
    emit simulationActiveChanged(false);
    // Errors show only for a run not ended by the user; the status bar gets the message before the
    // modal box opens, so it stays there after the box closes.
    if (!endedByUser && result.status == RunStatus::Error) {
        const QString line = QString::fromStdString(formatKey(
            "DM_LOGIC_ERROR_LINE", language(), {scriptErrorText(result.error.number, language()), result.error.line}));
        QMessageBox box(QMessageBox::Critical, ui("IDS_4"), ui("IDS_903") + QStringLiteral("\n\n") + line, QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("simerror"));
        // The script excerpt, when there is one, goes in the box's informative text.
        if (!result.error.excerpt.empty())
            box.setInformativeText(fromScriptText(result.error.excerpt));
        ctx_.statusBar.showError(ui("IDS_903") + QLatin1Char(' ') + line);
        box.exec();
    }
}

void SimulatorPage::askNumber(const QString& prompt, int defaultValue)
{
    // An earlier dialog is scheduled for deletion so only one is open.
    if (ask_)
        ask_->deleteLater();
    ask_ = new QInputDialog(this);
    ask_->setObjectName(QStringLiteral("asknumber"));
    ask_->setWindowTitle(ui("DM_UI_SIM_ASK"));
    ask_->setLabelText(prompt);
    ask_->setInputMode(QInputDialog::TextInput);
    ask_->setTextValue(QString::number(defaultValue));
    // The dialog deletes itself once closed; its handler clears ask_ only if ask_ is still this
    // dialog, so a newer dialog stays known.
    ask_->setAttribute(Qt::WA_DeleteOnClose);
    QInputDialog* dialog = ask_;
    connect(dialog, &QDialog::finished, this, [this, dialog](int code) {
        bool ok = false;
        // The text is trimmed before parsing: " 42 " gives 42, while "4.2" fails and sends no
        // number.
        const int value = dialog->textValue().trimmed().toInt(&ok);
        // Cancel, or anything but an integer: the default.
        task_->answerNumber(code == QDialog::Accepted && ok ? std::optional<int>(value) : std::nullopt);
        if (ask_ == dialog)
            ask_ = nullptr;
    });
    // open() returns at once as a window-modal dialog, so the event loop keeps handling the task's
    // signals while it waits.
    ask_->open();
}

bool SimulatorPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a Hide of the main window that the program caused ends the run; spontaneous hides come
    // from the window system. The event always goes on to Page.
    if (watched == &ctx_.window && event->type() == QEvent::Hide && !event->spontaneous())
        endRun();
    return Page::eventFilter(watched, event);
}

} // namespace dm::app
