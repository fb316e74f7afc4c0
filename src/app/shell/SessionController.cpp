/*
 * Runs one panel link at a time for the window. It builds the link task's options for a USB, demo,
 * LAN or remote connection, starts the task, and turns the task's reports into its own signals and
 * lamp states. Each report is checked against a session number taken when the task starts; stop
 * increments that number, so reports still queued from an ended task are dropped. Commands (read,
 * write, output switching, board id) go onto the task's queue as requests and are dropped while no
 * task runs. The configuration's last-exchanged image is set from the task's baseline after each
 * identify, read and write.
 */
#include "app/shell/SessionController.h"

#include "app/pages/ConfigLabels.h"
#include "app/shell/DemoPanel.h"
#include "app/shell/UiText.h"
#include "app/shell/WriteChecks.h"

#include "core/config/Layout.h"
#include "core/config/ModuleCheck.h"
#include "core/config/Configuration.h"
#include "link/net/Connect.h"
#include "link/session/Settings.h"

#include <QApplication>

#include <cstring>

namespace dm::app {

namespace {
// The address as typed: the host with the port of its own field, or
// "HOST:PORT" in the host field. Nothing typed: nullopt without an error.
std::optional<PanelAddress> checkPanelAddress(const PanelAddress& typed, QString* error)
{
    QString host = typed.host.trimmed();
    QString portText = QString::number(typed.port);
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0 && colon == host.lastIndexOf(QLatin1Char(':'))) { // an IPv6 address has more than one
        portText = host.mid(colon + 1).trimmed();
        host = host.left(colon).trimmed();
    }
    // Checked before the port, so a blank host never reports a bad port, even when the port field
    // is bad.
    if (host.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int port = portText.toInt(&ok);
    // Port text "0", "70000" or "abc" all fail here; the error message ends with the port text as
    // typed.
    if (!ok || port < 1 || port > 65535) {
        *error = ui("DM_UI_BAD_PORT") + portText;
        return std::nullopt;
    }
    return PanelAddress{host, port};
}
} // namespace

SessionController::SessionController(SessionHost& host, Configuration& config, Settings& settings, Options options,
                                     QObject* parent)
    : QObject(parent)
    , host_(host)
    , config_(config)
    , settings_(settings)
    , options_(std::move(options))
{
    // A lister given in the options replaces the system serial-port listing; without one,
    // listSerialPorts is used.
    usb_ = std::make_unique<UsbDiscovery>(portReady_, options_.usbLister ? options_.usbLister
                                                                         : UsbDiscovery::Lister(listSerialPorts));
    // The panel's restart that ends a USB session, waited for as the link's own pauses are.
    disconnectTimer_.setInterval(std::max(1, static_cast<int>(3000 * options_.linkTimeScale)));
    // The restart wait runs once per disconnect. Its interval is 3000 ms times the link time
    // scale, floored at 1 ms: a scale of 0.0001 gives 0.3, which truncates to 0 and is raised to
    // 1.
    disconnectTimer_.setSingleShot(true);
    connect(&disconnectTimer_, &QTimer::timeout, this, &SessionController::finishDisconnect);
}

SessionController::~SessionController() { shutDown(); }

void SessionController::shutDown()
{
    // The threads end before anything they use goes.
    stop();
    // Stopped after the task, whose options may point at the demo's tool end as their channel.
    if (demo_)
        demo_->stop();
}

void SessionController::fail(const QString& text)
{
    beep(Beep::Error);
    emit problem(text);
}

void SessionController::setLamp(Lamp lamp)
{
    lamp_ = lamp;
    emit lampChanged(lamp);
}

// ---------------------------------------------------------------- the task

void SessionController::startTask(TaskOptions o)
{
    // Whatever the caller set in these fields is overwritten: the language, the module search and
    // the timings scaled by the link time scale always come from the controller.
    o.lang = language();
    o.searchDevices = searchModules_;
    o.timings = o.timings.scaled(options_.linkTimeScale);
    if (o.medium == TaskOptions::Medium::Serial && activeMode_ == Mode::Usb)
        o.portAvailable = [this](const QString&) { return portReady_.load(); };
    task_ = std::make_unique<LinkTask>(std::move(o));
    // Each task gets a new number. current() compares it with session_ when a report arrives, and
    // stop increments session_, so late reports of a stopped task fail the check.
    const int session = ++session_;
    auto* t = task_.get();
    auto current = [this, session] { return session == session_; };
    connect(t, &LinkTask::message, this, [this, current](const QString& text, Beep b, bool pop) {
        // While a session closes, the status line keeps saying so.
        if (current() && !text.isEmpty() && !(disconnecting_ && b != Beep::Error))
            emit message(text, b, pop);
    });
    connect(t, &LinkTask::progressMode, this, [this, current](ProgressMode m) {
        if (current())
            emit progressMode(disconnecting_ ? ProgressMode::Off : m);
    });
    connect(t, &LinkTask::connected, this, [this, current](const SessionFacts& f) {
        if (current())
            onConnected(f);
    });
    connect(t, &LinkTask::linkLost, this, [this, current] {
        if (current())
            onLinkLost();
    });
    connect(t, &LinkTask::statusDecoded, this, [this, current](const PanelStatus& s, const QString& report) {
        if (current())
            emit statusUpdated(s, report);
    });
    connect(t, &LinkTask::configurationRead, this, [this, current](const ConfigDatabase& d) {
        if (!current())
            return;
        // The baseline is synced before the signal, so receivers already see the read image as the
        // last exchanged one.
        syncBaseline();
        emit configurationRead(d);
    });
    connect(t, &LinkTask::eventsRead, this, [this, current](const QByteArray& records, int count) {
        if (current())
            emit eventsRead(records, count);
    });
    connect(t, &LinkTask::requestDone, this, [this, current](int code, int result) {
        if (current())
            onRequestDone(code, result);
    });
    connect(t, &LinkTask::dataReceived, this, [this, current](int code, int value, const QByteArray& bytes) {
        if (!current())
            return;
        // Module identification answers go out on both signals.
        if (code == rq::IdentifyModules)
            emit modulesFound(bytes);
        emit dataArrived(code, value, bytes);
    });
    connect(t, &LinkTask::finished, this, [this, current] {
        // stopping_ is true while stop itself ends the task, so that finished report does not
        // schedule a second stop. Otherwise stop runs later from the event loop rather than inside
        // this handler.
        if (current() && !stopping_) {
            // The task ended by itself (remote session given up, port gone).
            QTimer::singleShot(0, this, [this] { stop(); });
        }
    });
    task_->start();
    emit taskStarted();
    setLamp(Lamp::Waiting);
}

void SessionController::stop()
{
    // Calls without a task, and calls made while a stop is already running, do nothing.
    if (!task_ || stopping_)
        return;
    stopping_ = true;
    // Read before it is cleared below, so ended can tell receivers whether a local disconnect was
    // being finished.
    const bool closingSession = disconnecting_;
    disconnectTimer_.stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    task_->stop();
    task_.reset();
    ++session_; // reports still queued from the old task are dropped
    QApplication::restoreOverrideCursor();
    stopping_ = false;
    disconnecting_ = false;
    connected_ = false;
    identify_.reset();
    config_.clearLastExchanged(); // the next session's panel may hold anything
    setLamp(Lamp::Off);
    emit progressMode(ProgressMode::Off);
    emit commandsEnabled(false);
    emit ended(closingSession);
}

void SessionController::disconnectLocal()
{
    // A local session ends with the panel's restart (it leaves the service
    // link that way), then the task stops. The window says so at once and
    // takes the panel commands away; the task's own reports of the restart
    // are not shown.
    if (connected_) {
        // From here on, startTask's handlers hold back the task's messages other than errors and
        // switch progress off, and connectCommand ignores clicks.
        disconnecting_ = true;
        emit commandsEnabled(false);
        emit progressMode(ProgressMode::Off);
        const QString text = ui("IDS_519");
        emit notice(text, false);
        host_.popup(text);
        emit disconnecting();
        // The restart clears everything queued. The session then ends on whichever comes first:
        // the panel confirming the request (onRequestDone) or the timer. finishDisconnect stops
        // only once, because stop clears disconnecting_.
        post(makeRequest(rq::PanelRestart), true);
        disconnectTimer_.start();
        return;
    }
    // Not connected yet, so there is no panel to restart and the task stops at once.
    stop();
    emit notice(ui("IDS_520"), true);
}

void SessionController::finishDisconnect()
{
    if (disconnecting_)
        stop(); // says "closed" and gives the connect command back
}

void SessionController::connectCommand(const ConnectForm& form)
{
    // Clicks are ignored while a stop or a local disconnect is running.
    if (stopping_ || disconnecting_)
        return;
    // With a task running, the same command disconnects: local links end through the panel
    // restart, network links by stopping the task.
    if (task_) {
        if (activeMode_ == Mode::Usb || activeMode_ == Mode::Demo)
            disconnectLocal();
        else
            stop();
        return;
    }
    activeMode_ = form.mode;
    switch (activeMode_) {
    case Mode::Usb: {
        // Without a ready port nothing starts; the message is shown in a popup and also emitted.
        if (!portReady_) {
            beep(Beep::Error);
            host_.popup(ui("DM_UI_NO_USB_PANEL"));
            emit problem(ui("DM_UI_NO_USB_PANEL"));
            return;
        }
        TaskOptions o;
        o.medium = TaskOptions::Medium::Serial;
        o.portName = usb_->portLocation();
        // The link key is copied from the COMM record at the TCP key offset, as many bytes as the
        // key holds; the record must be at least that long.
        std::memcpy(o.linkKey.data(), config_.records()[Sec::COMM].data() + layout::comm::TcpKey, o.linkKey.size());
        o.linkIv = settings_.linkIv();
        startTask(std::move(o));
        break;
    }
    case Mode::Demo: {
        // Made once and kept across sessions; start is tried again on every connect.
        if (!demo_)
            demo_ = std::make_unique<DemoPanel>(options_.demoBaudRate, options_.linkTimeScale);
        QString error;
        if (!demo_->start(&error)) {
            beep(Beep::Error);
            host_.showError(ui("IDS_4"), ui("DM_UI_DEMO_FAILED") + error);
            return;
        }
        TaskOptions o;
        o.medium = TaskOptions::Medium::Injected;
        o.channel = &demo_->toolEnd();
        o.injectedUsb = true;
        o.timings.resultWaitFactor = demo_->timeScale(); // the panel's time runs as fast as the link's
        o.linkIv = settings_.linkIv();
        startTask(std::move(o));
        break;
    }
    case Mode::Lan:
    case Mode::Remote: {
        // Both network modes share the checks below; only LAN asks for an address.
        const QString title = ui(activeMode_ == Mode::Lan ? "DM_UI_LAN_TITLE" : "IDS_748");
        PanelAddress address;
        if (activeMode_ == Mode::Lan) {
            const auto typed = host_.askAddress(title, lastHost_, lastPort_);
            if (!typed)
                return;
            QString error;
            const auto checked = checkPanelAddress(*typed, &error);
            // Stored before the error check, so a host typed with a bad port is offered again next
            // time. After a good check, host and port are replaced by the parsed pair.
            lastHost_ = typed->host.trimmed();
            if (!error.isEmpty()) {
                beep(Beep::Error);
                host_.showError(title, error);
                return;
            }
            if (!checked)
                return; // no address typed
            address = *checked;
            lastHost_ = address.host;
            lastPort_ = address.port;
        }
        // A remote (relay) connection passes a default-constructed PanelAddress, since no address
        // is asked for.
        NetworkConnect c = prepareNetworkConnect(activeMode_ == Mode::Lan ? ConnectMode::Direct : ConnectMode::Relay, config_,
                                                 form.boardId, form.tcpKey, address.host, settings_,
                                                 static_cast<quint16>(address.port));
        if (!c.ok()) {
            beep(Beep::Error);
            host_.showError(title, ui(c.errorKey));
            return;
        }
        // The login pause comes from the controller's options and replaces the prepared
        // connection's value.
        c.options.timings.fatalPauseMs = options_.fatalLoginPauseMs;
        startTask(std::move(c.options));
        break;
    }
    }
    // Reached only after a task was started, since every failure above returns first.
    const QString waiting = ui("IDS_505");
    emit notice(waiting, false);
    host_.popup(waiting);
}

void SessionController::onConnected(const SessionFacts& facts)
{
    // A connect report that arrives after a disconnect has begun is ignored, so the commands are
    // not offered again.
    if (disconnecting_)
        return;
    connected_ = true;
    identify_ = facts.identify;
    syncBaseline(); // identify forgets what the panel held
    emit commandsEnabled(true);
    setLamp(Lamp::Connected);
    emit connected(facts);
}

void SessionController::onLinkLost()
{
    // The task keeps running and the lamp goes back to waiting, but panel commands are withdrawn
    // until the next identify.
    connected_ = false;
    identify_.reset();
    emit commandsEnabled(false);
    emit linkLost();
    setLamp(Lamp::Waiting);
}

void SessionController::onRequestDone(int code, int result)
{
    switch (code) {
    case rq::PanelRestart:
        // The panel has taken the restart: the session can go.
        if (disconnecting_)
            QTimer::singleShot(0, this, &SessionController::finishDisconnect);
        break;
    case rq::WriteConfig:
        // A write moves the baseline, then the panel's result code goes out.
        syncBaseline();
        emit configurationWritten(result);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- commands

void SessionController::post(Request r, bool clearQueue)
{
    // Without a task the request is dropped silently.
    if (!task_)
        return;
    // commandPosted goes out whether or not the queue is cleared.
    emit commandPosted();
    if (clearQueue)
        task_->queue().clear();
    task_->queue().post(std::move(r));
}

void SessionController::readCommand(const QString& password)
{
    if (!task_)
        return;
    // Set when the read is posted, not when it completes; writeCommand then skips its not-read
    // question.
    readingConfiguration_ = true;
    post(makeReadConfig(password.toStdString()), true);
}

// Output switching keeps what is already queued.
void SessionController::switchOutput(int index, bool on) { post(makeOutput(on, index), false); }

void SessionController::writeCommand(std::vector<fields::Problem> pageProblems)
{
    if (!task_)
        return;
    bool askedNotRead = false;
    // Asked once: a yes sets the flag, and askedNotRead keeps confirmChanges from asking the same
    // thing again.
    if (!readingConfiguration_) {
        if (!host_.askYesNo(ui("IDS_207"), ui("DM_UI_NOT_READ_YET")))
            return;
        readingConfiguration_ = true;
        askedNotRead = true;
    }
    // An identified panel with soft version below 13 gets no write; with no identify this check is
    // skipped.
    if (identify_ && identify_->softVersion < 13) {
        host_.showError(ui("IDS_557"), ui("IDS_577"));
        return;
    }
    // Clashing module numbers: the installer puts them in order first (or
    // cancels, and nothing is sent); what still clashes stops the write.
    if (const auto problems = checkModuleNumbering(config_.records()[Sec::DEV]); !problems.empty()) {
        // Each problem is offered in turn; declining any one cancels the whole write.
        for (const ModuleNumberingProblem& p : problems)
            if (!host_.fixModuleNumbering(p.kind))
                return;
        // Checked again after the fixes; only the first remaining problem is shown.
        if (const auto left = checkModuleNumbering(config_.records()[Sec::DEV]); !left.empty()) {
            host_.showError(ui("IDS_4"), ui(left.front().textKey));
            return;
        }
    }
    // checkRecords also gets the pages' problems and may ask for a review; false stops the write.
    if (!checkRecords(config_.records(), [this](const ReviewList& r) { return host_.askReview(r); },
                      std::move(pageProblems)))
        return;
    // A pack result of 0 means there is nothing to send; fail beeps and emits the error.
    if (config_.packConfiguration() == 0) {
        fail(ui("IDS_556"));
        return;
    }
    const ConfigDatabase& image = config_.database();
    Request r = makeRequest(rq::WriteConfig, WriteAuto);
    // Nothing changed since the panel's image: the whole image, or nothing,
    // as the user says. Asked here, before the request goes to the task.
    const std::optional<ConfigDatabase> base = task_->baseline();
    // Example: the panel's image was read and nothing was edited, so the plan says unchanged, and
    // a yes sends the whole image as WriteFull. Otherwise the request stays WriteAuto and the user
    // confirms the list of changes.
    if (base && planConfigWrite(image, &*base, task_->fullWriteDue(), false).unchanged) {
        if (!host_.askYesNo(ui("IDS_207"), ui("DM_UI_ASK_FULL_WRITE"))) {
            emit configurationWritten(0); // nothing sent
            return;
        }
        r.value = WriteFull;
    } else if (!confirmChanges(image, askedNotRead)) {
        emit configurationWritten(0); // nothing sent
        return;
    }
    // The request carries a copy of the packed bytes; the queue is cleared before it goes in.
    r.data.assign(image.bytes().begin(), image.bytes().end());
    post(std::move(r), true);
}

void SessionController::syncBaseline()
{
    // No task, or a task without a baseline, clears the last exchanged image.
    const std::optional<ConfigDatabase> base = task_ ? task_->baseline() : std::nullopt;
    if (base)
        config_.setLastExchanged(*base);
    else
        config_.clearLastExchanged();
}

bool SessionController::confirmChanges(const ConfigDatabase& image, bool askedNotRead)
{
    const std::optional<ConfigDatabase>& last = config_.lastExchanged();
    // The last exchanged image, if it can be turned into records, is the "before" side of the
    // review.
    const std::optional<WorkingRecords> before = last ? recordsOf(*last) : std::nullopt;
    if (!before) {
        // Nothing to compare with. Never read: the question above said so.
        return askedNotRead || host_.askYesNo(ui("IDS_207"), ui("DM_UI_NO_BASELINE"));
    }
    // What goes out is the packed image, so that is what is compared.
    const std::optional<WorkingRecords> after = recordsOf(image);
    // If the packed image cannot be turned into records, the working records stand in for it.
    return host_.askReview(changeReview(fields::diffRecords(*before, after ? *after : config_.records())));
}

// ---------------------------------------------------------------- discovery

UsbChange SessionController::lookForUsb() { return usb_->tick(connected_, usbRetry_); }

void SessionController::choosePort(const QString& name)
{
    // Choosing a port by hand turns off the retry flag that lookForUsb passes on each tick.
    usbRetry_ = false;
    usb_->choose(name);
}

void SessionController::checkBoardId()
{
    // Asks only when a panel has been identified and the question object says to, given whether
    // the board id is valid.
    if (!identify_ || !boardQuestion_.shouldAsk(identify_->boardIdValid()))
        return;
    const BoardIdOutcome out = BoardIdQuestion::run([this](BoardIdStep step) {
        // The first step and any repeat use different prompts; BoardIdLength is passed as the
        // answer's length.
        return host_.askText(ui("DM_UI_BOARD_ID_TITLE"), ui(step == BoardIdStep::First ? "DM_UI_BOARD_ID_ASK" : "DM_UI_BOARD_ID_AGAIN"),
                             QString(), BoardIdLength);
    });
    if (out.kind == BoardIdOutcome::Stored) {
        emit boardIdStored(out.boardId);
        // The stored id is announced, then written to the panel with the queue cleared.
        post(makeWriteBoardId(out.boardId.toStdString()), true);
    } else {
        host_.popup(ui(out.kind == BoardIdOutcome::Mismatch ? "DM_UI_BOARD_ID_MISMATCH" : "DM_UI_BOARD_ID_CANCELLED"));
    }
}

void SessionController::setLanguage(Lang lang)
{
    // Only a running task is told; a new task gets language() when startTask builds its options.
    if (task_)
        task_->setLanguage(lang);
}

} // namespace dm::app
