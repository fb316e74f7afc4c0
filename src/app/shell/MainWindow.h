// The main window, the shell: the window, its menus and toolbar, the
// navigation list and the pages (built from the page registry), the file
// commands and the settings. The panel session lives in SessionController,
// the status bar in StatusBar; the window routes its commands to them.
#pragma once

#include "app/pages/ConnectionPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/Page.h"
#include "app/shell/SessionController.h"
#include "app/shell/StatusBar.h"

#include "core/config/Configuration.h"
#include "core/config/SmsCentres.h"
#include "link/net/Discovery.h"
#include "link/session/LinkTask.h"
#include "link/session/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QMessageBox;
class QProgressBar;
class QStackedWidget;
class QUrl;

namespace dm::app {

class ObjectDataWindow;
class StoreLinksWindow;

class DemoPanel;
class DiagramEditorBridge;
class LanScanner;
class LineDetectionWindow;
class ModulesWindow;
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
    QString diagramEditorDir;              // the diagram editor's socket folder; empty: the user's runtime folder
    // The folder whose logic/*.txt hold the logic creator's pick lists; unset:
    // the first of $DRAVALON_DATA, "data" beside the program and the source tree's that has them all.
    std::optional<QString> logicListsDir;
};

class MainWindow : public QMainWindow, protected SessionHost {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    using Lamp = ::dm::app::Lamp;
    using PanelAddress = ::dm::app::PanelAddress;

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
    ConfigEditing& editing() { return *editing_; }
    Settings& settings() { return *settings_; }
    SessionController& session() const { return *session_; }
    LinkTask* task() const { return session_->task(); }
    DemoPanel* demoPanel() const { return session_->demoPanel(); }
    bool isConnected() const { return session_->isConnected(); }
    bool isDisconnecting() const { return session_->isDisconnecting(); }
    QProgressBar* progressBar() const { return statusBar_->progressBar(); }
    QAction* readAction() const { return readAct_; }
    QAction* writeAction() const { return writeAct_; }
    QAction* connectAction() const { return connectAct_; }
    QAction* undoAction() const { return undoAct_; }
    QAction* redoAction() const { return redoAct_; }
    ConnectionPage* connectionPage() const { return connection_; }
    LiveViews* liveViews() const { return context_->liveViews; }
    // The module windows, once opened (null before).
    ModulesWindow* modulesWindow() const;
    LineDetectionWindow* lineDetectionWindow() const;
    EventsPage* eventsPage() const { return events_; }
    // The diagram editor's link; null once the window is closing.
    DiagramEditorBridge* diagramEditor() const { return diagramEditor_; }
    // The page of this registry id; nullptr when there is none.
    Page* page(std::string_view id) const;
    QString statusText() const { return statusBar_->text(); }
    // An error stands in the status line (the clear timer leaves it).
    bool statusIsError() const { return statusBar_->isError(); }
    Lamp lamp() const { return session_->lamp(); }
    QString lastPopup() const { return lastPopup_; }
    QString currentFileName() const { return fileName_; }
    QLabel* versionsLabel() const { return statusBar_->versionsLabel(); }
    QLabel* boardIdLabel() const { return statusBar_->boardIdLabel(); }
    QLabel* modemLabel() const { return statusBar_->modemLabel(); }
    QLabel* languageLabel() const { return statusBar_->languageLabel(); }
    QLabel* lanLabel() const { return statusBar_->lanLabel(); }
    QLabel* usbLabel() const { return statusBar_->usbLabel(); }
    // The address the direct connection offers first.
    QString lastHost() const { return session_->lastHost(); }
    const std::vector<SmsCentre>& smsCentres() const { return smsCentres_; }
    void showPage(const QString& objectName);
    QList<QAction*> menuActions() const;
    // Set by a component that must end the program at once.
    void setCloseWithoutAsking(bool on) { closeWithoutAsking_ = on; }

    void setStatusText(const QString& text, bool transient = false);
    // Plain text only; texts of 5 characters or fewer are not shown.
    void popup(const QString& text) override;

public slots:
    // The module commands (the modules page's buttons): read the panel's
    // module list; the numbering windows; the wired input detection, while a
    // status record of the panel is at hand.
    void detectModules();
    void editInputNumbering();
    void editOutputNumbering();
    void openLineDetection();
    // The QR code windows of the mobile application.
    ObjectDataWindow* openObjectData();
    StoreLinksWindow* openStoreLinks();

signals:
    void sessionConnected();
    void sessionEnded();
    // The diagram editor identified itself, or went (closed, or silent).
    void diagramEditorConnected(bool connected);
    // A script the diagram editor sent (UTF-8 decoded, as it came).
    void diagramScriptReceived(const QString& script);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Dialogs, overridable so the tests can answer them.
    bool askYesNo(const QString& title, const QString& text) override;
    void showError(const QString& title, const QString& text) override;
    virtual void showInfo(const QString& text);
    virtual bool openUrl(const QUrl& url);
    virtual QString askOpenFileName(const QString& preset);
    virtual QString askSaveFileName(const QString& preset);
    std::optional<QString> askText(const QString& title, const QString& label, const QString& preset,
                                   int maxLength) override;
    // The address and port of the panel (the address may also be typed as HOST:PORT).
    std::optional<PanelAddress> askAddress(const QString& title, const QString& host, int port) override;
    bool fixModuleNumbering(RangeKind kind) override;
    // The configuration has changes that were neither saved nor written.
    enum class Unsaved { Save, Discard, Cancel };
    virtual Unsaved askUnsaved(const QString& text);
    bool askReview(const ReviewList& review) override;

private:
    void buildActions();
    void buildMenus();
    void buildPages();
    void connectSession();
    void retranslate();
    void loadSettings();
    void saveSettings();
    void loadSmsCentres();
    void loadLogicLists();

    void onConnected(const SessionFacts& facts);
    void onSessionEnded(bool closedByUser);
    void onTaskMessage(const QString& text, Beep beep, bool pop);
    void onConfigurationRead(const ConfigDatabase& image);
    void onModuleList(const QByteArray& list);
    void connectModuleCommands();
    void connectLogicPages();
    void setLineMeasurements(const std::optional<std::array<uint16_t, 32>>& lines);
    void setLinkCommandsEnabled(bool on);
    void showTick();
    void showConfiguration();
    // The pages' problems that stop a save or a write come back.
    std::vector<fields::Problem> storePages();
    void showVersions(const PanelVersions& v, const BoardId& boardId, int languageVariant);
    void showStatusError(const QString& text);
    bool saveTo(bool ask);
    // Before the configuration is replaced or the window closes: asks about
    // unsaved changes. False: the user cancelled (or the save failed).
    bool settleUnsaved();
    void loadPath(const QString& path);
    void onRecordsChanged(const std::vector<Sec>& sections, QObject* origin);
    void onConfigurationWritten(int result);
    void updateCaption();
    void updateUndoActions();

    MainWindowOptions options_;
    std::unique_ptr<Settings> settings_;
    Configuration config_;
    std::unique_ptr<ConfigEditing> editing_;
    std::vector<SmsCentre> smsCentres_;

    StatusBar* statusBar_ = nullptr;
    std::unique_ptr<SessionController> session_;
    std::unique_ptr<PageContext> context_;
    std::unique_ptr<LanScanner> lanScanner_;
    DiagramEditorBridge* diagramEditor_ = nullptr; // a child; gone once the window closes
    bool closeWithoutAsking_ = false;
    bool askForName_ = true;
    bool closing_ = false;
    QString fileName_ = QStringLiteral("config.rpn");
    QString lastPopup_;

    // Actions.
    QAction* newAct_ = nullptr;
    QAction* openAct_ = nullptr;
    QAction* saveAct_ = nullptr;
    QAction* saveAsAct_ = nullptr;
    QAction* exitAct_ = nullptr;
    QAction* undoAct_ = nullptr;
    QAction* redoAct_ = nullptr;
    QAction* addModuleAct_ = nullptr;
    QAction* removeModuleAct_ = nullptr;
    QAction* connectAct_ = nullptr;
    QAction* readAct_ = nullptr;
    QAction* writeAct_ = nullptr;
    QAction* searchAct_ = nullptr;
    QAction* readAfterAct_ = nullptr;
    QAction* objectDataAct_ = nullptr;
    QAction* storeLinksAct_ = nullptr;
    QAction* checkUpdatesAct_ = nullptr;
    QAction* manualAct_ = nullptr;
    QAction* homeAct_ = nullptr;
    QAction* aboutAct_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QAction* polishAct_ = nullptr;
    QAction* englishAct_ = nullptr;
    QAction* slovakAct_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* panelMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;

    // Pages, in the registry's order; the ones the shell itself works with.
    QTreeWidget* nav_ = nullptr;
    static constexpr int NavPageRole = Qt::UserRole + 1; // the page's index; -1 on a group heading
    QList<QTreeWidgetItem*> navItems_;                   // per page, in the registry's order
    QList<QPair<QTreeWidgetItem*, std::string_view>> navHeadings_;
    QStackedWidget* stack_ = nullptr;
    QList<Page*> pages_;
    QList<std::string_view> pageIds_;
    ConnectionPage* connection_ = nullptr;
    EventsPage* events_ = nullptr;

    QPointer<QLabel> popup_;
    QPointer<ModulesWindow> modulesWindow_;
    QPointer<LineDetectionWindow> lineWindow_;
    std::optional<std::array<uint16_t, 32>> lastLines_; // of the last status record
    std::array<uint8_t, 4> lastIp_{}; // the panel's address in the last status record; zero: none
    QPointer<ObjectDataWindow> objectDataWindow_;
    QPointer<StoreLinksWindow> storeLinksWindow_;

    QTimer showTimer_;
    QTimer popupTimer_;
};

} // namespace dm::app
