// The window's side of a panel session: owns the communication task and, in
// the demo mode, the built-in virtual panel; carries out connect, read, write
// and disconnect; follows the task's reports and turns them into typed
// signals for the shell and the pages. Every report is tagged with the task
// it came from, so one still queued from a stopped task is dropped.
#pragma once

#include "app/pages/ConnectionPage.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/ReviewDialog.h"

#include "core/config/Fields.h"
#include "core/config/ModuleCheck.h"
#include "link/net/Discovery.h"
#include "link/session/LinkTask.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace dm {
class Configuration;
class Settings;
} // namespace dm

namespace dm::app {

class DemoPanel;

// The panel's address for the local TCP/IP connection, as typed.
struct PanelAddress {
    QString host;
    int port = 0;
};

// The questions and notices a session needs from the window (the window's
// dialogs, which the tests answer).
class SessionHost {
public:
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    virtual void showError(const QString& title, const QString& text) = 0;
    virtual std::optional<PanelAddress> askAddress(const QString& title, const QString& host, int port) = 0;
    virtual std::optional<QString> askText(const QString& title, const QString& label, const QString& preset,
                                           int maxLength) = 0;
    virtual void popup(const QString& text) = 0;
    // A list to look at (the settings check's problems, the changes a write
    // makes); true when the user goes ahead.
    virtual bool askReview(const ReviewList& review) = 0;
    // Two modules number their inputs (or outputs) from the same index: the
    // numbering window of that kind; true when the installer saved it.
    virtual bool fixModuleNumbering(RangeKind kind) = 0;

protected:
    ~SessionHost() = default;
};

class SessionController : public QObject {
    Q_OBJECT
public:
    struct Options {
        UsbDiscovery::Lister usbLister;  // empty: the system's serial ports
        int demoBaudRate = 460800;       // the virtual panel's pace
        double linkTimeScale = 1.0;      // the task's pauses, and the demo link's waits on both ends, times this (tests)
        int fatalLoginPauseMs = 5000;    // after a fatal login answer, before the task ends
    };
    // What the connection page says about the connection to make.
    struct ConnectForm {
        Mode mode = Mode::Demo;
        QString boardId;
        QString tcpKey;
    };

    SessionController(SessionHost& host, Configuration& config, Settings& settings, Options options,
                      QObject* parent = nullptr);
    ~SessionController() override;

    // Connects, or (with a task running) disconnects.
    void connectCommand(const ConnectForm& form);
    void readCommand(const QString& password);
    // The checks, the list of changes against what the panel holds (or the
    // question when nothing changed), then the write.
    // `pageProblems`: what the pages could not store (an error stops the write).
    void writeCommand(std::vector<fields::Problem> pageProblems = {});
    void switchOutput(int index, bool on);
    // Clears the queue first when `clearQueue`.
    void post(Request request, bool clearQueue);
    // Ends the task (and with it the session) at once.
    void stop();

    // Ends the task and the demo's virtual panel (the window closes).
    void shutDown();

    // The panel menu's option: the task asks the panel for its modules.
    void setSearchModules(bool on) { searchModules_ = on; }
    // The language of the link's messages (a running task's too).
    void setLanguage(Lang lang);

    // USB discovery (while no session is up and the user has not picked a
    // port by hand); the window looks every few seconds.
    UsbChange lookForUsb();
    // The user picked a port of the list: the USB connection opens that one.
    void choosePort(const QString& name);
    const UsbDiscovery& usb() const { return *usb_; }
    bool usbPanelReady() const { return portReady_; }
    // The panel said it has no valid board ID: asks once per run, and stores it.
    void checkBoardId();
    // A panel found on the LAN: the direct connection offers its address.
    void setLastHost(const QString& host) { lastHost_ = host; }

    LinkTask* task() const { return task_.get(); }
    DemoPanel* demoPanel() const { return demo_.get(); }
    bool isRunning() const { return task_ != nullptr; }
    bool isConnected() const { return connected_; }
    bool isDisconnecting() const { return disconnecting_; }
    Mode activeMode() const { return activeMode_; }
    Lamp lamp() const { return lamp_; }
    // The identified panel (none until identify, and after the link is lost).
    const std::optional<IdentifyInfo>& identified() const { return identify_; }
    QString lastHost() const { return lastHost_; }
    int progressPercent() const { return task_ ? task_->progressPercent() : 0; }

signals:
    // A task has started and waits for the panel.
    void taskStarted();
    // The read and write commands (and the pages' panel commands) can be used.
    void commandsEnabled(bool on);
    void connected(const dm::SessionFacts& facts);
    void linkLost();
    // A local session closes: the panel has been asked to restart.
    void disconnecting();
    // The task has ended; `closedByUser`: by the disconnect command.
    void ended(bool closedByUser);
    void lampChanged(dm::app::Lamp lamp);
    // The task's own reports (none while a session closes, but errors).
    void message(const QString& text, dm::Beep beep, bool popup);
    void progressMode(dm::ProgressMode mode);
    // A message of the session's own for the status line (a passing one
    // when `transient`), and an error of its own, which stands.
    void notice(const QString& text, bool transient);
    void problem(const QString& text);
    // A command has been posted.
    void commandPosted();
    // The board ID the user gave the panel.
    void boardIdStored(const QString& boardId);

    // The panel's replies.
    void statusUpdated(const dm::PanelStatus& status, const QString& engineeringReport);
    void configurationRead(const dm::ConfigDatabase& image);
    // The write's outcome: the result word, or 0 when nothing was sent.
    void configurationWritten(int result);
    void eventsRead(const QByteArray& records, int count);
    // The module list of request 7 (238 bytes).
    void modulesFound(const QByteArray& list);
    // Data a page's request brought (the screens of request 74, …): the
    // request's code and value, and the bytes.
    void dataArrived(int code, int value, const QByteArray& bytes);

private:
    void startTask(TaskOptions options);
    void disconnectLocal();
    void finishDisconnect();
    void onConnected(const SessionFacts& facts);
    void onLinkLost();
    void onRequestDone(int code, int result);
    void setLamp(Lamp lamp);
    void fail(const QString& text);
    // The configuration keeps the image the panel was last known to hold.
    void syncBaseline();
    // Shows what the write changes against that image; true: go on.
    bool confirmChanges(const ConfigDatabase& image, bool askedNotRead);

    SessionHost& host_;
    Configuration& config_;
    Settings& settings_;
    Options options_;

    std::unique_ptr<LinkTask> task_;
    std::unique_ptr<DemoPanel> demo_;
    std::atomic<bool> portReady_{false};
    std::unique_ptr<UsbDiscovery> usb_;
    BoardIdQuestion boardQuestion_;
    std::optional<IdentifyInfo> identify_;
    Mode activeMode_ = Mode::Usb;
    int session_ = 0;         // counts task starts; reports of an older task are dropped
    bool connected_ = false;
    bool stopping_ = false;
    bool disconnecting_ = false; // a local session is being closed (the panel restarts)
    bool usbRetry_ = true;
    bool readingConfiguration_ = false;
    bool searchModules_ = false;
    QString lastHost_ = QStringLiteral("127.0.0.1");
    int lastPort_ = login::PanelPort;
    Lamp lamp_ = Lamp::Off;
    QTimer disconnectTimer_; // the longest a closing session waits for the panel
};

} // namespace dm::app
