// The communication task: one worker thread that owns the conversation with
// the panel. It identifies the panel, then loops taking queued requests,
// sending them, running their reply steps and polling the status after each,
// and watches for the loss of the link. Its owner (the window or the command
// line) talks to it only through the request queue; the task reports back
// with signals that carry copies.
#pragma once

#include "link/session/LinkTimings.h"
#include "link/session/RequestQueue.h"
#include "core/protocol/ByteChannel.h"
#include "core/protocol/Requests.h"
#include "core/text/Texts.h"
#include "core/base/OperationProgress.h"
#include "core/protocol/Login.h"
#include "core/status/StatusRecord.h"
#include "core/protocol/Xmodem.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;
class QTcpSocket;

namespace dm {

class SerialPort;

enum class Beep { None, Info, Error };
// Receiving and Sending: a transfer whose share is known; Busy: a wait
// whose length is not.
enum class ProgressMode { Off, Receiving, Sending, Busy };

struct SessionFacts {
    IdentifyInfo identify;
    QString connectionLabel; // "lokalnie wifi/lan", "zdalnie gprs", … (empty over USB)
};

struct TaskOptions {
    enum class Medium { Serial, Tcp, Injected };
    Medium medium = Medium::Serial;
    QString portName;                 // serial device
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;                 // TCP (a direct link to the panel)
    ByteChannel* channel = nullptr;   // injected channel, not owned (tests, in-process panel)
    // The injected channel stands for the panel's USB port (the demo's
    // built-in panel): it settles, restarts and is lost as over USB.
    bool injectedUsb = false;
    bool remoteMode = false;
    bool directLink = false;
    bool relaySession = false;
    VmpcKey linkKey{};
    VmpcIv linkIv = builtinLinkIv();
    int tcpReadTimeoutMs = 0;
    // Network connections open with the login exchange: directly to the panel
    // (directLink) or through the relay server (remoteMode, relay prefix).
    bool login = false;
    QByteArray boardId;               // 16 characters
    VmpcIv answerIv = builtinAnswerIv();
    QString servicePassword;          // shown in the relay's SMS hint
    int loginAttempts = 20;
    int remoteIdentifyAttempts = 10;  // failed identifies before a remote session gives up
    bool searchDevices = false;       // post request 7 once, on the fifth status poll
    // Attempts at an operation that can be repeated safely (identify, status,
    // configuration and event reads; a configuration write only when the
    // panel cannot have stored it).
    int attempts = 3;
    Lang lang = Lang::English;
    LinkTimings timings;
    // Over USB: whether the panel's port is back (discovery fills this in;
    // by default, whether the device exists).
    std::function<bool(const QString& port)> portAvailable;
};

// Values of the request 2 entry: which encoding the owner wants. An automatic
// write that would change nothing sends nothing (the owner asks the user
// first and posts a full write instead).
enum WriteChoice { WriteAuto = 0, WriteFull = 1, WriteChanges = 2, WriteCompressed = 3 };

class LinkTask : public QObject {
    Q_OBJECT
public:
    explicit LinkTask(TaskOptions options, QObject* parent = nullptr);
    ~LinkTask() override;

    RequestQueue& queue() { return queue_; }

    void start();
    // Cooperative and bounded: a connected session is ended with request 71,
    // then the thread is asked to finish; every wait of the task gives way.
    // Returns when the thread has ended, so nothing it used is still in use.
    void stop();
    bool isRunning() const { return running_; }
    bool isConnected() const { return connected_; }
    // The language of the task's messages from now on (any thread).
    void setLanguage(Lang lang) { lang_ = lang; }
    // The running operation's progress: rises monotonically over all its
    // transfers and waits, 100 only once it has ended.
    int progressPercent() const { return progress_.percent(); }
    std::atomic<bool>& portReady() { return portReady_; }

    // The image a configuration write changes from, once the session has one
    // (set after a successful read and write; cleared by identify and by a
    // failed write).
    std::optional<ConfigDatabase> baseline() const;
    // The next automatic write goes whole, whatever changed: the panel asked
    // for it, or the last write failed. With the baseline, what the owner
    // needs to tell beforehand whether an automatic write would change nothing.
    bool fullWriteDue() const { return fullRewriteFlagged_ || writeFailed_; }

signals:
    void message(const QString& text, dm::Beep beep, bool popup);
    void progressMode(dm::ProgressMode mode);
    void connected(const dm::SessionFacts& facts);
    void linkLost();
    void statusDecoded(const dm::PanelStatus& status, const QString& engineeringReport);
    void configurationRead(const dm::ConfigDatabase& image);
    void eventsRead(const QByteArray& records, int count);
    // Blocks a reply brought: 7 the module list (238 bytes), 22 the radio
    // controller's record or backup, 72 the user codes, 74 a screen slot
    // (value = touch panel).
    void dataReceived(int code, int value, const QByteArray& bytes);
    // Texts a reply brought (25 SMS answer, 39 firmware information, 76 bus statistics).
    void textReceived(int code, const QString& text);
    // After each request's reply step: the code posted and its outcome (the
    // result word, 1 for success without one, or a negative value).
    void requestDone(int code, int result);
    void finished();
    // Why the connection could not be made, in words and without the attempt
    // counter: the port that did not open, the address that refused or kept
    // silent, the peer's answer, the panel that never identified. Sent for
    // every failed attempt; the last one is the reason when the task gives
    // up. Empty once a login went through: the problems before it are over.
    void connectProblem(const QString& cause);

private:
    void run();
    bool openChannel();
    bool logIn(::QTcpSocket& socket);
    void closeChannel();
    bool identify();
    void handle(const Request& r);
    void readStatus();
    // The panel's result word, waited for `ms` (times the result-wait factor).
    int32_t waitResult(int ms);
    // The link is the panel's USB port, or stands for it.
    bool usbLink() const;
    bool sleepFor(int ms); // false when asked to stop
    // Idle: until a request is posted, the task is asked to stop, or `ms` pass.
    void waitForWork(int ms);
    void beginOperation(ProgressMode mode);
    void endOperation();
    bool stopRequested() const;
    void say(const char* key, Beep beep = Beep::None, bool popup = true);
    void sayText(const QString& text, Beep beep = Beep::None, bool popup = true);
    QString text(const char* key) const;
    int receive(std::vector<uint8_t>& buffer, std::size_t capacity);
    int send(std::span<const uint8_t> bytes);
    void emitDone(int code, int result);

    // One try at an operation: done (whatever the answer says), or failed
    // on the way and worth another try.
    enum class Attempt { Done, Failed };
    // Status, configuration and event reads: tried again after a failed
    // transfer, up to the attempts, saying so.
    void repeatable(const Request& r);
    Attempt readStatus(bool lastTry);
    Attempt readConfiguration(bool lastTry);
    Attempt readEvents(const Request& r, bool lastTry);
    // Says that the operation goes on with attempt `next` (of the attempts)
    // because of `reasonKey`, and brings the link back in step first. False
    // when there is no attempt left or the task is stopping.
    bool nextAttempt(int next, const char* reasonKey);

    void writeConfiguration(const Request& r);
    enum class WriteOutcome { NotTaken, Answered, NoAnswer };
    WriteOutcome writeOnce(const WritePlan& plan, const ConfigDatabase& image, int32_t& result);
    // After a write with no result word: what the panel holds now.
    struct ReadBack {
        enum class Kind { Unknown, Holds, Refused } kind = Kind::Unknown;
        ConfigDatabase image; // Holds: the panel's image
    };
    ReadBack readBack(const ConfigDatabase& written, const VmpcKey& keyBefore);

    TaskOptions options_;
    // The window's language may change while the task runs.
    std::atomic<Lang> lang_;
    RequestQueue queue_;
    QThread* thread_ = nullptr;

    std::atomic<bool> running_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> portReady_{true};
    std::atomic<bool> writeFailed_{false};
    std::atomic<bool> identifyModulesPending_{true};
    std::atomic<bool> fullRewriteFlagged_{false};
    std::atomic<int> progressShadow_{0};

    OperationProgress progress_;
    ProgressMode operationMode_ = ProgressMode::Off;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<ConfigDatabase> baseline_;

    // Owned by the task's thread while it runs.
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<::QTcpSocket> socket_;
    std::unique_ptr<ByteChannel> channel_;
    std::unique_ptr<Xmodem> xm_;
    IdentifyInfo facts_;
    int statusPolls_ = 0;
    int failures_ = 0;
};

} // namespace dm

Q_DECLARE_METATYPE(dm::Beep)
Q_DECLARE_METATYPE(dm::ProgressMode)
Q_DECLARE_METATYPE(dm::SessionFacts)
Q_DECLARE_METATYPE(dm::PanelStatus)
Q_DECLARE_METATYPE(dm::ConfigDatabase)
