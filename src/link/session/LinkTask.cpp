/*
 * Runs a panel link session on its own QThread: it opens a serial, TCP or injected byte channel,
 * wraps it in an Xmodem transfer object, identifies the panel, and then serves queued requests one
 * at a time, posting a status poll after most of them. Reports leave the worker only as Qt signals
 * (messages, progress mode, decoded status, data blocks, requestDone). mutex_ and the condition
 * variable wake_ guard stop_, the baseline image and the channel objects. Every wait of the task
 * goes through sleepFor or waitForWork, so stop() or a posted request cuts it short. start() must
 * come before any request is served; stop() posts EndSession when connected, sets the stop flag,
 * aborts any transfer and joins the thread.
 */
#include "link/session/LinkTask.h"

#include "link/net/LoginClient.h"
#include "link/serial/SerialChannel.h"
#include "link/net/TcpChannel.h"
#include "link/serial/SerialPort.h"

#include "core/base/ByteOrder.h"
#include "core/config/Layout.h"
#include "core/text/SafeFormat.h"
#include "core/text/TextCodec.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <cstring>

namespace dm {

namespace {

// The device table is a run of fixed-size entries, and the byte at offset Present inside an entry
// is nonzero for a fitted module. For example, entry 2 reads dev[2 * EntrySize + Present]. An
// index past the end of the span counts as absent rather than being read.
bool modulePresent(std::span<const uint8_t> dev, std::size_t entry)
{
    const std::size_t at = entry * layout::dev::EntrySize + layout::dev::Present;
    return at < dev.size() && dev[at] != 0;
}

// Plain digits with no locale grouping, used for the "i/n)" attempt counters in messages.
QString decimal(long long v)
{
    return QString::number(v);
}

} // namespace

// Returns a copy in which each listed delay is multiplied by factor. A positive value never falls
// below 1 ms after truncation, and zero or negative values stay as they are. Timings not in the
// list, such as tcpConnectMs, loginTimeoutMs and the result waits, keep their values. Example:
// with factor 0.001, 500 becomes 0.5, which truncates to 0 and is clamped to 1, while 20000
// becomes 20.
LinkTimings LinkTimings::scaled(double factor) const
{
    LinkTimings t = *this;
    for (int* v : {&t.usbSettleMs, &t.afterRequestMs, &t.identifyRetryMs, &t.idleMs, &t.linkLostMs, &t.networkLostMs,
                   &t.usbPollMs, &t.usbReturnMs, &t.restartOffUsbMs, &t.writeSettleMs, &t.moduleListMs, &t.moduleFailureMs,
                   &t.serviceModeMs, &t.incompatibleMs, &t.smsHintMs, &t.loginPauseMs, &t.loginGiveUpMs, &t.fatalPauseMs,
                   &t.registerPauseMs})
        if (*v > 0)
            *v = std::max(1, static_cast<int>(*v * factor));
    return t;
}

LinkTask::LinkTask(TaskOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , lang_(options_.lang)
{
    // Registered so these types can travel in signal arguments to receivers on other threads.
    qRegisterMetaType<dm::Beep>();
    qRegisterMetaType<dm::ProgressMode>();
    qRegisterMetaType<dm::SessionFacts>();
    qRegisterMetaType<dm::PanelStatus>();
    qRegisterMetaType<dm::ConfigDatabase>();
    // The default availability check looks for a bare name such as "ttyACM0" under /dev and uses
    // an absolute path as given. The USB reconnect loop in run() relies on it.
    if (!options_.portAvailable)
        options_.portAvailable = [](const QString& port) {
            return QFileInfo::exists(port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port);
        };
    // A posted request ends the task's idle wait at once.
    queue_.setOnPost([this] {
        { std::lock_guard lock(mutex_); }
        // Taking and dropping the mutex before notifying means a waiter that has just tested its
        // predicate under the lock cannot miss this wakeup.
        wake_.notify_all();
    });
}

LinkTask::~LinkTask()
{
    // Joining the thread here keeps run() from touching members after they are destroyed.
    stop();
}

void LinkTask::start()
{
    // A second start while the worker runs does nothing; run() clears running_ itself when it
    // ends.
    if (running_)
        return;
    stop_ = false;
    running_ = true;
    thread_ = QThread::create([this] { run(); });
    thread_->setObjectName(QStringLiteral("LinkTask"));
    thread_->start();
}

void LinkTask::stop()
{
    // After a stop, thread_ is null, so a second call, such as the one from the destructor,
    // returns here.
    if (!thread_)
        return;
    // Request 71 ends a session; nothing of it goes to the panel, so there is
    // nothing to wait for. Every wait of the task gives way to the stop.
    if (running_ && connected_) {
        // Dropping what is pending leaves EndSession as the only request, so run() takes it next
        // and leaves its loop without serving anything else.
        queue_.clear();
        queue_.post(rq::EndSession);
    }
    {
        // The flag is set under the mutex so that a waiter in sleepFor or waitForWork, which tests
        // it under the same lock, cannot miss it.
        std::lock_guard lock(mutex_);
        stop_ = true;
        if (xm_) {
            xm_->linkAbort = true; // a transfer under way ends at its next check
            // Whichever channel is in use, the owned one or the injected one, is woken.
            if (channel_ || options_.channel)
                (channel_ ? channel_.get() : options_.channel)->wake(); // a read under way sees it at once
        }
    }
    wake_.notify_all();
    // The task waits for nothing of ours: its reports are queued to us and
    // arrive (or go with their receiver) later.
    thread_->wait();
    // The thread has finished by now, so deleting it cannot cut run() short.
    delete thread_;
    thread_ = nullptr;
}

std::optional<ConfigDatabase> LinkTask::baseline() const
{
    std::lock_guard lock(mutex_);
    // The copy is made under the lock because the worker writes baseline_ after reads and writes.
    return baseline_;
}

bool LinkTask::stopRequested() const
{
    // closing_ is set by the task itself, for an incompatible panel or a restart after which the
    // port does not reopen. It ends the loop just as stop does and is never cleared here.
    return stop_ || closing_;
}

bool LinkTask::usbLink() const
{
    // An injected channel counts as USB only when injectedUsb says so. This choice decides the
    // settle delay, the USB reconnect path, the restart handling and whether identify() sets the
    // network direction.
    return options_.medium == TaskOptions::Medium::Serial
        || (options_.medium == TaskOptions::Medium::Injected && options_.injectedUsb);
}

bool LinkTask::sleepFor(int ms)
{
    std::unique_lock lock(mutex_);
    // Returns false when woken by stop and true after the full delay. The predicate absorbs
    // spurious wakeups, and many callers ignore the result and test stopRequested() afterwards.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
    return !stop_;
}

void LinkTask::waitForWork(int ms)
{
    std::unique_lock lock(mutex_);
    // Returns early on stop or on a pending request; otherwise it returns after ms, so the loop
    // can test the link state again.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load() || queue_.pending() > 0; });
}

void LinkTask::beginOperation(ProgressMode mode)
{
    // The mode is remembered so endOperation knows whether there is a progress run to finish.
    progress_.begin();
    operationMode_ = mode;
    emit progressMode(mode);
}

void LinkTask::endOperation()
{
    // A repeated call only emits Off again; finish() runs only when an operation was begun.
    if (operationMode_ != ProgressMode::Off)
        progress_.finish();
    operationMode_ = ProgressMode::Off;
    emit progressMode(ProgressMode::Off);
}

QString LinkTask::text(const char* key) const
{
    // lang_ is atomic, so the language can change while the task runs; each text is looked up in
    // the language current at that moment.
    return QString::fromStdString(dm::tr(key, lang_.load()));
}

void LinkTask::say(const char* key, Beep beep, bool popup)
{
    emit message(text(key), beep, popup);
}

void LinkTask::sayText(const QString& t, Beep beep, bool popup)
{
    emit message(t, beep, popup);
}

// A result of -1 marks a failure of the link. Other values are the panel's result words, 0 for
// requests not carried out, or a count of events.
void LinkTask::emitDone(int code, int result)
{
    emit requestDone(code, result);
}

// ---------------------------------------------------------------- channel

bool LinkTask::openChannel()
{
    // Local owners hold the port, socket and channel until the end, so an early return or an
    // exception destroys them. They are published together with xm_ under the mutex, so stop()
    // sees either all of them or none.
    try {
        std::unique_ptr<ByteChannel> ch;
        std::unique_ptr<SerialPort> port;
        std::unique_ptr<QTcpSocket> socket;
        ByteChannel* use = nullptr;
        switch (options_.medium) {
        case TaskOptions::Medium::Serial: {
            port = std::make_unique<SerialPort>();
            port->setPortName(options_.portName);
            port->setBaudRate(SerialPort::DefaultBaudRate);
            port->open();
            auto sc = std::make_unique<SerialChannel>(*port, nullptr, &portReady_);
            use = sc.get();
            ch = std::move(sc);
            break;
        }
        case TaskOptions::Medium::Tcp: {
            socket = std::make_unique<QTcpSocket>();
            if (options_.login) {
                // logIn does the connect and the login exchange and has already reported any
                // failure.
                if (!logIn(*socket))
                    return false;
            } else {
                socket->connectToHost(options_.host, options_.port);
                if (!socket->waitForConnected(options_.timings.tcpConnectMs)) {
                    // These options exist only so loginProblemText can word a plain connect
                    // failure.
                    LoginOptions where;
                    where.host = options_.host;
                    where.port = options_.port;
                    where.connectTimeoutMs = options_.timings.tcpConnectMs;
                    const QString t = loginProblemText(connectFailureOf(*socket), where, socket->errorString(), lang_.load());
                    sayText(t, Beep::Error);
                    emit connectProblem(t);
                    return false;
                }
            }
            auto tc = std::make_unique<TcpChannel>(*socket);
            tc->setReadTimeout(options_.tcpReadTimeoutMs);
            use = tc.get();
            ch = std::move(tc);
            break;
        }
        case TaskOptions::Medium::Injected:
            if (!options_.channel) {
                say("IDS_533", Beep::Error);
                return false;
            }
            // An injected channel is not owned: ch stays null, so closeChannel never destroys it.
            use = options_.channel;
            break;
        }
        auto xm = std::make_unique<Xmodem>(*use);
        xm->directLink = options_.directLink;
        xm->relaySession = options_.relaySession;
        xm->setLinkKey(options_.linkKey);
        xm->setLinkIv(options_.linkIv);
        // The channel's reads watch the Xmodem's linkAbort flag, which is how stop() and the loop
        // end a read that is under way.
        use->setAbortFlag(&xm->linkAbort);
        // The lock is held until the return, so all four members change as one step.
        std::lock_guard lock(mutex_);
        port_ = std::move(port);
        socket_ = std::move(socket);
        channel_ = std::move(ch);
        xm_ = std::move(xm);
        return true;
    } catch (const SerialPortError& e) {
        // The port that would not open says why; other failures of the
        // port's set-up are a plain communication error.
        const QString t = e.kind() == SerialPortError::OpenFailed ? portOpenProblemText(e.osError(), options_.portName, lang_.load())
                                                             : text("IDS_533");
        sayText(t, Beep::Error);
        emit connectProblem(t);
        return false;
    }
}

bool LinkTask::logIn(::QTcpSocket& socket)
{
    // Any session that is not direct goes through the relay, and in that case the panel has to be
    // told by SMS to dial in before the login can work.
    const bool relay = !options_.directLink;
    LoginOptions lo;
    lo.host = options_.host;
    lo.port = options_.port;
    lo.relay = relay;
    lo.boardId = options_.boardId;
    lo.answerIv = options_.answerIv;
    lo.connectTimeoutMs = options_.timings.loginTimeoutMs;
    lo.readTimeoutMs = options_.timings.loginTimeoutMs;
    lo.writeTimeoutMs = options_.timings.socketWriteMs;
    lo.stopCheckMs = options_.timings.stopCheckMs;
    lo.stop = &stop_;

    if (relay) {
        // The panel dials in to the relay when it gets this SMS.
        sayText(text("IDS_101") + options_.servicePassword + QStringLiteral(" connect"));
        emit progressMode(ProgressMode::Busy);
        if (!stopRequested())
            sleepFor(options_.timings.smsHintMs);
    }
    // Up to loginAttempts tries, each one ended early by stop. On success the rest of the task
    // runs in remote mode as a relay session.
    for (int i = 1; i <= options_.loginAttempts && !stopRequested(); ++i) {
        QString detail;
        const LoginResult r = loginOnce(socket, lo, nullptr, &detail);
        if (r == LoginResult::Ok) {
            emit connectProblem(QString());
            say("IDS_104", Beep::Info);
            options_.remoteMode = true;
            options_.relaySession = true;
            emit progressMode(ProgressMode::Off);
            return true;
        }
        // What happened on our side of the connection (refused, silence, a
        // peer that is no panel, …) is said in words; the peer's own answers
        // keep their word or message.
        const QString problem = loginProblemText(r, lo, detail, lang_.load());
        // Refused and nothing-listening are fatal only on a direct connection. Through a relay the
        // panel may not have dialled in yet, so these results are tried again.
        const bool refused = r == LoginResult::ConnectionRefused || r == LoginResult::NothingListening;
        // Something that answers, but not with the exchange, will not start to.
        const bool fatal = (refused && !relay) || r == LoginResult::BadTcpKey || r == LoginResult::BadDeviceId
                        || r == LoginResult::NotLoginAnswer;
        if (fatal) {
            const QString said = !problem.isEmpty() ? problem
                               : text(r == LoginResult::BadTcpKey ? "IDS_360" : r == LoginResult::BadDeviceId ? "IDS_366" : "IDS_355");
            sayText(said, Beep::Error);
            emit connectProblem(said);
            sleepFor(options_.timings.fatalPauseMs);
            break;
        }
        // For example, try 2 of 5 gives "2/5)".
        const QString count = decimal(i) + QStringLiteral("/") + decimal(options_.loginAttempts) + QStringLiteral(")");
        if (!problem.isEmpty()) {
            sayText(problem + QLatin1Char(',') + text(relay ? "IDS_106" : "IDS_108") + count);
            emit connectProblem(problem);
        } else {
            // The length is passed explicitly, so the text need not be terminated.
            const QString word = QString::fromLatin1(loginResultText(r).data(), static_cast<qsizetype>(loginResultText(r).size()));
            sayText(relay ? text("IDS_105") + word + text("IDS_106") + count : text("IDS_107") + word + text("IDS_108") + count);
            emit connectProblem(text(relay ? "IDS_105" : "IDS_107") + word);
        }
        sleepFor(options_.timings.loginPauseMs);
        // After the last relay try an extra message is shown, followed by the shorter of
        // loginGiveUpMs and loginPauseMs.
        if (i == options_.loginAttempts && relay && !stopRequested()) {
            say("IDS_524", Beep::Error);
            sleepFor(std::min(options_.timings.loginGiveUpMs, options_.timings.loginPauseMs));
        }
    }
    // abort() drops any half-open connection at once before failure is reported.
    socket.abort();
    emit progressMode(ProgressMode::Off);
    say(relay ? "IDS_525" : "IDS_526");
    return false;
}

void LinkTask::closeChannel()
{
    // Order matters: xm_ refers to the channel and the channel to the socket or port, so each is
    // destroyed before what it uses.
    std::lock_guard lock(mutex_);
    // An injected channel outlives the session: it must not keep our flag.
    if (xm_ && options_.medium == TaskOptions::Medium::Injected && options_.channel)
        options_.channel->setAbortFlag(nullptr);
    xm_.reset();
    channel_.reset();
    if (socket_) {
        // abort() closes at once without flushing anything still queued for writing.
        socket_->abort();
        socket_.reset();
    }
    port_.reset();
}

int LinkTask::receive(std::vector<uint8_t>& buffer, std::size_t capacity)
{
    // The buffer is zero-filled to capacity first. The result is the byte count or a negative xr
    // code, and callers trim the buffer to it. xm_ must exist.
    buffer.assign(capacity, 0);
    return xm_->linkReceive(buffer);
}

int LinkTask::send(std::span<const uint8_t> bytes)
{
    const int n = xm_->linkSend(bytes);
    // Every block came through and only the answer to the end was lost (the
    // panel went on to its reply): the panel has the message, and its reply,
    // where one comes, confirms it.
    if (n == xr::EotNotAcknowledged && xm_->endUnconfirmed())
        return static_cast<int>(bytes.size());
    // In every other case the count or negative xr code passes through, and callers treat anything
    // below 1 as failure.
    return n;
}

int32_t LinkTask::waitResult(int ms)
{
    QElapsedTimer t;
    t.start();
    // The deadline is wall time. For example, 3000 ms with resultWaitFactor 1.5 gives 4500 ms.
    const double limitMs = ms * options_.timings.resultWaitFactor;
    std::vector<uint8_t> buf;
    for (;;) {
        // The transfer itself waits for the word's first block, as long as
        // the deadline leaves (in the link's own time), and gives up at once
        // when the task is stopped.
        const double left = limitMs - static_cast<double>(t.elapsed());
        if (left <= 0 || stopRequested() || xm_->linkAbort)
            return rw::TimedOut;
        buf.assign(kResultWordSize, 0);
        const qint64 before = t.elapsed();
        // Dividing by timeScale turns the wall time left into the link's own units. For example,
        // 1800 ms left with timeScale 2 hands 900 to linkReceive. The 1e-6 floor avoids a division
        // by zero.
        const int n = xm_->linkReceive(buf, left / std::max(1e-6, xm_->timeScale()));
        // Only a full word is decoded. A shorter read goes round again until the deadline passes.
        if (n == static_cast<int>(kResultWordSize))
            return resultWord(buf);
        // A panel that began to send its word and gave up (cancelled, or
        // kept repeating a block) will not send it again: no use waiting.
        if (n == xr::Aborted || n == xr::TooManyRepeats)
            return rw::TimedOut;
        // A channel that gives up at once would only spin here.
        if (t.elapsed() == before)
            return rw::TimedOut;
    }
}

bool LinkTask::nextAttempt(int next, const char* reasonKey)
{
    // next is the number of the try about to be made. With attempts = 3, nextAttempt(4) is false,
    // so a request gets at most three tries.
    if (next > options_.attempts || stopRequested() || !xm_ || xm_->linkAbort)
        return false;
    sayText(QString::fromStdString(formatKey("DM_RETRYING", lang_.load(),
                                             {dm::tr(reasonKey, lang_.load()), next, options_.attempts})),
            Beep::None, false);
    // Resynchronising can take time, so stop and abort are tested again after it.
    xm_->resynchronise();
    return !stopRequested() && !xm_->linkAbort;
}

// ---------------------------------------------------------------- the loop

void LinkTask::run()
{
    // A reference, so scaled timings given in the options take effect here.
    const LinkTimings& tm = options_.timings;
    // A USB port that has just appeared needs a moment before it talks.
    if (usbLink())
        sleepFor(tm.usbSettleMs);

    // Asked to stop before the link was even open: nothing to close.
    // (A channel that does not open has said why.)
    if (stopRequested() || !openChannel()) {
        // Off is emitted even though no operation began. running_ is cleared before finished, so a
        // slot reacting to finished sees the task as not running.
        endOperation();
        running_ = false;
        emit finished();
        return;
    }
    // Requests posted before the link opened are dropped, and stale input is purged so the first
    // exchange starts clean.
    queue_.clear();
    xm_->purgeInput();
    failures_ = 0;
    int attempts = 0;
    statusPolls_ = 0;

    // Every pass starts with an open link: a path that closes it either opens
    // it again or leaves the loop.
    while (!stopRequested() && xm_) {
        try {
            if (!connected_) {
                // After an identification the queue is reset so the first request is a status
                // poll. attempts counts only failed identifies in remote mode.
                if (identify()) {
                    failures_ = 0;
                    connected_ = true;
                    queue_.clear();
                    queue_.post(rq::Status);
                    attempts = 0;
                    emit connected(SessionFacts{facts_, {}});
                } else if (!stopRequested()) {
                    sleepFor(tm.identifyRetryMs);
                    if (options_.remoteMode) {
                        // attempts reaches remoteIdentifyAttempts only after that many failures
                        // have been counted, so with a limit of 3 the fourth failure ends the
                        // loop. Outside remote mode identify is retried without limit.
                        if (attempts == options_.remoteIdentifyAttempts) {
                            say("IDS_568", Beep::Error);
                            emit connectProblem(text("IDS_568"));
                            break;
                        }
                        ++attempts;
                        sayText(text("IDS_569") + decimal(attempts) + QStringLiteral("/")
                                + decimal(options_.remoteIdentifyAttempts) + QStringLiteral(")"));
                        // Logged in, yet nothing the panel says makes sense: the keys.
                        emit connectProblem(text("IDS_568"));
                    } else if (!xm_->linkAbort) {
                        say("IDS_571", Beep::None, false);
                    }
                }
            }

            if (connected_ && queue_.pending() > 0) {
                const auto r = queue_.take();
                // EndSession, posted by stop(), ends the loop, and the code after the loop closes
                // the channel.
                if (r->code == rq::EndSession) {
                    say("DM_TASK_CLOSED", Beep::None, false);
                    endOperation();
                    connected_ = false;
                    break;
                }
                handle(*r);
                if (!xm_) // the link went with the request (a restart off USB that did not come back)
                    break;
                // RemoteUpdate and PanelRestart are not followed by a poll because both leave
                // connected_ false and the panel must be identified again.
                const bool skipPoll = r->code == rq::RemoteUpdate || r->code == rq::PanelRestart;
                if (!skipPoll && connected_) {
                    queue_.post(rq::Status);
                    // The pause after a request is skipped only for a remote session that is
                    // neither direct nor a relay session.
                    if (!(options_.remoteMode && !xm_->directLink && !xm_->relaySession))
                        sleepFor(tm.afterRequestMs);
                }
            } else if (connected_) {
                waitForWork(tm.idleMs);
            }

            if (stopRequested())
                break;

            // Loss of the link.
            const bool direct = xm_->directLink;
            // In remote mode or over a local link that is not direct, three failed sends in a row
            // mean the link is lost. An aborted transfer means the same in every mode. On a direct
            // link outside remote mode, failures alone never end the session.
            if (connected_
                && ((failures_ >= 3 && !options_.remoteMode && !direct) || xm_->linkAbort
                    || (failures_ >= 3 && options_.remoteMode))) {
                connected_ = false;
                emit linkLost();
                endOperation();
                if (stopRequested())
                    break;
                sleepFor(tm.linkLostMs);
                say("IDS_604", Beep::Error);
                // A direct or non-USB link ends the task after a loss; only a USB link goes on to
                // the reconnect step below.
                if (direct || !usbLink()) {
                    say("DM_TCP_LOST", Beep::Error);
                    sleepFor(tm.networkLostMs);
                    break;
                }
            }

            // Over USB, wait for the port to come back and start again.
            if (xm_->linkAbort && !options_.remoteMode && !direct && usbLink()) {
                closeChannel();
                portReady_ = false;
                while (!stopRequested()) {
                    // An injected channel is not unplugged: it stays where it is.
                    if (options_.medium == TaskOptions::Medium::Injected || options_.portAvailable(options_.portName))
                        portReady_ = true;
                    if (portReady_)
                        break;
                    sleepFor(tm.usbPollMs);
                }
                if (stopRequested())
                    break;
                sayText(text("DM_USB_RETRY") + QLatin1Char(' ') + options_.portName);
                sleepFor(tm.usbReturnMs);
                // Not there after all: one more try, then the task ends.
                if (stopRequested() || (!openChannel() && !openChannel()))
                    break;
            }
        } catch (const SerialPortError&) {
            // Setting linkAbort sends the next pass through the USB reconnect step, which closes
            // and reopens the port.
            if (xm_)
                xm_->linkAbort = true;
            say("IDS_533", Beep::Error);
            connected_ = false;
            emit linkLost();
            if (stopRequested())
                break;
        }
    }

    // This runs however the loop ended: after a stop, a break or a lost link.
    connected_ = false;
    endOperation();
    closeChannel();
    running_ = false;
    emit finished();
}

bool LinkTask::identify()
{
    const uint8_t msg[1] = {static_cast<uint8_t>(rq::Identify)};
    std::vector<uint8_t> reply;
    int n = -1;
    // A send that nobody takes returns at once, while a failed reply is tried again through
    // nextAttempt up to options_.attempts.
    for (int attempt = 1; n < 0; ++attempt) {
        xm_->purgeInput();
        // A request nobody takes: the panel may not be there at all, and the
        // task's loop asks again in its own time.
        if (send(msg) < 1)
            return false;
        n = receive(reply, kIdentifyReplyCapacity);
        if (n < 0 && !nextAttempt(attempt + 1, "DM_RETRY_REPLY"))
            return false;
    }
    // n is non-negative here, so the resize trims the zero-filled buffer to the bytes received.
    reply.resize(static_cast<std::size_t>(n));

    const IdentifyInfo info = parseIdentify(reply);
    // Over the network a reply that names no panel kind is what a wrong
    // TCP/IP key looks like (the reply unscrambles to noise): a failed
    // attempt, so the remote-mode rules end with "check the TCP/IP keys".
    if (!info.compatible() && xm_->networkTransfer())
        return false;

    say("IDS_558", Beep::Info);
    {
        std::lock_guard lock(mutex_);
        // A new identification may be another panel. Clearing the baseline keeps a change-list
        // write from being planned against the previous panel's image.
        baseline_.reset();
    }
    facts_ = info;
    // Any nonzero fastLink sets the Xmodem's fast mode.
    xm_->fastLink = facts_.fastLink != 0;
    if (!facts_.compatible()) {
        emit message(text("IDS_415"), Beep::Error, true);
        emit connectProblem(text("IDS_415"));
        // closing_ makes stopRequested() true, so the loop ends after the pause.
        closing_ = true;
        sleepFor(options_.timings.incompatibleMs);
        return false;
    }

    // Which way the link runs, for network sessions only: over USB the
    // transfers stay plain whatever the panel's own network is.
    SessionFacts s{facts_, {}};
    // An already direct link keeps its label. fastLink 1 switches to direct, 0 switches to relay,
    // and any other value leaves the link and the label unchanged.
    if (!usbLink() || options_.remoteMode) {
        if (xm_->directLink) {
            s.connectionLabel = text("IDS_417");
        } else if (facts_.fastLink == 1) {
            xm_->directLink = true;
            xm_->relaySession = false;
            s.connectionLabel = text("IDS_418");
        } else if (facts_.fastLink == 0) {
            xm_->directLink = false;
            s.connectionLabel = text("IDS_419");
        }
    }
    if (facts_.formatVersion > db::CurrentFormat) {
        char v[16];
        // The version is held in tenths, so 23 prints as "v2.3". The session still goes on; only a
        // warning is shown.
        std::snprintf(v, sizeof v, "v%1.1f", facts_.formatVersion / 10.0);
        emit message(text("IDS_557") + QLatin1Char('\n') + text("IDS_552") + QString::fromLatin1(v), Beep::Error, true);
    }
    return true;
}

// ---------------------------------------------------------------- requests

void LinkTask::handle(const Request& r)
{
    const LinkTimings& tm = options_.timings;
    // Requests dropped in remote mode are reported done with 0, without touching the link.
    if (options_.remoteMode && droppedInRemoteMode(r.code)) {
        emitDone(r.code, 0);
        return;
    }

    if (r.code == rq::WriteConfig) {
        // A configuration write runs its own progress, retries and read-back.
        writeConfiguration(r);
        return;
    }

    // What the progress bar shows: a share for operations that move data,
    // a busy bar for the ones that only wait for the panel.
    const bool receiving = r.code == rq::ReadConfig || r.code == rq::ReadEvents || r.code == rq::IdentifyModules
                        || r.code == rq::ReadCodes || r.code == rq::ReadScreens
                        || (r.code == rq::RadioController && r.payload.size() > 1
                            && (r.payload[1] == 7 || r.payload[1] == 8 || r.payload[1] == 14));
    const bool sending = r.code == rq::WriteScreens || r.code == rq::WriteCodes;
    // Status polls never show progress, so background polling leaves the bar alone.
    if (r.code != rq::Status)
        beginOperation(receiving ? ProgressMode::Receiving : sending ? ProgressMode::Sending : ProgressMode::Busy);

    if (r.code == rq::Status || r.code == rq::ReadConfig || r.code == rq::ReadEvents) {
        // These three requests go through repeatable, which retries them. Status began no
        // operation, so only the other two end one.
        repeatable(r);
        if (r.code != rq::Status)
            endOperation();
        return;
    }

    const auto msg = messageBytes(r);
    // The request message fills the first 3 % of the bar.
    progress_.transfer(0, 3, xm_->progress);
    // A failed send counts toward the loss of the link, and a successful one resets the count.
    if (send(msg) < 1) {
        ++failures_;
        endOperation();
        emitDone(r.code, -1);
        return;
    }
    failures_ = 0;

    // Waits for the result word, says okKey on a match and failKey otherwise (either may be null),
    // and reports the word as the result.
    auto simple = [&](int waitMs, int32_t ok, const char* okKey, const char* failKey) {
        const int32_t res = waitResult(waitMs);
        if (res == ok) {
            if (okKey)
                say(okKey, Beep::Info);
        } else if (failKey) {
            say(failKey, Beep::Error);
        }
        emitDone(r.code, res);
        return res;
    };

    std::vector<uint8_t> buf;
    switch (r.code) {
    case rq::ClearEvents: simple(tm.resultMs, rw::Ok, "IDS_600", "IDS_601"); break;
    case rq::IdentifyModules: {
        say("IDS_595", Beep::None, false);
        // A fixed wait of moduleListMs fills the bar from 3 to 90 % before the list is read. A
        // negative count is judged as 0 bytes.
        progress_.waiting(3, 87, tm.moduleListMs);
        sleepFor(tm.moduleListMs);
        progress_.transfer(90, 10, xm_->progress);
        const int n = receive(buf, kModuleListSize);
        if (moduleListComplete(static_cast<std::size_t>(std::max(n, 0)))) {
            say("IDS_596", Beep::Info);
            emit dataReceived(r.code, r.value, QByteArray(reinterpret_cast<const char*>(buf.data()), n));
            emitDone(r.code, rw::Ok);
        } else {
            say("IDS_597", Beep::Error);
            emitDone(r.code, -1);
        }
        break;
    }
    case rq::SetClock: simple(tm.shortResultMs, rw::Ok, "IDS_590", nullptr); break;
    case rq::TestEmail: simple(tm.messageResultMs, rw::Ok, "IDS_86a", "IDS_588a"); break;
    case rq::EngModeOn: simple(tm.resultMs, rw::Ok, "IDS_585", nullptr); break;
    case rq::EngModeOff: simple(tm.resultMs, rw::Ok, "IDS_586", nullptr); break;
    case rq::EnterPin: simple(tm.longResultMs, rw::Ok, "IDS_589", nullptr); break;
    case rq::TestSms: simple(tm.messageResultMs, rw::Ok, "IDS_86", "IDS_588"); break;
    case rq::ScreenLive: simple(tm.longResultMs, rw::OkChar, "IDS_1008", "IDS_592"); break;
    case rq::RadioDevices: {
        static const char* const keys[] = {"IDS_1005", "IDS_1004", "IDS_1009", "IDS_1010", "IDS_1006", "IDS_1007", "IDS_1008"};
        // payload[0] picks one of seven success messages; an empty or out-of-range payload gives
        // none.
        const int sub = r.payload.empty() ? -1 : r.payload[0];
        simple(tm.longResultMs, rw::OkChar, sub >= 0 && sub < 7 ? keys[sub] : nullptr, "IDS_592");
        break;
    }
    case rq::RadioController: {
        const int sub = r.payload.size() > 1 ? r.payload[1] : -1;
        progress_.transfer(3, 30, xm_->progress);
        // Sub-code 15 sends r.data as a second message, and a failed send ends the request without
        // waiting for a result.
        if (sub == 15 && send(r.data) < 1) {
            endOperation();
            emitDone(r.code, -1);
            break;
        }
        progress_.waiting(33, 7, 2000);
        const int32_t res = waitResult(tm.radioResultMs);
        if (res != rw::OkChar) {
            say("DM_APN_WRITE_FAILED", Beep::Error);
        } else {
            progress_.transfer(40, 60, xm_->progress);
            // The reply capacity is 3000 bytes for sub-code 14 and 512 otherwise. The data is
            // reported with the sub-code as its value.
            const int n = receive(buf, sub == 14 ? 3000 : 512);
            if (n >= 1)
                emit dataReceived(r.code, sub, QByteArray(reinterpret_cast<const char*>(buf.data()), n));
        }
        emitDone(r.code, res);
        break;
    }
    case rq::SmsCommand: {
        // Up to three reads for the text reply; the first one that does not fail is shown. The
        // request is reported Ok even when no text arrives.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int n = receive(buf, 1024);
            if (n >= 0) {
                emit textReceived(r.code, QString::fromStdString(readCp1250Field(std::span(buf).first(n))));
                break;
            }
        }
        emitDone(r.code, rw::Ok);
        break;
    }
    case rq::WriteBoardId: {
        simple(tm.quickResultMs, rw::Ok, "DM_BOARD_ID_WRITTEN", "DM_BOARD_ID_FAILED");
        // The restart is queued whatever the write's result.
        queue_.post(rq::PanelRestart);
        break;
    }
    case rq::ChangeMasterCode: simple(tm.shortResultMs, rw::Ok, "DM_MASTER_CHANGED", "DM_MASTER_FAILED"); break;
    case rq::DeleteCodes: simple(tm.shortResultMs, rw::Ok, "IDS_593", "IDS_594"); break;
    case rq::FirmwareInfo: {
        const int32_t res = waitResult(tm.firmwareResultMs);
        bool shown = false;
        // Text follows only a Refused word, and a first byte of zero counts as no text.
        if (res == rw::Refused) {
            const int n = receive(buf, 200);
            if (n >= 1 && buf[0] != 0) {
                emit textReceived(r.code, QString::fromStdString(readCp1250Field(std::span(buf).first(n))));
                shown = true;
            }
        }
        if (!shown)
            say("IDS_587", Beep::Error);
        emitDone(r.code, res);
        break;
    }
    case rq::RemoteUpdate: {
        const int32_t res = waitResult(tm.updateResultMs);
        // connected_ false makes the loop identify the panel again once it is back.
        if (res == rw::Refused)
            connected_ = false; // the panel updates and comes back
        else
            say("IDS_605", Beep::Error);
        emitDone(r.code, res);
        break;
    }
    case rq::TouchBus: {
        const int32_t res = waitResult(tm.shortResultMs);
        // An empty message that carries only the beep.
        emit message(QString(), res == rw::OkChar ? Beep::Info : Beep::Error, false);
        emitDone(r.code, res);
        break;
    }
    case rq::ModemRestart: simple(tm.longResultMs, rw::Ok, "IDS_602", nullptr); break;
    case rq::PanelRestart: {
        const int32_t res = simple(tm.longResultMs, rw::Ok, "IDS_603", nullptr);
        (void)res;
        // The port closes and reopens after restartOffUsbMs. A failed reopen sets closing_ and
        // leaves xm_ null, which the check below and the loop's own !xm_ check both catch.
        if (usbLink()) {
            // The panel drops off USB while it restarts.
            closeChannel();
            sleepFor(tm.restartOffUsbMs);
            if (!stopRequested() && !openChannel())
                closing_ = true;
            if (!xm_) { // no link to report the end of the request on
                connected_ = false;
                endOperation();
                return;
            }
        }
        // On every medium the panel is identified again after a restart.
        connected_ = false;
        break;
    }
    case rq::ServiceMode:
        // The word is waited for but ignored, and the request always reports Ok after the pause.
        waitResult(tm.quickResultMs);
        sleepFor(tm.serviceModeMs);
        emitDone(r.code, rw::Ok);
        break;
    case rq::TestPush: simple(tm.messageResultMs, rw::Ok, "DM_PUSH_SENT", "DM_PUSH_FAILED"); break;
    case rq::NetworkRestart: simple(tm.longResultMs, rw::Ok, "IDS_581", nullptr); break;
    case rq::ReadCodes: {
        progress_.waiting(3, 7, 1000);
        const int32_t res = waitResult(tm.shortResultMs);
        progress_.transfer(10, 90, xm_->progress);
        // The block is cleared first and must come whole: codes of another
        // panel must never survive a short read.
        if (res == rw::Ok && receive(buf, kUserCodesSize) == static_cast<int>(kUserCodesSize)) {
            say("DM_CODES_READ", Beep::Info);
            emit dataReceived(r.code, r.value, QByteArray(reinterpret_cast<const char*>(buf.data()), static_cast<int>(buf.size())));
            emitDone(r.code, rw::Ok);
        } else {
            say("DM_CODES_READ_FAILED", Beep::Error);
            emitDone(r.code, res == rw::Ok ? -1 : res);
        }
        break;
    }
    case rq::WriteCodes: {
        progress_.waiting(3, 7, 1000);
        const int32_t res = waitResult(tm.shortResultMs);
        progress_.transfer(10, 90, xm_->progress);
        // The codes are sent only after the panel's Ok to the request.
        const bool ok = res == rw::Ok && send(r.data) >= 1;
        say(ok ? "DM_CODES_WRITTEN" : "DM_CODES_WRITE_FAILED", ok ? Beep::Info : Beep::Error);
        emitDone(r.code, ok ? rw::Ok : -1);
        break;
    }
    case rq::ReadScreens: {
        progress_.waiting(3, 7, 2000);
        const int32_t res = waitResult(tm.longResultMs);
        progress_.transfer(10, 90, xm_->progress);
        // The full transfer size must arrive, but only the first kScreenSlotSize bytes are passed
        // on.
        if (res == rw::OkChar && receive(buf, kScreenTransferSize) == static_cast<int>(kScreenTransferSize)) {
            say("IDS_566", Beep::Info);
            emit dataReceived(r.code, r.value, QByteArray(reinterpret_cast<const char*>(buf.data()), static_cast<int>(kScreenSlotSize)));
            emitDone(r.code, rw::OkChar);
        } else {
            say("IDS_567", Beep::Error);
            emitDone(r.code, -1);
        }
        break;
    }
    case rq::WriteScreens: {
        progress_.transfer(3, 87, xm_->progress);
        const bool sent = send(r.data) >= 1;
        progress_.waiting(90, 10, 3000);
        // writeFailed_ is shared with configuration writes and feeds planConfigWrite's default
        // choice.
        const int32_t res = sent ? waitResult(tm.longResultMs) : rw::TimedOut;
        if (res == rw::OkChar) {
            say("IDS_543", Beep::Info);
            writeFailed_ = false;
        } else {
            say("IDS_555", Beep::Error);
            writeFailed_ = true;
        }
        emitDone(r.code, res);
        break;
    }
    case rq::BusStatistics: {
        // No result word comes first: the reply text is read directly.
        const int n = receive(buf, 350);
        if (n >= 1)
            emit textReceived(r.code, QString::fromStdString(readCp1250Field(std::span(buf).first(n))));
        emitDone(r.code, n >= 1 ? rw::Ok : -1);
        break;
    }
    default:
        // Requests with nothing to wait for (8, 26, 27, 33, 44, 45, 50, 51).
        emitDone(r.code, rw::Ok);
        break;
    }
    // Status polls never began an operation, so none is ended for them.
    if (r.code != rq::Status)
        endOperation();
}

void LinkTask::repeatable(const Request& r)
{
    // The message is built once for all tries. On the last try the reader reports the failure
    // itself instead of asking for another try.
    const auto msg = messageBytes(r);
    for (int attempt = 1;; ++attempt) {
        const bool lastTry = attempt >= options_.attempts;
        if (r.code != rq::Status)
            progress_.transfer(0, 3, xm_->progress);
        const int sent = send(msg);
        if (sent < 1) {
            // Nobody asked for the request at all: the panel may be gone, and
            // the link's failure count decides. A request that broke off on
            // the way is worth another try.
            if (sent != xr::NoStart && nextAttempt(attempt + 1, "DM_RETRY_REQUEST"))
                continue;
            ++failures_;
            if (r.code == rq::ReadConfig)
                say("IDS_582", Beep::Error);
            else if (r.code == rq::ReadEvents)
                say("IDS_561", Beep::Error);
            emitDone(r.code, -1);
            return;
        }
        failures_ = 0;
        // Readers return Failed only when lastTry is false. With attempts = 3, try 3 is the last.
        const Attempt a = r.code == rq::Status       ? readStatus(lastTry)
                        : r.code == rq::ReadConfig   ? readConfiguration(lastTry)
                                                     : readEvents(r, lastTry);
        if (a == Attempt::Done || !nextAttempt(attempt + 1, "DM_RETRY_REPLY"))
            return;
    }
}

LinkTask::Attempt LinkTask::readStatus(bool lastTry)
{
    // Over the relay the poll is slow enough to be announced before and after.
    const bool gprs = options_.remoteMode && !xm_->directLink;
    if (gprs)
        say("IDS_583", Beep::None, false);
    std::vector<uint8_t> buf;
    const int n = receive(buf, kStatusCapacity);
    // A failed read asks for another try unless this is the last one; the last reports -1.
    if (n < 0 && !lastTry)
        return Attempt::Failed;
    if (n < 0 || !statusLengthAccepted(static_cast<std::size_t>(n))) {
        // Purging drops any rest of an unaccepted reply so the next exchange starts clean.
        xm_->purgeInput();
        emitDone(rq::Status, -1);
        return Attempt::Done;
    }
    const auto record = std::span<const uint8_t>(buf).first(static_cast<std::size_t>(n));
    const auto status = decodeStatus(record, facts_.softVersion);
    if (!status) {
        emitDone(rq::Status, -1);
        return Attempt::Done;
    }
    // The panel asks for a full write after a configuration error.
    fullRewriteFlagged_ = (record[71] & 0x10) != 0;

    QString report;
    const QString when = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // When this bit is set a second block follows. It is read here and turned into a report
    // stamped with the local time.
    if (record[186] & 0x01) {
        std::vector<uint8_t> raw;
        const int m = receive(raw, kEngineeringReportCapacity);
        // A failed or oversized read passes an empty span with ok false, and engineeringReportText
        // words that case.
        const bool ok = m >= 0 && static_cast<std::size_t>(m) <= kEngineeringReportCapacity;
        report = QString::fromStdString(
            engineeringReportText(ok ? std::span<const uint8_t>(raw).first(static_cast<std::size_t>(m)) : std::span<const uint8_t>(), ok,
                                  QStringLiteral(" %1").arg(when).toStdString()));
    }
    emit statusDecoded(*status, report);
    if (gprs)
        say("IDS_584", Beep::None, false);

    // The module search is queued once, from the fifth poll on (statusPolls_ starts at 0 in
    // run()), and only when searchDevices is set and one is still pending.
    if (identifyModulesPending_ && options_.searchDevices && statusPolls_ >= 4) {
        queue_.post(rq::IdentifyModules);
        identifyModulesPending_ = false;
    }
    ++statusPolls_;
    emitDone(rq::Status, rw::Ok);
    return Attempt::Done;
}

LinkTask::Attempt LinkTask::readConfiguration(bool lastTry)
{
    say("IDS_579", Beep::None);
    // Except over the relay, the panel's word comes first, and a refusal ends the read with no
    // retry.
    if (!(options_.remoteMode && !xm_->directLink)) {
        progress_.waiting(3, 5, 1000);
        if (waitResult(options_.timings.longResultMs) == rw::Refused) {
            say("IDS_580", Beep::Error);
            emitDone(rq::ReadConfig, rw::Refused);
            return Attempt::Done;
        }
    }
    progress_.transfer(8, 92, xm_->progress);
    const std::optional<ConfigDatabase> image = receiveConfiguration(*xm_);
    if (!image) {
        if (!lastTry)
            return Attempt::Failed;
        say("IDS_582", Beep::Error);
        emitDone(rq::ReadConfig, -1);
        return Attempt::Done;
    }
    {
        std::lock_guard lock(mutex_);
        // The image read becomes the baseline that later change-list writes are planned against.
        baseline_ = *image;
    }
    say("IDS_133", Beep::Info);
    emit configurationRead(*image);
    emitDone(rq::ReadConfig, rw::Ok);
    return Attempt::Done;
}

LinkTask::WriteOutcome LinkTask::writeOnce(const WritePlan& plan, const ConfigDatabase& image, int32_t& result)
{
    // result stays TimedOut unless a word arrives.
    result = rw::TimedOut;
    progress_.transfer(0, 2, xm_->progress);
    const int header = send(plan.header());
    // Only NoStart on the header counts toward a lost link. Either way nothing was stored, so the
    // same plan may simply be sent again.
    if (header < 1) {
        if (header == xr::NoStart)
            ++failures_;
        return WriteOutcome::NotTaken;
    }
    failures_ = 0;

    say("IDS_572", Beep::None, false);
    progress_.transfer(2, 78, xm_->progress);
    // A break during the data may leave part of it with the panel, so the caller must check rather
    // than resend blindly.
    if (send(plan.data) < 1)
        return WriteOutcome::NoAnswer;
    // The image may carry a new TCP/IP key.
    std::array<uint8_t, sectionDef(Sec::COMM).size> comm{};
    // From here the answer is read under the key taken from the image being written.
    if (image.getSection("COMM", comm)) {
        VmpcKey key;
        std::memcpy(key.data(), comm.data() + layout::comm::TcpKey, key.size());
        xm_->setLinkKey(key);
    }
    say("DM_WRITE_CONFIRMING", Beep::None, false);
    // The bar runs from 80 to 95 % over the settle time plus one second.
    progress_.waiting(80, 15, options_.timings.writeSettleMs + 1000);
    sleepFor(options_.timings.writeSettleMs);
    result = waitResult(options_.timings.writeResultMs);
    // Any word, even a refusal, counts as Answered; only a timeout is NoAnswer.
    return result == rw::TimedOut ? WriteOutcome::NoAnswer : WriteOutcome::Answered;
}

LinkTask::ReadBack LinkTask::readBack(const ConfigDatabase& written, const VmpcKey& keyBefore)
{
    // The written image's own password opens the read exactly when the panel
    // holds that image (or another with the same password).
    const auto msg = messageBytes(makeReadBack(written));
    // When the key changed, one extra try is added. With attempts = 3, tries 1 to 3 use the new
    // key and try 4 uses the old one.
    const bool keyChanged = xm_->networkTransfer() && xm_->linkKey() != keyBefore;
    ReadBack out;
    for (int attempt = 1; attempt <= options_.attempts + (keyChanged ? 1 : 0); ++attempt) {
        if (stopRequested() || xm_->linkAbort)
            break;
        if (attempt > 1)
            xm_->resynchronise();
        // A panel that has not stored the image still scrambles under the
        // key it had: the last try uses that one.
        if (keyChanged && attempt == options_.attempts + 1)
            xm_->setLinkKey(keyBefore);
        // A failed send simply moves on to the next try.
        if (send(msg) < 1)
            continue;
        // Refused means the panel holds an image with another password.
        if (!(options_.remoteMode && !xm_->directLink) && waitResult(options_.timings.longResultMs) == rw::Refused) {
            out.kind = ReadBack::Kind::Refused;
            return out;
        }
        if (const auto held = receiveConfiguration(*xm_)) {
            out.kind = ReadBack::Kind::Holds;
            out.image = *held;
            return out;
        }
    }
    // If no try brings back an image, out is returned as it was constructed.
    return out;
}

void LinkTask::writeConfiguration(const Request& r)
{
    // An image of the wrong size is reported done with 0 and nothing is sent.
    if (r.data.size() != kConfigDatabaseSize) {
        emitDone(r.code, 0);
        return;
    }
    ConfigDatabase image;
    std::memcpy(image.bytes().data(), r.data.data(), kConfigDatabaseSize);
    std::optional<ConfigDatabase> base = baseline();

    // r.value chooses the encoding. Any other value lets planConfigWrite decide from
    // fullRewriteFlagged_ and writeFailed_.
    const auto planFrom = [&](const ConfigDatabase* from) {
        switch (r.value) {
        case WriteFull: return planConfigWrite(image, nullptr, WriteEncoding::Full);
        case WriteChanges: return planConfigWrite(image, from, WriteEncoding::ChangeList);
        case WriteCompressed: return planConfigWrite(image, nullptr, WriteEncoding::Compressed);
        default: return planConfigWrite(image, from, fullRewriteFlagged_, writeFailed_);
        }
    };
    WritePlan plan = planFrom(base ? &*base : nullptr);
    if (plan.unchanged) {
        emitDone(r.code, 0); // nothing to send
        return;
    }

    beginOperation(ProgressMode::Sending);
    // Kept so readBack can tell whether the write changed the link key, and can fall back to it.
    const VmpcKey keyBefore = xm_->linkKey();
    // Only the data area is compared, so other bytes of the image have no effect on whether the
    // write counts as stored.
    const auto samePanelData = [](const ConfigDatabase& a, const ConfigDatabase& b) {
        return std::equal(a.bytes().begin() + db::DataArea, a.bytes().begin() + db::DataArea + db::DataAreaSize,
                          b.bytes().begin() + db::DataArea);
    };
    int32_t res = rw::TimedOut;
    bool confirmedByReadBack = false;
    // Answered ends the loop with the panel's word. NotTaken sends the same plan again. NoAnswer
    // first reads back what the panel holds.
    for (int attempt = 1;; ++attempt) {
        const WriteOutcome w = writeOnce(plan, image, res);
        if (w == WriteOutcome::Answered)
            break;
        const char* reason = "DM_RETRY_REQUEST"; // not taken: nothing of it can have been stored
        if (w == WriteOutcome::NoAnswer) {
            // Sent, but not a word on it: whether the panel stored it, only
            // its own configuration tells. Never written again blindly.
            say("DM_WRITE_CHECK", Beep::None, false);
            progress_.waiting(95, 4, 3000);
            xm_->resynchronise();
            const ReadBack held = readBack(image, keyBefore);
            // If it is unknown whether the panel stored the image, nothing is written again.
            if (held.kind == ReadBack::Kind::Unknown) {
                say("DM_WRITE_UNKNOWN", Beep::Error);
                break;
            }
            if (held.kind == ReadBack::Kind::Holds && samePanelData(held.image, image)) {
                res = rw::Ok;
                confirmedByReadBack = true;
                break;
            }
            // Not stored: the next try starts from what the panel holds.
            base.reset();
            if (held.kind == ReadBack::Kind::Holds)
                base = held.image;
            plan = planFrom(base ? &*base : nullptr);
            // When the planner finds nothing to send although the panel's data differs, a full
            // write is forced so the retry carries something.
            if (plan.unchanged)
                plan = planConfigWrite(image, nullptr, WriteEncoding::Full);
            reason = "DM_WRITE_NOT_STORED";
        }
        if (!nextAttempt(attempt + 1, reason))
            break;
    }

    if (res == rw::Ok) {
        say("IDS_573", Beep::Info);
        writeFailed_ = false;
        {
            std::lock_guard lock(mutex_);
            // The written image becomes the baseline for later change-list writes.
            baseline_ = image;
        }
        std::array<uint8_t, layout::dev::TableSize> dev{};
        // Only the first four entries of the DEV table are checked for fitted modules.
        image.getSection("DEV", dev);
        // The modules' confirmation follows the panel's own word; after a
        // read-back there is none to wait for.
        if (!confirmedByReadBack
            && (modulePresent(dev, 0) || modulePresent(dev, 1) || modulePresent(dev, 2) || modulePresent(dev, 3))) {
            say("DM_WRITE_MODULES", Beep::None, false);
            progress_.waiting(95, 4, 10000);
            if (waitResult(options_.timings.moduleResultMs) == rw::OkChar) {
                say("IDS_574", Beep::Info);
            } else {
                say("IDS_575", Beep::Error);
                sleepFor(options_.timings.moduleFailureMs);
                writeFailed_ = true;
            }
        }
    } else {
        say("IDS_578", Beep::Error);
        writeFailed_ = true;
        // The panel's contents are unknown now, so no later write is planned against the old
        // baseline.
        std::lock_guard lock(mutex_);
        baseline_.reset();
    }
    endOperation();
    emitDone(r.code, res);
}

LinkTask::Attempt LinkTask::readEvents(const Request& r, bool lastTry)
{
    // The count, then count / 50 + 1 blocks: each block its share of the bar.
    progress_.transfer(3, 2, xm_->progress);
    // The callback runs as the count and each block arrive. With 3 blocks each block's share is
    // 31.67 %, so after one block the bar goes on from 36.67 %.
    const EventReadOutcome out = receiveEvents(*xm_, [&](int32_t count, int readSoFar) {
        const EventPlan plan = planEventRead(count);
        if (!plan.valid)
            return;
        const int done = readSoFar / static_cast<int>(kEventsPerBlock);
        const double share = 95.0 / plan.blocks;
        if (done < plan.blocks)
            progress_.transfer(5 + share * done, share, xm_->progress);
        if (readSoFar == 0)
            sayText(text("IDS_560") + QLatin1Char(' ') + decimal(count), Beep::None, false);
        else
            sayText(text("IDS_562") + QLatin1Char(' ') + decimal(std::min(readSoFar, count)) + QStringLiteral(" / ") + decimal(count),
                    Beep::None, false);
    });
    // A missing count or a broken transfer is tried again unless this is the last try. A bad count
    // or a short block fails at once.
    switch (out.kind) {
    case EventReadOutcome::Kind::NoCount: // a count that never came is a failed read, not an empty one
    case EventReadOutcome::Kind::Broken:
        if (!lastTry)
            return Attempt::Failed;
        [[fallthrough]];
    case EventReadOutcome::Kind::BadCount:
    case EventReadOutcome::Kind::ShortBlock:
        say("IDS_561", Beep::Error);
        emitDone(r.code, -1);
        return Attempt::Done;
    case EventReadOutcome::Kind::Ok:
        break;
    }
    say("IDS_563", Beep::Info);
    emit eventsRead(QByteArray(reinterpret_cast<const char*>(out.store.data()), static_cast<int>(out.store.size())), out.kept);
    // The result reported is the number of events kept, not a panel word.
    emitDone(r.code, out.kept);
    return Attempt::Done;
}

} // namespace dm
