/*
 * Wraps one LinkTask so that a command-line command can use it synchronously. The constructor
 * turns the options into TaskOptions and connects the task's signals to handlers that copy each
 * report into member state (identity facts, last reply, last status, configuration image, received
 * data, events). open() checks the options and then calls connectToPanel(). run() and nextStatus()
 * then post work or wait for a report. Each wait goes through waitFor(), which spins a local event
 * loop until a condition on that state holds, the task ends or a timer runs out, so the session
 * must be used from a thread with a Qt event loop.
 */
#include "OnlineSession.h"

#include "core/text/SafeFormat.h"
#include "link/net/LoginClient.h"
#include "link/session/Settings.h"

#include <QTimer>

#include <iostream>

namespace dm::cli {

// Builds the task options from the context. TCP or relay options win over a serial port, and TCP
// wins over the relay when both are given. Any problem is stored in setupError_ for open() to
// report rather than thrown.
OnlineSession::OnlineSession(const Context& ctx)
    : ctx_(ctx)
{
    TaskOptions o;
    o.lang = ctx.lang;
    if (!ctx.tcp.isEmpty() || !ctx.relay.isEmpty()) {
        // A network connection opens with the login exchange: the panel's
        // board ID and TCP/IP key are both needed.
        const bool relay = ctx.tcp.isEmpty();
        Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
        const QString spec = relay ? ctx.relay : ctx.tcp;
        const qsizetype colon = spec.lastIndexOf(QLatin1Char(0x3a));
        o.medium = TaskOptions::Medium::Tcp;
        o.host = colon > 0 ? spec.left(colon) : spec;
        if (relay && o.host.isEmpty())
            o.host = settings.raw().value(QStringLiteral("Relay/Host"), QStringLiteral("bridge.dravalon.example")).toString();
        bool ok = true;
        o.port = colon > 0 ? spec.mid(colon + 1).toUShort(&ok) : quint16(relay ? login::RelayPort : login::PanelPort);
        // Several checks below also assign setupError_, so when more than one fails, the message
        // of the last one is the one reported.
        if (!ok || o.port == 0)
            setupError_ = relay ? QStringLiteral("--relay takes HOST[:PORT]") : QStringLiteral("--tcp takes HOST[:PORT]");
        o.login = true;
        o.directLink = !relay;
        o.remoteMode = false; // set by a successful login
        if (ctx.boardId.size() != 16)
            setupError_ = QString::fromStdString(dm::tr("IDS_749", ctx.lang)) + QStringLiteral(" (--board-id ID16)");
        o.boardId = ctx.boardId.toLatin1();
        if (ctx.key.isEmpty())
            setupError_ = QStringLiteral("a network connection needs the panel's TCP/IP key (16 characters): "
                                         "--key-file FILE, DRAVALON_KEY or --key KEY16");
        else if (ctx.key.size() != 16)
            setupError_ = QStringLiteral("the TCP/IP key from %1 has %2 characters; it needs 16").arg(ctx.keySource).arg(ctx.key.size());
        // Copies up to 16 key characters as Latin-1 bytes into the fixed key array.
        for (int i = 0; i < 16 && i < ctx.key.size(); ++i)
            o.linkKey[static_cast<std::size_t>(i)] = static_cast<uint8_t>(ctx.key.at(i).toLatin1());
        o.linkIv = settings.linkIv();
        o.answerIv = settings.answerIv();
        o.servicePassword = settings.raw().value(QStringLiteral("Defaults/ServicePassword"), QStringLiteral("907K")).toString();
        // The link's own pauses are scaled below; the waits given on the
        // command line stand as they are.
        o.timings.smsHintMs = ctx.smsWaitSeconds * 1000;
        o.loginAttempts = ctx.loginAttempts;
        o.timings.loginTimeoutMs = ctx.loginTimeoutSeconds * 1000;
        // The window holds a fatal answer a moment before going on; here it is
        // on the terminal already and the program ends.
        o.timings.fatalPauseMs = 0;
        where_ = hostPortText(o.host, o.port);
    } else if (!ctx.port.isEmpty()) {
        o.medium = TaskOptions::Medium::Serial;
        o.portName = ctx.port;
        where_ = ctx.port;
    } else {
        setupError_ = QStringLiteral("no panel given: use --port DEVICE, --tcp HOST[:PORT] or --relay HOST[:PORT]");
    }
    // All link timings are scaled by the time factor except the SMS hint, which is put back to the
    // value computed from the command line.
    const LinkTimings given = o.timings;
    o.timings = o.timings.scaled(ctx.timeScale);
    o.timings.smsHintMs = given.smsHintMs;
    task_ = std::make_unique<LinkTask>(o);

    // Empty messages are dropped. Error messages are remembered so failureText() can fall back on
    // them.
    connect(task_.get(), &LinkTask::message, this, [this](const QString& text, Beep beep, bool) {
        if (text.isEmpty())
            return;
        if (beep == Beep::Error)
            lastError_ = text;
        std::cerr << (beep == Beep::Error ? "! " : "  ") << text.toStdString() << '\n';
    });
    connect(task_.get(), &LinkTask::connected, this, [this](const SessionFacts& f) {
        facts_ = f;
        connected_ = true;
    });
    connect(task_.get(), &LinkTask::connectProblem, this, [this](const QString& cause) { lastProblem_ = cause; });
    connect(task_.get(), &LinkTask::linkLost, this, [this] { connected_ = false; });
    connect(task_.get(), &LinkTask::finished, this, [this] { ended_ = true; });
    // run() matches its reply against this pair of request code and result.
    connect(task_.get(), &LinkTask::requestDone, this, [this](int code, int result) { done_ = {code, result}; });
    connect(task_.get(), &LinkTask::statusDecoded, this,
            [this](const PanelStatus& s, const QString&) { status_ = s; });
    connect(task_.get(), &LinkTask::configurationRead, this, [this](const ConfigDatabase& d) { image_ = d; });
    connect(task_.get(), &LinkTask::dataReceived, this,
            [this](int code, int, const QByteArray& bytes) { data_.insert(code, bytes); });
    connect(task_.get(), &LinkTask::eventsRead, this,
            [this](const QByteArray& records, int count) { events_ = EventsRead{records, count}; });
}

// Separates the two ways to fail: bad options are reported without starting the task, while a
// failed connection reports why via failureText().
std::unique_ptr<OnlineSession> OnlineSession::open(const Context& ctx)
{
    auto s = std::make_unique<OnlineSession>(ctx);
    if (!s->setupError().isEmpty()) {
        printError(s->setupError().toStdString());
        return nullptr;
    }
    if (!s->connectToPanel(ctx.waitSeconds * 1000)) {
        printError(s->failureText().toStdString());
        return nullptr;
    }
    return s;
}

// If the task has ended, its last connect problem is the reason, then its last error, then a
// generic text. If the wait simply ran out, the message names either the last problem or the port
// or address with the wait in seconds.
QString OnlineSession::failureText() const
{
    if (ended_) // the task gave up: its last problem is the reason
        return !lastProblem_.isEmpty() ? lastProblem_ : !lastError_.isEmpty() ? lastError_ : QString::fromStdString(text(ctx_, "IDS_604"));
    // Still trying when the wait ran out.
    if (!lastProblem_.isEmpty())
        return QString::fromStdString(formatKey("DM_LINK_GAVE_UP", ctx_.lang, {ctx_.waitSeconds, lastProblem_.toStdString()}));
    return QString::fromStdString(formatKey("DM_LINK_NO_CONNECTION", ctx_.lang, {where_.toStdString(), ctx_.waitSeconds}));
}

// Stopping the task on destruction lets each command end its link just by dropping the session.
OnlineSession::~OnlineSession()
{
    if (task_)
        task_->stop();
}

// Returns at once when the condition already holds or the task has ended. Otherwise a local event
// loop re-checks on each of five task signals and quits on success, on the task's end or on the
// timeout. The result is the condition itself, so an ended task or a timeout gives false.
bool OnlineSession::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done() || ended_)
        return done();
    QEventLoop loop;
    // Every report of the task may be the one waited for. Connected after
    // the session's own handlers, so each is looked at once they ran.
    const auto look = [&] {
        if (done() || ended_)
            loop.quit();
    };
    LinkTask* t = task_.get();
    connect(t, &LinkTask::connected, &loop, look);
    connect(t, &LinkTask::linkLost, &loop, look);
    connect(t, &LinkTask::finished, &loop, look);
    connect(t, &LinkTask::requestDone, &loop, look);
    connect(t, &LinkTask::statusDecoded, &loop, look);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

bool OnlineSession::connectToPanel(int timeoutMs)
{
    if (!setupError_.isEmpty())
        return false;
    task_->start();
    return waitFor([this] { return connected_; }, timeoutMs);
}

// Clears the previous reply and this code's stored data before posting, so a stale result for the
// same code cannot satisfy the wait. nullopt means no matching reply came before the link ended or
// the wait ran out.
std::optional<int> OnlineSession::run(Request r, int timeoutMs)
{
    const int code = r.code;
    done_.reset();
    data_.remove(code);
    // Let a status poll already under way finish first: results are matched by code.
    task_->queue().clear();
    task_->queue().post(std::move(r));
    if (!waitFor([&] { return done_ && done_->first == code; }, timeoutMs))
        return std::nullopt;
    return done_->second;
}

// Forgets any earlier record first, so only a record decoded after this call is returned.
std::optional<PanelStatus> OnlineSession::nextStatus(int timeoutMs)
{
    status_.reset();
    if (!waitFor([this] { return status_.has_value(); }, timeoutMs))
        return std::nullopt;
    return status_;
}

} // namespace dm::cli
