// The main window: owns the configuration being edited, the connection to
// the panel (the communication task and, in demo mode, the built-in virtual
// panel), the program settings, the status bar and the pop-up, and routes
// the menu commands.
#pragma once

#include "app/pages/ConnectionPage.h"
#include "app/shell/UiText.h"

#include "core/config/Configuration.h"
#include "core/config/SmsCentres.h"
#include "link/net/Discovery.h"
#include "link/session/LinkTask.h"
#include "link/session/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMessageBox;
class QProgressBar;
class QStackedWidget;
class QUrl;

namespace dm::app {

class DemoPanel;
class LanScanner;
class EventsPage;
class LiveViews;

struct MainWindowOptions {
    QString settingsPath;            // empty: the default config.ini
    UsbDiscovery::Lister usbLister;  // empty: the system's serial ports
    int demoBaudRate = 460800;       // the virtual panel's pace
    double linkTimeScale = 1.0;      // the task's pauses, and the demo link's waits on both ends, times this (tests)
    // LAN discovery: empty takes [Discovery] from the settings; the pause
    // between two looks.
    std::optional<LanDiscoveryOptions> lanOptions;
    int lanPauseMs = 10000;
    bool splash = false;
    int fatalLoginPauseMs = 5000;          // after a fatal login answer, before the task ends
    int messageClearMs = 2000;             // a passing status message goes after this
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The connection lamp (the connect action's icon and the blinking ball):
    // green only once the panel has been identified.
    enum class Lamp { Off, Waiting, Connected };
    // The panel's address for the local TCP/IP connection, as typed.
    struct PanelAddress {
        QString host;
        int port = 0;
    };

    // Menu commands.
    void newConfiguration();
    void openFile();
    // Loads this file (the open command after its dialog; a dropped file; the command line).
    void openPath(const QString& path);
    bool saveFile();
    bool saveFileAs();
    void connectCommand();
    void readCommand();
    void writeCommand();
    void switchLanguage(Lang lang);

    // What the window shows and holds (for the tests and the screenshots).
    Configuration& config() { return config_; }
    Settings& settings() { return *settings_; }
    LinkTask* task() const { return task_.get(); }
    DemoPanel* demoPanel() const { return demo_.get(); }
    bool isConnected() const { return connected_; }
    bool isDisconnecting() const { return disconnecting_; }
    QProgressBar* progressBar() const { return progress_; }
    QAction* readAction() const { return readAct_; }
    QAction* writeAction() const { return writeAct_; }
    QAction* connectAction() const { return connectAct_; }
    ConnectionPage* connectionPage() const { return connection_; }
    LiveViews* liveViews() const { return views_; }
    EventsPage* eventsPage() const { return events_; }
    QString statusText() const;
    // An error stands in the status line (the clear timer leaves it).
    bool statusIsError() const { return statusError_; }
    Lamp lamp() const { return lamp_; }
    QString lastPopup() const { return lastPopup_; }
    QString currentFileName() const { return fileName_; }
    QLabel* versionsLabel() const { return versionsLabel_; }
    QLabel* boardIdLabel() const { return boardLabel_; }
    QLabel* modemLabel() const { return modemLabel_; }
    QLabel* languageLabel() const { return languageLabel_; }
    QLabel* lanLabel() const { return lanLabel_; }
    QLabel* usbLabel() const { return usbLabel_; }
    // The address the direct connection offers first.
    QString lastHost() const { return lastHost_; }
    const std::vector<SmsCentre>& smsCentres() const { return smsCentres_; }
    void showPage(const QString& objectName);
    QList<QAction*> menuActions() const;
    // Set by a component that must end the program at once.
    void setCloseWithoutAsking(bool on) { closeWithoutAsking_ = on; }

    void setStatusText(const QString& text, bool transient = false);
    // Plain text only; texts of 5 characters or fewer are not shown.
    void popup(const QString& text);

signals:
    void sessionConnected();
    void sessionEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Dialogs, overridable so the tests can answer them.
    virtual bool askYesNo(const QString& title, const QString& text);
    virtual void showError(const QString& title, const QString& text);
    virtual void showInfo(const QString& text);
    virtual bool openUrl(const QUrl& url);
    virtual QString askOpenFileName(const QString& preset);
    virtual QString askSaveFileName(const QString& preset);
    virtual std::optional<QString> askText(const QString& title, const QString& label, const QString& preset,
                                           int maxLength);
    // The address and port of the panel (the address may also be typed as HOST:PORT).
    virtual std::optional<PanelAddress> askAddress(const QString& title, const QString& host, int port);
    // The modules the panel reported, against those the configuration supervises.
    virtual void showModules(const QString& text);

private:
    void buildActions();
    void buildMenus();
    void buildPages();
    void buildStatusBar();
    void retranslate();
    void loadSettings();
    void saveSettings();
    void loadSmsCentres();

    void startTask(TaskOptions options);
    void stopTask();
    void disconnectLocal();
    void finishDisconnect();
    void onConnected(const SessionFacts& facts);
    void onLinkLost();
    void onTaskMessage(const QString& text, Beep beep, bool pop);
    void onProgressMode(ProgressMode mode);
    void onConfigurationRead(const ConfigDatabase& image);
    void onRequestDone(int code, int result);
    void onModuleList(const QByteArray& list);
    void post(Request r, bool clearQueue);
    void setLinkCommandsEnabled(bool on);
    void showTick();
    void ballTick();
    void showConfiguration();
    void showVersions(const PanelVersions& v, const BoardId& boardId, int languageVariant);
    void beep(Beep kind);
    void showStatusError(const QString& text);
    void setLamp(Lamp lamp);
    void fitStatusFields();
    bool saveTo(bool ask);
    bool confirmFullWrite();

    MainWindowOptions options_;
    std::unique_ptr<Settings> settings_;
    Configuration config_;
    std::vector<SmsCentre> smsCentres_;

    std::unique_ptr<LinkTask> task_;
    std::unique_ptr<DemoPanel> demo_;
    std::unique_ptr<LanScanner> lanScanner_;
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
    bool askReadPending_ = false;
    bool closeWithoutAsking_ = false;
    bool askForName_ = true;
    bool closing_ = false;
    QString fileName_ = QStringLiteral("config.rpn");
    QString lastHost_ = QStringLiteral("127.0.0.1");
    int lastPort_ = login::PanelPort;
    QString lastPopup_;
    int ballPhase_ = 0;
    bool statusError_ = false;
    Lamp lamp_ = Lamp::Off;

    // Actions.
    QAction* newAct_ = nullptr;
    QAction* openAct_ = nullptr;
    QAction* saveAct_ = nullptr;
    QAction* saveAsAct_ = nullptr;
    QAction* exitAct_ = nullptr;
    QAction* connectAct_ = nullptr;
    QAction* readAct_ = nullptr;
    QAction* writeAct_ = nullptr;
    QAction* searchAct_ = nullptr;
    QAction* readAfterAct_ = nullptr;
    QAction* checkUpdatesAct_ = nullptr;
    QAction* manualAct_ = nullptr;
    QAction* homeAct_ = nullptr;
    QAction* aboutAct_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QAction* polishAct_ = nullptr;
    QAction* englishAct_ = nullptr;
    QAction* slovakAct_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* panelMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;

    // Pages.
    QListWidget* nav_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QList<Page*> pages_;
    ConnectionPage* connection_ = nullptr;
    LiveViews* views_ = nullptr;
    EventsPage* events_ = nullptr;

    // Status bar.
    QLabel* messageLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* ballLabel_ = nullptr;
    QLabel* versionsLabel_ = nullptr;
    QLabel* boardLabel_ = nullptr;
    QLabel* modemLabel_ = nullptr;
    QLabel* languageLabel_ = nullptr;
    QLabel* serviceLabel_ = nullptr;
    QLabel* lanLabel_ = nullptr;
    QLabel* usbLabel_ = nullptr;
    QPointer<QLabel> popup_;
    QPointer<QMessageBox> modulesBox_;

    QTimer showTimer_;
    QTimer messageClearTimer_;
    QTimer progressTimer_;
    QTimer ballTimer_;
    QTimer popupTimer_;
    QTimer disconnectTimer_; // the longest a closing session waits for the panel
};

} // namespace dm::app
