/*
 * Builds the main window and ties its parts together. The settings, language and word lists are
 * loaded first; then the actions, menus, pages from the page registry, the session controller and
 * the status bar are built, all sharing one Configuration through a PageContext. Edits go through
 * ConfigEditing, whose change signals refresh the pages, the caption and the undo commands. File
 * commands store the pages into the configuration before saving, and a read from the panel
 * replaces it once unsaved edits are settled. A three-second timer looks for a panel on USB, an
 * optional LAN scanner and the diagram editor bridge run beside it, and closing stops them all
 * before the session shuts down.
 */
#include "app/shell/MainWindow.h"

#include "app/dialogs/LineDetectionWindow.h"
#include "app/dialogs/MobileQrWindows.h"
#include "core/config/editors/CommEditors.h"
#include "app/dialogs/ModulesWindow.h"
#include "app/dialogs/NumberingWindow.h"
#include "app/pages/ConfigLabels.h"
#include "app/pages/InputEditorPage.h"
#include "app/pages/EventsPage.h"
#include "app/pages/LiveViews.h"
#include "app/pages/LogicScriptPage.h"
#include "app/pages/SimulatorPage.h"
#include "app/pages/ModulesPage.h"
#include "app/pages/TouchPanelPage.h"
#include "app/shell/DemoPanel.h"
#include "app/shell/DiagramEditorBridge.h"
#include "app/shell/LanScanner.h"
#include "app/shell/PageRegistry.h"
#include "app/shell/WriteChecks.h"

#include "core/config/ConfigFile.h"
#include "core/status/Troubles.h"
#include "core/config/FactoryDefaults.h"
#include "core/logic/ScriptGenerator.h"
#include "core/text/Localisation.h"
#include "core/text/Texts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QShortcut>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QTreeWidget>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

// Problems in the language table and in the LAN discovery settings are logged under this category.
Q_LOGGING_CATEGORY(lcShell, "dravalon.app")

namespace dm::app {

namespace {

// The caption's version: four numbers, most significant first.
QString captionVersion()
{
    QStringList parts = QStringLiteral(DM_VERSION_STRING).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    QStringList nums;
    for (int i = 0; i < 4; ++i)
        nums << QString::number(parts[i].toUInt());
    return nums.join(QLatin1Char('.'));
}

QString dataDir()
{
    // An environment variable, when set and non-empty, replaces the data folder beside the
    // executable; the manual, the SMS centre list and the logic lists are read from the result.
    const QByteArray env = qgetenv("DRAVALON_DATA");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

Lang langFromNumber(int n)
{
    // 1, and any number other than 2 or 3, gives Polish, so a missing or bad LANGID/ID falls back
    // to it.
    return n == 2 ? Lang::English : n == 3 ? Lang::Slovak : Lang::Polish;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The platform's keys for a standard command; some Linux desktops define none
// for a few of them (Save As, Quit), and then the usual key.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    // The usual key is used only when the platform lists no binding at all; a non-empty platform
    // list stands even if it lacks that key.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence>{usual} : keys;
}

} // namespace

// The order below matters: the language is set before the table and the captions are read, the
// context needs the session and the status bar, and the pages need the context.
MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("MainWindow"));
    // Settings, then the language, then the language table.
    settings_ = std::make_unique<Settings>(options_.settingsPath.isEmpty() ? Settings::defaultPath() : options_.settingsPath);
    loadSettings();
    // Problems in the table are only logged; the window opens with whatever the table holds.
    const LanguageTableLoad table = loadLanguageTable();
    for (const QString& p : table.problems)
        qCWarning(lcShell) << "language table:" << p;

    // ConfigEditing wraps config_ for undo and change signals; it must exist before updateCaption,
    // which reads its modified flag.
    editing_ = std::make_unique<ConfigEditing>(config_);
    updateCaption();
    loadSmsCentres();
    loadLogicLists();
    setWindowIcon(dotIcon(QColor(0x2e, 0x7d, 0x32)));

    buildActions();
    buildMenus();
    statusBar_ = new StatusBar(options_.messageClearMs);
    // The session gets the window as its SessionHost, the shared configuration and settings, plus
    // the USB lister, demo baud rate, time scale and pause after a fatal login from the window's
    // options.
    session_ = std::make_unique<SessionController>(
        static_cast<SessionHost&>(*this), config_, *settings_,
        SessionController::Options{options_.usbLister, options_.demoBaudRate, options_.linkTimeScale,
                                   options_.fatalLoginPauseMs});
    // The status bar asks the session for the percentage through this callback instead of being
    // told it.
    statusBar_->setProgressSource([this] { return session_->progressPercent(); });
    // The session starts with the menu's restored check state and then follows each toggle.
    session_->setSearchModules(searchAct_->isChecked());
    connect(searchAct_, &QAction::toggled, session_.get(), &SessionController::setSearchModules);
    context_ = std::make_unique<PageContext>(PageContext{*this, config_, *settings_, *session_, *statusBar_, *editing_});
    buildPages();
    setStatusBar(statusBar_);
    connectSession();
    connectModuleCommands();
    connect(editing_.get(), &ConfigEditing::recordsChanged, this, &MainWindow::onRecordsChanged);
    connect(editing_.get(), &ConfigEditing::modifiedChanged, this, &MainWindow::updateCaption);
    connect(editing_.get(), &ConfigEditing::historyChanged, this, &MainWindow::updateUndoActions);

    // A new configuration to start from; the passwords come from the settings.
    {
        // The factory defaults depend on the language, so this runs only after loadSettings has
        // set it.
        const FactoryOptions f = settings_->factoryOptions(language());
        ::dm::newConfiguration(config_, f);
    }
    // The password field gets Defaults/CommPassword from the settings, or a built-in value when
    // the key is absent.
    connection_->passwordField()->setText(
        settings_->raw().value(QStringLiteral("Defaults/CommPassword"), QStringLiteral("640287")).toString());
    showConfiguration();

    // The demo mode is chosen until a panel shows up on USB, so the program
    // shows a working panel on any machine. The first look for the panel's
    // port comes right after the window is up (it selects the USB mode).
    connection_->setPorts({}, {});
    connection_->setMode(Mode::Demo);
    // A zero-delay shot makes the first USB look as soon as the event loop runs, instead of after
    // the first three-second interval.
    QTimer::singleShot(0, this, &MainWindow::showTick);

    // Every three seconds the USB port list is refreshed and the board id is checked.
    showTimer_.setInterval(3000);
    connect(&showTimer_, &QTimer::timeout, this, &MainWindow::showTick);
    showTimer_.start();
    // The popup hides two seconds after it was last shown; each popup() call restarts this
    // single-shot timer.
    popupTimer_.setInterval(2000);
    popupTimer_.setSingleShot(true);
    connect(&popupTimer_, &QTimer::timeout, this, [this] {
        if (popup_)
            popup_->hide();
    });

    // Read and write stay disabled until the session reports commandsEnabled.
    setLinkCommandsEnabled(false);
    // Every text is set here, after the pages exist, because retranslate touches every action,
    // page and navigation item.
    retranslate();
    // Pages scroll inside their area, the status bar drops the panel's facts it
    // has no room for: below this nothing else would fit.
    setMinimumSize(640, 480);
    resize(1100, 720);
    // Saved geometry, when there is any, replaces the default size; an empty value leaves
    // 1100×720.
    restoreGeometry(settings_->raw().value(QStringLiteral("Window/Geometry")).toByteArray());
    setAcceptDrops(true);
    // Ctrl+1 … Ctrl+9: the pages in the order of the list.
    for (int i = 0; i < pages_.size() && i < 9; ++i) {
        // Qt::Key_1 + i gives Ctrl+1 for the first page up to Ctrl+9 for the ninth; pages after
        // the ninth get no shortcut.
        auto* sc = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        connect(sc, &QShortcut::activated, this, [this, i] { nav_->setCurrentItem(navItems_[i]); });
    }

    // The local network scanner, when LAN discovery is switched on.
    QStringList lanProblems;
    // Options passed to the window take precedence over the settings; problems in the settings are
    // logged, and the scanner runs only with discovery on and at least one target.
    const LanDiscoveryOptions lan = options_.lanOptions ? *options_.lanOptions
                                                        : LanDiscoveryOptions::fromSettings(*settings_, &lanProblems);
    for (const QString& p : lanProblems)
        qCWarning(lcShell) << "discovery:" << p;
    if (lan.enabled && !lan.targets.isEmpty()) {
        lanScanner_ = std::make_unique<LanScanner>(lan, options_.lanPauseMs);
        // A found panel only becomes the session's last host and a mark in the status bar; no
        // connection is opened from here.
        connect(lanScanner_.get(), &LanScanner::found, this, [this](const QString& address, const QString& answer) {
            session_->setLastHost(address);
            statusBar_->setLanMark(address, answer);
        });
        lanScanner_->start();
    }

    // The diagram editor's socket, for as long as the window is open.
    diagramEditor_ = new DiagramEditorBridge(*this, {options_.diagramEditorDir, options_.linkTimeScale});
    connect(diagramEditor_, &DiagramEditorBridge::editorConnected, this, &MainWindow::diagramEditorConnected);
    connect(diagramEditor_, &DiagramEditorBridge::scriptReceived, this, &MainWindow::diagramScriptReceived);
    // The bridge's signals are forwarded to the window's own signals above, and connectLogicPages
    // connects those onward to the logic pages.
    connectLogicPages();
}

MainWindow::~MainWindow()
{
    // The threads end before anything they use goes; the diagram editor's
    // link asks the window for its lists and state.
    delete diagramEditor_;
    // stop() returns only once the scanner thread has ended.
    if (lanScanner_)
        lanScanner_->stop();
    session_->shutDown();
}

// ---------------------------------------------------------------- building

void MainWindow::buildActions()
{
    // Makes an action owned by the window; SP_CustomBase stands for no standard icon.
    auto make = [this](QStyle::StandardPixmap icon) {
        auto* a = new QAction(this);
        if (icon != QStyle::SP_CustomBase)
            a->setIcon(style()->standardIcon(icon));
        return a;
    };
    newAct_ = make(QStyle::SP_FileIcon);
    newAct_->setShortcuts(standardKeys(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)));
    connect(newAct_, &QAction::triggered, this, &MainWindow::newConfiguration);
    openAct_ = make(QStyle::SP_DialogOpenButton);
    openAct_->setShortcuts(standardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    connect(openAct_, &QAction::triggered, this, &MainWindow::openFile);
    saveAct_ = make(QStyle::SP_DialogSaveButton);
    saveAct_->setShortcuts(standardKeys(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    connect(saveAct_, &QAction::triggered, this, &MainWindow::saveFile);
    saveAsAct_ = make(QStyle::SP_CustomBase);
    saveAsAct_->setShortcuts(standardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    connect(saveAsAct_, &QAction::triggered, this, &MainWindow::saveFileAs);
    exitAct_ = make(QStyle::SP_CustomBase);
    exitAct_->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // Quit goes through close(), so closeEvent's questions and shutdown run for it as well.
    connect(exitAct_, &QAction::triggered, this, &QWidget::close);

    // Undo and redo: the theme's icons where there is a theme.
    undoAct_ = new QAction(QIcon::fromTheme(QStringLiteral("edit-undo"), style()->standardIcon(QStyle::SP_ArrowBack)),
                           QString(), this);
    undoAct_->setObjectName(QStringLiteral("undoAction"));
    undoAct_->setShortcuts(standardKeys(QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z)));
    // Undo and redo act on ConfigEditing's history; their texts and enabled state are kept by
    // updateUndoActions.
    connect(undoAct_, &QAction::triggered, this, [this] { editing_->undo(); });
    redoAct_ = new QAction(QIcon::fromTheme(QStringLiteral("edit-redo"), style()->standardIcon(QStyle::SP_ArrowForward)),
                           QString(), this);
    redoAct_->setObjectName(QStringLiteral("redoAction"));
    // Both usual keys, whatever the platform lists.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // Ctrl+Shift+Z and Ctrl+Y are added only when missing, so no key is bound twice.
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redoKeys.contains(k))
            redoKeys << k;
    redoAct_->setShortcuts(redoKeys);
    connect(redoAct_, &QAction::triggered, this, [this] { editing_->redo(); });
    // The module commands get their handlers in connectModuleCommands, and only when the modules
    // page exists.
    addModuleAct_ = new QAction(this);
    addModuleAct_->setObjectName(QStringLiteral("addModuleAction"));
    removeModuleAct_ = new QAction(this);
    removeModuleAct_->setObjectName(QStringLiteral("removeModuleAction"));

    // The connect action starts with a grey dot; each lampChanged replaces it with the lamp's
    // icon.
    connectAct_ = new QAction(dotIcon(Qt::gray), QString(), this);
    connectAct_->setObjectName(QStringLiteral("connectAction"));
    connectAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(connectAct_, &QAction::triggered, this, &MainWindow::connectCommand);
    readAct_ = make(QStyle::SP_ArrowDown);
    readAct_->setObjectName(QStringLiteral("module_read"));
    readAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(readAct_, &QAction::triggered, this, &MainWindow::readCommand);
    writeAct_ = make(QStyle::SP_ArrowUp);
    writeAct_->setObjectName(QStringLiteral("module_write"));
    writeAct_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(writeAct_, &QAction::triggered, this, &MainWindow::writeCommand);

    searchAct_ = new QAction(this);
    searchAct_->setCheckable(true);
    readAfterAct_ = new QAction(this);
    readAfterAct_->setCheckable(true);
    objectDataAct_ = new QAction(this);
    objectDataAct_->setObjectName(QStringLiteral("appsettings"));
    connect(objectDataAct_, &QAction::triggered, this, &MainWindow::openObjectData);
    storeLinksAct_ = new QAction(this);
    storeLinksAct_->setObjectName(QStringLiteral("QRCodeAPKButton"));
    connect(storeLinksAct_, &QAction::triggered, this, &MainWindow::openStoreLinks);
    checkUpdatesAct_ = new QAction(this);
    checkUpdatesAct_->setCheckable(true);
    // The three checkable options are restored from these keys here and written back under the
    // same keys in saveSettings.
    const auto& s = settings_->raw();
    searchAct_->setChecked(s.value(QStringLiteral("DEVICES/SEARCH"), false).toBool());
    readAfterAct_->setChecked(s.value(QStringLiteral("DEVICES/READAFERCNNT"), false).toBool());
    checkUpdatesAct_->setChecked(s.value(QStringLiteral("CHECKNW/NW"), false).toBool());

    // The exclusive group keeps one language checked; the checked one is the language loadSettings
    // has already set.
    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);
    auto langAction = [this](Lang l) {
        auto* a = new QAction(this);
        a->setCheckable(true);
        a->setChecked(language() == l);
        languageGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, l] { switchLanguage(l); });
        return a;
    };
    polishAct_ = langAction(Lang::Polish);
    englishAct_ = langAction(Lang::English);
    slovakAct_ = langAction(Lang::Slovak);

    manualAct_ = make(QStyle::SP_DialogHelpButton);
    manualAct_->setShortcuts(standardKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    connect(manualAct_, &QAction::triggered, this, [this] {
        // Only Polish gets the Polish manual; English and Slovak both get the English file.
        const QString name = language() == Lang::Polish ? QStringLiteral("dravalon_i_pl.pdf") : QStringLiteral("dravalon_i_en.pdf");
        const QString path = dataDir() + QLatin1Char('/') + name;
        // A missing file and a failed open give the same error box.
        if (!QFileInfo::exists(path) || !openUrl(QUrl::fromLocalFile(path)))
            showError(ui("IDS_4"), ui("IDS_774"));
    });
    homeAct_ = make(QStyle::SP_CustomBase);
    connect(homeAct_, &QAction::triggered, this, [this] {
        // The address comes from Web/HomePage in the settings, with a built-in default when the
        // key is absent.
        const QString url = settings_->raw().value(QStringLiteral("Web/HomePage"), QStringLiteral("https://www.dravalon.example/")).toString();
        if (!openUrl(QUrl(url))) {
            // No browser: the address can still be copied from the message.
            const QString text = ui("DM_UI_HOME_FAILED") + QLatin1Char('\n') + url;
            showStatusError(text);
            showError(ui("IDS_4"), text);
        }
    });
    aboutAct_ = make(QStyle::SP_MessageBoxInformation);
    connect(aboutAct_, &QAction::triggered, this, [this] {
        // Plain text, so the caption and the about text appear as written, with no markup.
        QMessageBox box(this);
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(ui("DM_UI_ABOUT"));
        box.setText(windowTitle() + QStringLiteral("\n\n") + ui("DM_UI_ABOUT_TEXT"));
        box.setIconPixmap(windowIcon().pixmap(48, 48));
        box.exec();
    });
}

void MainWindow::buildMenus()
{
    // Menu titles start empty; retranslate fills every menu and action text.
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->addAction(newAct_);
    fileMenu_->addAction(openAct_);
    fileMenu_->addAction(saveAct_);
    fileMenu_->addAction(saveAsAct_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAct_);

    editMenu_ = menuBar()->addMenu(QString());
    editMenu_->addAction(undoAct_);
    editMenu_->addAction(redoAct_);
    editMenu_->addSeparator();
    editMenu_->addAction(addModuleAct_);
    editMenu_->addAction(removeModuleAct_);

    panelMenu_ = menuBar()->addMenu(QString());
    panelMenu_->addAction(connectAct_);
    panelMenu_->addAction(readAct_);
    panelMenu_->addAction(writeAct_);
    panelMenu_->addSeparator();
    panelMenu_->addAction(searchAct_);
    panelMenu_->addAction(readAfterAct_);
    panelMenu_->addSeparator();
    panelMenu_->addAction(objectDataAct_);
    panelMenu_->addAction(storeLinksAct_);

    languageMenu_ = menuBar()->addMenu(QString());
    languageMenu_->addAction(polishAct_);
    languageMenu_->addAction(englishAct_);
    languageMenu_->addAction(slovakAct_);

    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->addAction(checkUpdatesAct_);
    helpMenu_->addSeparator();
    helpMenu_->addAction(manualAct_);
    helpMenu_->addAction(homeAct_);
    helpMenu_->addAction(aboutAct_);

    auto* tb = addToolBar(QStringLiteral("main"));
    tb->setObjectName(QStringLiteral("mainToolBar"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tb->addAction(newAct_);
    tb->addAction(openAct_);
    tb->addAction(saveAct_);
    tb->addSeparator();
    tb->addAction(connectAct_);
    tb->addAction(readAct_);
    tb->addAction(writeAct_);
    // Last, so on a narrow window they are the ones that go into the
    // toolbar's overflow menu. Their menu texts name the step; here the
    // icon says enough.
    tb->addSeparator();
    for (QAction* a : {undoAct_, redoAct_}) {
        tb->addAction(a);
        // widgetForAction finds the tool button only after the action is added, so the style is
        // set per button here.
        if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

void MainWindow::buildPages()
{
    // Pages are made in registry order; pages_, pageIds_, navItems_ and the stack's widgets share
    // that index, which retranslate and onRecordsChanged rely on.
    for (const PageEntry& entry : pageRegistry()) {
        pages_ << entry.create(*context_);
        pageIds_ << entry.id;
    }
    // connection_ is used from here on without a check, so the registry must hold a page with the
    // id "connection" that is a ConnectionPage.
    connection_ = qobject_cast<ConnectionPage*>(page("connection"));
    events_ = qobject_cast<EventsPage*>(page("events"));
    connect(connection_, &ConnectionPage::connectClicked, this, &MainWindow::connectCommand);
    connect(connection_, &ConnectionPage::portChosen, this, [this](const QString& name) {
        setStatusText(ui("DM_UI_PORT_CHOSEN") + name);
        // The chosen one becomes the port the USB connection opens.
        session_->choosePort(name);
    });

    // The pages under the headings of their groups; a group of one page is
    // that page alone. A heading folds its group away on a click.
    nav_ = new QTreeWidget;
    nav_->setObjectName(QStringLiteral("navigation"));
    nav_->setHeaderHidden(true);
    nav_->setRootIsDecorated(false);
    nav_->setIndentation(12);
    nav_->setSelectionMode(QAbstractItemView::SingleSelection);
    nav_->setUniformRowHeights(true);
    nav_->setFrameShape(QFrame::NoFrame);
    nav_->setStyleSheet(QStringLiteral("QTreeWidget#navigation{background:palette(base);}"
                                       "QTreeWidget#navigation::item{padding:5px 6px;}"));
    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("pages"));
    const auto entries = pageRegistry();
    QTreeWidgetItem* heading = nullptr;
    std::string_view headingGroup;
    for (int i = 0; i < pages_.size(); ++i) {
        Page* p = pages_[i];
        const PageEntry& e = entries[static_cast<std::size_t>(i)];
        const PageGroup* group = findPageGroup(e.group);
        QTreeWidgetItem* item = nullptr;
        // A page of a titled group goes under that group's heading, and a new heading starts
        // whenever the group differs from the previous page's. For example, groups A, A, B, A give
        // headings A, B, A, so pages of one group share a heading only when they are adjacent in
        // the registry.
        if (group && !group->titleKey.empty()) {
            if (!heading || headingGroup != e.group) {
                heading = new QTreeWidgetItem(nav_);
                heading->setFlags(Qt::ItemIsEnabled);
                // NavPageRole -1 marks a heading; page items hold their index into pages_, which
                // is how the handlers below tell the two apart.
                heading->setData(0, NavPageRole, -1);
                QFont bold = heading->font(0);
                bold.setBold(true);
                heading->setFont(0, bold);
                navHeadings_.append({heading, group->titleKey});
                headingGroup = e.group;
            }
            item = new QTreeWidgetItem(heading);
        } else {
            // A page outside any titled group ends the current heading, so a later page of the
            // same group starts a new heading.
            heading = nullptr;
            item = new QTreeWidgetItem(nav_);
        }
        item->setData(0, NavPageRole, i);
        if (!e.icon.empty())
            item->setIcon(0, QIcon(QString::fromUtf8(e.icon.data(), static_cast<qsizetype>(e.icon.size()))));
        navItems_.append(item);
        // A page shorter or narrower than its content scrolls instead of
        // squeezing its widgets over each other.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(p->objectName() + QStringLiteral("_scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(p);
        // Stack index i is the scroll area around pages_[i], matching the NavPageRole stored on
        // its item.
        stack_->addWidget(scroll);
    }
    // A heading shows whether its group is open.
    const auto markFold = [this](QTreeWidgetItem* item) {
        // Only headings (role below zero) get the arrow: down while open, right while folded.
        if (item->data(0, NavPageRole).toInt() < 0)
            item->setIcon(0, style()->standardIcon(item->isExpanded() ? QStyle::SP_ArrowDown : QStyle::SP_ArrowRight));
    };
    connect(nav_, &QTreeWidget::itemExpanded, this, markFold);
    connect(nav_, &QTreeWidget::itemCollapsed, this, markFold);
    nav_->expandAll();
    // Choosing a heading leaves the shown page as it was; only page items change the stack.
    connect(nav_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, NavPageRole).toInt() >= 0)
            stack_->setCurrentIndex(item->data(0, NavPageRole).toInt());
    });
    // Root decoration is off, so headings have no expand arrow; a click on the heading toggles it
    // instead.
    connect(nav_, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->data(0, NavPageRole).toInt() < 0)
            item->setExpanded(!item->isExpanded());
    });
    // The first page is selected at start, which shows stack index 0.
    nav_->setCurrentItem(navItems_.first());

    auto* split = new QSplitter;
    split->addWidget(nav_);
    split->addWidget(stack_);
    // Only the page stack grows with the window; the navigation keeps its width and cannot be
    // collapsed away.
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    nav_->setMinimumWidth(170);
    split->setSizes({200, 900});
    setCentralWidget(split);
}

Page* MainWindow::page(std::string_view id) const
{
    // An id not in the registry gives nullptr, so callers check the result or its cast.
    const qsizetype i = pageIds_.indexOf(id);
    return i < 0 ? nullptr : pages_[i];
}

void MainWindow::connectSession()
{
    SessionController* s = session_.get();
    // When a task starts, the connection page takes its connected look and the mode list stays
    // locked until onSessionEnded.
    connect(s, &SessionController::taskStarted, this, [this] {
        connection_->setConnectedLook(true);
        connectAct_->setText(ui("DM_UI_DISCONNECT"));
        const QString waiting = ui("IDS_505");
        connection_->setStateText(waiting);
        connection_->setModeListEnabled(false);
    });
    connect(s, &SessionController::lampChanged, this, [this](Lamp lamp) {
        connectAct_->setIcon(lampIcon(lamp));
        statusBar_->setLamp(lamp);
    });
    connect(s, &SessionController::commandsEnabled, this, &MainWindow::setLinkCommandsEnabled);
    connect(s, &SessionController::connected, this, &MainWindow::onConnected);
    connect(s, &SessionController::linkLost, this, [this] { statusBar_->setUsbMark(false); });
    // While disconnecting, both connect controls are disabled; onSessionEnded enables them again.
    connect(s, &SessionController::disconnecting, this, [this] {
        connection_->connectButton()->setEnabled(false);
        connectAct_->setEnabled(false);
    });
    connect(s, &SessionController::ended, this, &MainWindow::onSessionEnded);
    connect(s, &SessionController::message, this, &MainWindow::onTaskMessage);
    connect(s, &SessionController::progressMode, statusBar_, &StatusBar::setProgressMode);
    connect(s, &SessionController::notice, statusBar_, &StatusBar::setText);
    connect(s, &SessionController::problem, this, &MainWindow::showStatusError);
    // Posting a command clears an error the status bar is still showing.
    connect(s, &SessionController::commandPosted, statusBar_, &StatusBar::clearErrorState);
    connect(s, &SessionController::boardIdStored, this,
            [this](const QString& id) { connection_->boardIdField()->setText(id); });
    connect(s, &SessionController::configurationRead, this, &MainWindow::onConfigurationRead);
    connect(s, &SessionController::configurationWritten, this, &MainWindow::onConfigurationWritten);
    connect(s, &SessionController::modulesFound, this, &MainWindow::onModuleList);
}

void MainWindow::retranslate()
{
    // Sets every visible text from the current language; it runs at start and after each language
    // switch.
    fileMenu_->setTitle(ui("DM_UI_MENU_FILE"));
    newAct_->setText(ui("DM_UI_NEW"));
    // The menu titles tell the file commands from the panel's; the toolbar
    // shows them side by side, so its texts say it themselves.
    openAct_->setText(ui("DM_UI_OPEN"));
    openAct_->setIconText(ui("DM_UI_TB_OPEN"));
    openAct_->setToolTip(ui("DM_UI_TB_OPEN"));
    saveAct_->setText(ui("DM_UI_SAVE"));
    saveAct_->setIconText(ui("DM_UI_TB_SAVE"));
    saveAct_->setToolTip(ui("DM_UI_TB_SAVE"));
    saveAsAct_->setText(ui("DM_UI_SAVE_AS"));
    exitAct_->setText(ui("DM_UI_EXIT"));
    editMenu_->setTitle(ui("DM_UI_MENU_EDIT"));
    addModuleAct_->setText(ui("DM_UI_MENU_ADD_MODULE"));
    removeModuleAct_->setText(ui("DM_UI_MENU_REMOVE_MODULE"));
    updateUndoActions();
    panelMenu_->setTitle(ui("DM_UI_MENU_PANEL"));
    // The connect action's text follows the session: Disconnect while one runs.
    connectAct_->setText(ui(session_->isRunning() ? "DM_UI_DISCONNECT" : "DM_UI_CONNECT"));
    readAct_->setText(ui("DM_UI_READ"));
    readAct_->setIconText(ui("DM_UI_TB_READ"));
    readAct_->setToolTip(ui("DM_UI_READ_HINT"));
    writeAct_->setText(ui("DM_UI_WRITE"));
    writeAct_->setIconText(ui("DM_UI_TB_WRITE"));
    writeAct_->setToolTip(ui("DM_UI_WRITE_HINT"));
    searchAct_->setText(ui("DM_UI_SEARCH_MODULES"));
    readAfterAct_->setText(ui("DM_UI_READ_AFTER_CONNECT"));
    objectDataAct_->setText(ui("DM_UI_QR_OBJECT_MENU"));
    storeLinksAct_->setText(ui("DM_UI_QR_STORES_MENU"));
    // Windows made on demand are retranslated only if they already exist.
    if (objectDataWindow_)
        objectDataWindow_->retranslate();
    if (storeLinksWindow_)
        storeLinksWindow_->retranslate();
    languageMenu_->setTitle(ui("DM_UI_MENU_LANGUAGE"));
    polishAct_->setText(ui("DM_UI_POLISH"));
    englishAct_->setText(ui("DM_UI_ENGLISH"));
    slovakAct_->setText(ui("DM_UI_SLOVAK"));
    helpMenu_->setTitle(ui("DM_UI_MENU_HELP"));
    checkUpdatesAct_->setText(ui("DM_UI_CHECK_UPDATES"));
    manualAct_->setText(ui("DM_UI_MANUAL"));
    homeAct_->setText(ui("DM_UI_HOME_PAGE"));
    aboutAct_->setText(ui("DM_UI_ABOUT"));
    statusBar_->retranslate();
    if (modulesWindow_)
        modulesWindow_->retranslate();
    if (lineWindow_)
        lineWindow_->retranslate();

    const auto entries = pageRegistry();
    for (int i = 0; i < pages_.size(); ++i) {
        pages_[i]->retranslate();
        // Navigation item i gets the title of registry entry i, using the shared index.
        navItems_[i]->setText(0, ui(entries[static_cast<std::size_t>(i)].titleKey));
    }
    for (const auto& [item, key] : navHeadings_)
        item->setText(0, ui(key));
    // The live pages' shared view: the names and live cells in the new language.
    if (context_->liveViews)
        context_->liveViews->refreshTexts();
    // The status bar's versions come from the identified panel while there is one, else from the
    // configuration with no language variant (-1).
    connection_->setConnectedLook(session_->isRunning());
    if (const auto& id = session_->identified())
        showVersions({id->softVersion, id->hardVersion, id->formatVersion}, id->boardId, id->language);
    else
        showVersions(config_.panelVersions(), config_.boardId(), -1);
}

namespace {
// The one local configuration file a drag carries, if that is what it carries.
QString droppedFile(const QMimeData* mime)
{
    // Exactly one URL, a local file, ending in .rpn in any letter case (so "a.RPN" passes);
    // anything else gives an empty string, which makes dragEnterEvent refuse the drag.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return {};
    const QString path = mime->urls().first().toLocalFile();
    return path.endsWith(QStringLiteral(".rpn"), Qt::CaseInsensitive) ? path : QString();
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // openPath settles unsaved edits first, so a dropped file can still be cancelled.
    openPath(path);
}

QList<QAction*> MainWindow::menuActions() const
{
    QList<QAction*> out;
    // Each menu's own action comes before its items, in menu bar order.
    for (QMenu* m : {fileMenu_, editMenu_, panelMenu_, languageMenu_, helpMenu_})
        out << m->menuAction() << m->actions();
    return out;
}

void MainWindow::showPage(const QString& objectName)
{
    // Every page with that object name is selected in turn, so with duplicates the last one wins;
    // an unknown name changes nothing.
    for (int i = 0; i < pages_.size(); ++i)
        if (pages_[i]->objectName() == objectName) {
            // A folded group opens to show where the page is.
            if (QTreeWidgetItem* parent = navItems_[i]->parent())
                parent->setExpanded(true);
            nav_->setCurrentItem(navItems_[i]);
        }
}

// ---------------------------------------------------------------- settings

void MainWindow::loadSettings()
{
    // LANGID/ID defaults to 1, which langFromNumber turns into Polish.
    const int id = settings_->raw().value(QStringLiteral("LANGID/ID"), 1).toInt();
    setLanguage(langFromNumber(id));
    installQtTranslations(language());
}

void MainWindow::saveSettings()
{
    // Called from closeEvent; sync() writes the settings file at once.
    QSettings& s = settings_->raw();
    s.setValue(QStringLiteral("LANGID/ID"), static_cast<int>(language()));
    s.setValue(QStringLiteral("DEVICES/SEARCH"), searchAct_->isChecked());
    s.setValue(QStringLiteral("DEVICES/READAFERCNNT"), readAfterAct_->isChecked());
    s.setValue(QStringLiteral("CHECKNW/NW"), checkUpdatesAct_->isChecked());
    s.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    s.sync();
}

void MainWindow::loadSmsCentres()
{
    // At most the first 1 << 20 bytes (1,048,576) of the file are read.
    QFile f(dataDir() + QStringLiteral("/smscenter.txt"));
    if (!f.open(QIODevice::ReadOnly)) {
        // Reported once the window is up, not over an empty screen.
        QTimer::singleShot(0, this, [this] {
            beep(Beep::Error);
            showStatusError(ui("IDS_636"));
            showError(ui("IDS_4"), ui("IDS_229"));
        });
        return;
    }
    const QByteArray bytes = f.read(1 << 20);
    // The bytes are handed over as a span of unsigned bytes over the array's own data.
    smsCentres_ = parseSmsCentres(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
}

void MainWindow::loadLogicLists()
{
    QStringList folders;
    // A folder given in the options is the only one tried; otherwise the data folder, the folder
    // beside the executable and, if known, the source tree's data folder are tried in that order.
    // Without the environment variable the first two are the same folder.
    if (options_.logicListsDir) {
        folders << *options_.logicListsDir;
    } else {
        folders << dataDir() << QCoreApplication::applicationDirPath() + QStringLiteral("/data");
        if (!sourceDataDir().empty())
            folders << QString::fromStdString(std::string(sourceDataDir()));
    }
    std::optional<logic::VocabularyLoad> first;
    for (const QString& folder : folders) {
        logic::VocabularyLoad load = logic::loadVocabulary(QFile::encodeName(folder).toStdString());
        // The first folder with nothing unreadable wins; if none does, the load of the first
        // folder tried is kept, partial as it is.
        if (load.unreadable.empty()) {
            logic::setVocabulary(std::move(load.lists));
            return;
        }
        if (!first)
            first = std::move(load);
    }
    // The creator goes on with what could be read ("----" for the rest).
    logic::setVocabulary(std::move(first->lists));
    // Reported once the window is up, like the SMS centre error.
    QTimer::singleShot(0, this, [this] {
        beep(Beep::Error);
        showError(ui("IDS_4"), ui("IDS_807"));
    });
}

void MainWindow::switchLanguage(Lang lang)
{
    // The session gets the language too, and the choice is saved to the settings at once rather
    // than at close.
    setLanguage(lang);
    session_->setLanguage(lang);
    installQtTranslations(lang);
    (lang == Lang::Polish ? polishAct_ : lang == Lang::English ? englishAct_ : slovakAct_)->setChecked(true);
    settings_->raw().setValue(QStringLiteral("LANGID/ID"), static_cast<int>(lang));
    settings_->raw().sync();
    retranslate();
}

// ---------------------------------------------------------------- status

void MainWindow::setStatusText(const QString& text, bool transient) { statusBar_->setText(text, transient); }

void MainWindow::showStatusError(const QString& text)
{
    // Stays until the next message of the user's or another report replaces it.
    statusBar_->showError(text);
}

void MainWindow::popup(const QString& text)
{
    // Texts of five characters or fewer are dropped without a popup; lastPopup_ keeps only texts
    // that got past this check.
    if (text.size() <= 5)
        return;
    lastPopup_ = text;
    if (!popup_) {
        // Made once as a frameless tool-tip window of the main window, then reused for every
        // message.
        popup_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        popup_->setObjectName(QStringLiteral("popup"));
        popup_->setTextFormat(Qt::PlainText);
        popup_->setWordWrap(true);
        popup_->setAlignment(Qt::AlignCenter);
        popup_->setMargin(14);
        popup_->setStyleSheet(QStringLiteral("QLabel{background:palette(tooltip-base);color:palette(tooltip-text);"
                                             "border:1px solid palette(mid);border-radius:6px;}"));
    }
    popup_->setText(text);
    // The width is capped at two thirds of the window and the label is centred on it: in a 900×600
    // window it is at most 600 pixels wide and centred on the window's point (450, 300) in screen
    // coordinates.
    popup_->setMaximumWidth(width() * 2 / 3);
    popup_->adjustSize();
    const QPoint c = mapToGlobal(QPoint(width() / 2, height() / 2));
    popup_->move(c.x() - popup_->width() / 2, c.y() - popup_->height() / 2);
    // A hidden window still gets the text and the timer, but no visible popup.
    if (isVisible())
        popup_->show();
    popupTimer_.start();
}

void MainWindow::showVersions(const PanelVersions& v, const BoardId& boardId, int languageVariant)
{
    const auto& identify = session_->identified();
    // The board id's bytes are read as a C string, so the text ends at the first zero byte; an
    // empty id shows as ---.
    const std::string id(reinterpret_cast<const char*>(boardId.data()), boardId.size());
    QString idText = QString::fromLatin1(id.c_str());
    QString lang = QStringLiteral("---");
    // The language code is shown only when a variant is given (0 or more) and a panel is
    // identified; callers pass -1 to get ---.
    if (languageVariant >= 0 && identify)
        lang = qs(identify->languageCode());
    statusBar_->setPanelFacts(
        ui("DM_UI_VERSIONS") + qs(versionText(v.soft)) + QLatin1Char('/') + qs(versionText(v.hard)),
        QStringLiteral("ID: ") + (idText.isEmpty() ? QStringLiteral("---") : idText),
        ui("DM_UI_MODEM") + (identify && !identify->modemType.empty() ? qs(identify->modemType) : QStringLiteral("---")),
        ui("DM_UI_LANGUAGE") + lang);
}

void MainWindow::setLinkCommandsEnabled(bool on)
{
    // Besides the two actions, every page is told whether panel commands are available.
    readAct_->setEnabled(on);
    writeAct_->setEnabled(on);
    for (Page* p : pages_)
        p->sessionChanged(on);
}

// ---------------------------------------------------------------- dialogs

bool MainWindow::askYesNo(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::showError(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // names and addresses can be copied
    box.exec();
}

// Returns false when the desktop cannot open the URL, which the manual and home page actions turn
// into an error box.
bool MainWindow::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void MainWindow::showInfo(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {
// "Plik konfiguracji (*.rpn)|*.rpn" → "Plik konfiguracji (*.rpn)".
QString filterText()
{
    QString f = ui("IDS_136");
    // The text after '|' is dropped; a text without '|' is used whole.
    const qsizetype bar = f.indexOf(QLatin1Char('|'));
    return bar >= 0 ? f.left(bar) : f;
}
} // namespace

QString MainWindow::askOpenFileName(const QString& preset)
{
    return QFileDialog::getOpenFileName(this, ui("DM_UI_OPEN_TITLE"), preset, filterText());
}

QString MainWindow::askSaveFileName(const QString& preset)
{
    QFileDialog d(this, ui("DM_UI_SAVE_TITLE"), preset, filterText());
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Without a typed extension the dialog adds .rpn; saveTo adds it too for names that come back
    // without one.
    d.setDefaultSuffix(QStringLiteral("rpn"));
    d.selectFile(preset);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

std::optional<PanelAddress> MainWindow::askAddress(const QString& title, const QString& host, int port)
{
    QDialog d(this);
    d.setWindowTitle(title);
    auto* form = new QFormLayout(&d);
    auto* hostEdit = new QLineEdit(host);
    hostEdit->setObjectName(QStringLiteral("panelHost"));
    hostEdit->setMaxLength(64);
    // Wide enough for about 24 digits in the edit's font.
    hostEdit->setMinimumWidth(hostEdit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
    auto* portBox = new QSpinBox;
    portBox->setObjectName(QStringLiteral("panelPort"));
    // The spin box limits ports to 1–65535 and clamps a preset outside that range.
    portBox->setRange(1, 65535);
    portBox->setValue(port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(ui("DM_UI_PANEL_IP"), hostEdit);
    form->addRow(ui("DM_UI_PANEL_PORT"), portBox);
    form->addRow(buttons);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    // Cancel or closing the dialog gives nullopt; the host is returned as typed.
    return PanelAddress{hostEdit->text(), portBox->value()};
}

MainWindow::Unsaved MainWindow::askUnsaved(const QString& text)
{
    QMessageBox box(QMessageBox::Question, ui("IDS_207"), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    // Save is the default button, so Enter saves.
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: return Unsaved::Save;
    case QMessageBox::Discard: return Unsaved::Discard;
    // Escape and any other result count as Cancel.
    default: return Unsaved::Cancel;
    }
}

bool MainWindow::askReview(const ReviewList& review) { return runReviewDialog(this, review); }

bool MainWindow::fixModuleNumbering(RangeKind kind)
{
    // The numbering dialog is placed a quarter of the window's width and height in from its
    // top-left corner, in screen coordinates.
    const QPoint at = mapToGlobal(QPoint(width() / 4, height() / 4));
    return editModuleNumbering(*editing_, kind, this, ui(kind == RangeKind::Inputs ? "IDS_9096" : "IDS_9097"), &at);
}

std::optional<QString> MainWindow::askText(const QString& title, const QString& label, const QString& preset, int maxLength)
{
    QInputDialog d(this);
    d.setWindowTitle(title);
    d.setLabelText(label);
    d.setTextValue(preset);
    // QInputDialog offers no length limit of its own, so its line edit is looked up and limited
    // directly.
    if (auto* edit = d.findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

// ---------------------------------------------------------------- files

std::vector<fields::Problem> MainWindow::storePages()
{
    // What the pages hold goes into the configuration before it is packed.
    std::vector<fields::Problem> problems;
    // Every page stores its values even after an earlier page reported problems; all problems are
    // returned together for checkRecords or the write.
    for (Page* p : pages_) {
        p->storeConfiguration(config_);
        for (fields::Problem& problem : p->storeProblems())
            problems.push_back(std::move(problem));
    }
    return problems;
}

void MainWindow::showConfiguration()
{
    // Pages and live views get config_; the status bar shows the configuration's versions only
    // while no panel is identified.
    for (Page* p : pages_)
        p->showConfiguration(config_);
    if (context_->liveViews)
        context_->liveViews->setConfiguration(config_);
    if (!session_->identified())
        showVersions(config_.panelVersions(), config_.boardId(), -1);
}

void MainWindow::newConfiguration()
{
    // Connected, the factory names would label the panel's live state and a
    // write would send them with a new TCP/IP key.
    if (session_->isConnected() && !askYesNo(ui("IDS_207"), ui("DM_UI_ASK_NEW_CONNECTED")))
        return;
    // The connected question comes first, so declining it never leads to a save.
    if (!settleUnsaved())
        return;
    ::dm::newConfiguration(config_, settings_->factoryOptions(language()));
    // The edit history starts afresh for the new configuration.
    editing_->reset();
    showConfiguration();
    setStatusText(ui("DM_UI_NEW_DONE"), true);
}

void MainWindow::openFile()
{
    // Asked before the file, as the file replaces what was edited.
    if (!settleUnsaved())
        return;
    // The dialog starts at the last file name, which is empty before any open or save.
    const QString path = askOpenFileName(fileName_);
    if (!path.isEmpty())
        loadPath(path);
}

void MainWindow::openPath(const QString& path)
{
    if (settleUnsaved())
        loadPath(path);
}

void MainWindow::loadPath(const QString& path)
{
    fileName_ = path;
    const RpnResult r = loadConfigurationFile(config_, path.toStdString(), settings_->fileCrypto());
    // While a panel is identified the status bar describes that panel, not the file.
    if (r.versions && !session_->identified())
        showVersions(*r.versions, r.boardId, -1);
    // A refusal stops here, after any versions were shown, with the reason in the current
    // language.
    if (!r.ok()) {
        // Every refusal is said, with the reason that the command line gives.
        beep(Beep::Error);
        showError(ui("IDS_4"), qs(describeRpnResult(r, language())));
        return;
    }
    // An upgraded file gets an information box: the upgrade message, then each note on its own
    // line.
    if (r.upgraded) {
        QString text = ui("IDS_576").trimmed();
        for (const std::string& n : rpnNotes(r, language()))
            text += QStringLiteral("\n") + qs(n);
        showInfo(text);
    }
    editing_->reset();
    showConfiguration();
    // While connected, the field keeps the connected panel's id.
    if (!session_->isConnected()) {
        // The file's panel becomes the one a network connection asks for.
        const std::string id(reinterpret_cast<const char*>(config_.boardId().data()), config_.boardId().size());
        // At most 16 characters of the id go into the field, ending at the first zero byte.
        connection_->boardIdField()->setText(QString::fromLatin1(id.c_str()).left(16));
    }
    beep(Beep::Info);
    setStatusText(ui("DM_UI_FILE_LOADED") + QFileInfo(path).fileName());
}

bool MainWindow::saveTo(bool ask)
{
    // storePages runs first as an argument, so the pages are stored even when the check then stops
    // the save.
    if (!checkRecords(config_.records(), [this](const ReviewList& r) { return askReview(r); }, storePages()))
        return false;
    // A packed size of zero stops the save with an error before any file name is asked for.
    if (config_.packConfiguration() == 0) {
        showStatusError(ui("IDS_556"));
        beep(Beep::Error);
        return false;
    }
    QString target = fileName_;
    if (ask) {
        target = askSaveFileName(fileName_);
        if (target.isEmpty())
            return false;
        // A name without an extension gets .rpn; for example "site" becomes "site.rpn".
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".rpn");
        // The full path is kept, so later saves land where this one did.
        fileName_ = QFileInfo(target).absoluteFilePath();
        target = fileName_;
    }
    const RpnResult r = saveConfigurationFile(config_, target.toStdString(), settings_->fileCrypto());
    if (!r.ok()) {
        beep(Beep::Error);
        // The result's own message key is used when it has one, else a general save error,
        // followed by any detail on a new line.
        QString text = ui(r.messageKey.empty() ? std::string_view("IDS_598") : r.messageKey);
        if (!r.detail.empty())
            text += QStringLiteral("\n") + qs(r.detail);
        showError(ui("IDS_4"), text);
        return false;
    }
    setStatusText(ui("IDS_144") + QFileInfo(target).fileName() + ui("IDS_570") + QString::number(QFileInfo(target).size()) +
                  ui("IDS_242"));
    beep(Beep::Info);
    // After a good save, Save writes to the same file again without asking.
    askForName_ = false;
    editing_->markSaved();
    return true;
}

bool MainWindow::settleUnsaved()
{
    if (!editing_->modified())
        return true;
    // Save returns whatever the save returned, so a cancelled save dialog also cancels the
    // caller's command.
    switch (askUnsaved(ui("DM_UI_ASK_UNSAVED"))) {
    case Unsaved::Save: return saveFile();
    case Unsaved::Discard: return true;
    case Unsaved::Cancel: break;
    }
    return false;
}

// askForName_ is set by Save As and after a read from the panel; while it is set, Save also asks
// for a name.
bool MainWindow::saveFile() { return saveTo(askForName_); }

bool MainWindow::saveFileAs()
{
    askForName_ = true;
    return saveTo(true);
}

// ---------------------------------------------------------------- connection

void MainWindow::connectCommand()
{
    // The mode, board id and TCP key are taken from the connection page at the moment of the
    // command.
    session_->connectCommand({connection_->mode(), connection_->boardIdField()->text(), connection_->tcpKeyField()->text()});
}

// Without a running session nothing is asked; otherwise unsaved edits are settled before the read
// is posted with the page's password.
void MainWindow::readCommand()
{
    // The panel's settings replace the edited ones.
    if (session_->isRunning() && settleUnsaved())
        session_->readCommand(connection_->passwordField()->text());
}

void MainWindow::writeCommand()
{
    // The pages are stored first, and their problems go with the write for the session to check.
    session_->writeCommand(storePages());
}

void MainWindow::onConnected(const SessionFacts& facts)
{
    // The identified panel's facts replace the file's in the status bar and in the board id field.
    showVersions({facts.identify.softVersion, facts.identify.hardVersion, facts.identify.formatVersion},
                 facts.identify.boardId, facts.identify.language);
    const std::string id(reinterpret_cast<const char*>(facts.identify.boardId.data()), facts.identify.boardId.size());
    connection_->boardIdField()->setText(QString::fromLatin1(id.c_str()).left(16));
    connection_->setStateText(facts.connectionLabel.isEmpty() ? QString() : facts.connectionLabel);
    if (readAfterAct_->isChecked()) {
        // Asked once the connection has settled (the ball's first blink),
        // not from inside the task's report.
        QTimer::singleShot(500, this, [this] {
            // The connection is checked again after the delay, since it may have ended in the
            // meantime.
            if (isConnected() && askYesNo(ui("IDS_207"), ui("DM_UI_ASK_READ")))
                readCommand();
        });
    }
    emit sessionConnected();
}

void MainWindow::onSessionEnded(bool closedByUser)
{
    statusBar_->setServiceShown(false);
    connection_->setConnectedLook(false);
    connection_->setStateText(QString());
    connectAct_->setText(ui("DM_UI_CONNECT"));
    connectAct_->setEnabled(true);
    connection_->connectButton()->setEnabled(true);
    // The mode list stays locked only while a USB panel is ready and USB is the active mode, as
    // showTick locks it when a panel arrives.
    connection_->setModeListEnabled(!(session_->usbPanelReady() && session_->activeMode() == Mode::Usb));
    showVersions(config_.panelVersions(), config_.boardId(), -1);
    // A disconnect by the user gets a short transient message; other endings add none here.
    if (closedByUser)
        setStatusText(ui("IDS_520"), true);
    emit sessionEnded();
}

void MainWindow::onTaskMessage(const QString& text, Beep b, bool pop)
{
    beep(b);
    statusBar_->showReport(text, b);
    if (pop)
        popup(text);
}

void MainWindow::onConfigurationRead(const ConfigDatabase& image)
{
    // The image is first unpacked into a copy, so a bad image shows the error and returns before
    // config_ changes.
    Configuration incoming = config_;
    incoming.database() = image;
    if (!incoming.unpackConfiguration()) {
        beep(Beep::Error);
        showStatusError(ui("IDS_527"));
        return;
    }
    // Only after the copy succeeds is the image unpacked into config_; board id and versions then
    // come from the identified panel, not from the image.
    config_.database() = image;
    config_.unpackConfiguration();
    if (const auto& id = session_->identified()) {
        config_.boardId() = id->boardId;
        config_.panelVersions() = {id->softVersion, id->hardVersion, id->formatVersion};
    }
    // The first save after a read asks where to.
    askForName_ = true;
    editing_->reset();
    showConfiguration();
}

void MainWindow::onConfigurationWritten(int result)
{
    // Saved when the panel now holds what the window holds (edits made
    // while the write ran are still unsaved).
    if (result != rw::Ok || !config_.lastExchanged())
        return;
    std::optional<WorkingRecords> held = recordsOf(*config_.lastExchanged());
    // The screen image travels apart from the configuration (its own requests).
    if (held)
        std::ranges::copy(config_.screen(), (*held)[Sec::TOUCH_SCREENS].begin());
    // Only an exact match of every record marks the configuration saved.
    if (held && *held == config_.records())
        editing_->markSaved();
}

void MainWindow::onRecordsChanged(const std::vector<Sec>& sections, QObject* origin)
{
    // The pages that edit a changed section show it again; the page that
    // made the edit shows it already.
    const auto entries = pageRegistry();
    for (int i = 0; i < pages_.size(); ++i) {
        if (pages_[i] == origin)
            continue;
        const auto& edits = entries[static_cast<std::size_t>(i)].sections;
        // For example, a change to INPUT refreshes each other page whose registry entry lists
        // INPUT among its sections.
        if (std::ranges::any_of(edits, [&](Sec s) { return std::ranges::find(sections, s) != sections.end(); }))
            pages_[i]->showConfiguration(config_);
    }
    // The live pages name inputs, outputs, zones and modules from it.
    if (context_->liveViews
        && std::ranges::any_of(sections, [](Sec s) {
               return s == Sec::INPUT || s == Sec::OUT || s == Sec::STREFY || s == Sec::DEV;
           }))
        context_->liveViews->setConfiguration(config_);
}

void MainWindow::updateCaption()
{
    const bool modified = editing_->modified();
    // A leading asterisk marks unsaved edits, followed by the program's name and the four-part
    // version.
    setWindowTitle((modified ? QStringLiteral("*") : QString()) + QStringLiteral("DravalonManager v") + captionVersion());
}

void MainWindow::updateUndoActions()
{
    // "Cofnij: Wejście 3 › Nazwa"; an "&" in the step is no shortcut mark.
    const auto text = [](std::string_view key, bool can, const QString& step) {
        // With nothing to undo or redo, or no step label, only the bare command name is shown.
        if (!can || step.isEmpty())
            return ui(key);
        return ui(key) + QStringLiteral(": ") + stepLabel(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    undoAct_->setText(text("DM_UI_UNDO", editing_->canUndo(), editing_->undoLabel()));
    redoAct_->setText(text("DM_UI_REDO", editing_->canRedo(), editing_->redoLabel()));
    undoAct_->setEnabled(editing_->canUndo());
    redoAct_->setEnabled(editing_->canRedo());
}

void MainWindow::onModuleList(const QByteArray& bytes)
{
    // Not modal: it comes by itself while the session runs; a later list
    // fills it again.
    if (!modulesWindow_) {
        // Made once and kept; its questions use the window's yes/no box and its notices the popup.
        modulesWindow_ = new ModulesWindow(*editing_, this);
        modulesWindow_->ask = [this](const QString& title, const QString& text) { return askYesNo(title, text); };
        connect(modulesWindow_, &ModulesWindow::notice, this, &MainWindow::popup);
        connect(modulesWindow_, &ModulesWindow::rewriteModulesRequested, this,
                [this] { session_->post(makeRequest(rq::RewriteModules), false); });
        connect(modulesWindow_, &ModulesWindow::writeRequested, this, &MainWindow::writeCommand);
    }
    // Each new list replaces the window's content and brings it to the front.
    modulesWindow_->setModuleList(bytes);
    modulesWindow_->show();
    modulesWindow_->raise();
}

ModulesWindow* MainWindow::modulesWindow() const { return modulesWindow_; }

LineDetectionWindow* MainWindow::lineDetectionWindow() const { return lineWindow_; }

ObjectDataWindow* MainWindow::openObjectData()
{
    if (!objectDataWindow_)
        objectDataWindow_ = new ObjectDataWindow(
            [this] {
                const editors::GsmState gsm = editors::showGsm(editing_->config().records());
                ObjectData d;
                d.pairing.tcpKey = connection_->tcpKeyField()->text().toStdString();
                d.pairing.simNumber = gsm.simNumber;
                d.pairing.boardId = connection_->boardIdField()->text().toStdString();
                // lastIp_ comes from status records; until one gives an address other than all
                // zeros, no IP is filled in.
                if (lastIp_ != std::array<uint8_t, 4>{})
                    d.pairing.ipAddress = ipAddressText(lastIp_, {});
                d.pairing.objectName = gsm.objectName;
                d.bridgeEnabled = gsm.serverEnabled;
                return d;
            },
            this);
    objectDataWindow_->show();
    objectDataWindow_->raise();
    return objectDataWindow_;
}

StoreLinksWindow* MainWindow::openStoreLinks()
{
    if (!storeLinksWindow_) {
        // [Mobile] in the settings may point at other store pages.
        const auto& s = settings_->raw();
        const auto url = [&s](const char* key, std::string_view fallback) {
            const QString v = s.value(QLatin1String(key)).toString().trimmed();
            // Only https addresses from the settings are used; anything else, empty included,
            // falls back to the built-in link.
            return v.startsWith(QLatin1String("https://")) ? v.toStdString() : std::string(fallback);
        };
        storeLinksWindow_ = new StoreLinksWindow(url("Mobile/GooglePlay", kDefaultGooglePlayUrl),
                                                 url("Mobile/AppStore", kDefaultAppStoreUrl), this);
    }
    storeLinksWindow_->show();
    storeLinksWindow_->raise();
    return storeLinksWindow_;
}

// The modules page comes with its own branch; its commands are found by
// name, so either side can be merged first.
void MainWindow::connectModuleCommands()
{
    if (auto* modules = qobject_cast<ModulesPage*>(page("modules.list"))) {
        connect(modules, &ModulesPage::detectModulesRequested, this, &MainWindow::detectModules);
        connect(modules, &ModulesPage::inputNumberingRequested, this, &MainWindow::editInputNumbering);
        connect(modules, &ModulesPage::outputNumberingRequested, this, &MainWindow::editOutputNumbering);
        if (auto* touch = qobject_cast<TouchPanelPage*>(page("screens.touch")))
            connect(modules, &ModulesPage::touchScreensRequested, this, [this, touch](int slot) {
                showPage(touch->objectName());
                touch->selectSlot(slot);
            });
        // The edit menu's module commands work on the modules page, shown first.
        const auto onModules = [this, modules](void (ModulesPage::*command)()) {
            // Brings the modules page forward, then calls the given member function on it.
            showPage(modules->objectName());
            (modules->*command)();
        };
        connect(addModuleAct_, &QAction::triggered, this, [onModules] { onModules(&ModulesPage::addModule); });
        connect(removeModuleAct_, &QAction::triggered, this, [onModules] { onModules(&ModulesPage::removeModule); });
    }
    if (auto* inputs = qobject_cast<InputEditorPage*>(page("config.inputs")))
        connect(inputs, &InputEditorPage::lineDetectionRequested, this, &MainWindow::openLineDetection);
    // The detection works on the measurements of the last status record.
    connect(session_.get(), &SessionController::statusUpdated, this,
            [this](const PanelStatus& status, const QString&) {
                setLineMeasurements(status.lines);
                // Each status record also refreshes lastIp_ for the object data window.
                lastIp_ = status.network.ip;
            });
    // Losing the link or ending the session clears the measurements, which turns line detection
    // off on the inputs page.
    connect(session_.get(), &SessionController::linkLost, this, [this] { setLineMeasurements(std::nullopt); });
    connect(session_.get(), &SessionController::ended, this, [this] { setLineMeasurements(std::nullopt); });
}

void MainWindow::setLineMeasurements(const std::optional<std::array<uint16_t, 32>>& lines)
{
    const bool had = lastLines_.has_value();
    lastLines_ = lines;
    // The inputs page is told only when availability flips, not on every status record.
    if (had != lines.has_value())
        if (auto* inputs = qobject_cast<InputEditorPage*>(page("config.inputs")))
            inputs->setLineDetectionAvailable(lines.has_value());
}

void MainWindow::detectModules()
{
    // Does nothing without a connection; otherwise the module read is posted before the identify
    // request.
    if (!session_->isConnected())
        return;
    const QString text = ui("IDS_770");
    popup(text);
    setStatusText(text);
    session_->post(makeRequest(rq::ReadModules), true);
    session_->post(makeRequest(rq::IdentifyModules), false);
}

void MainWindow::editInputNumbering() { editModuleNumbering(*editing_, RangeKind::Inputs, this); }

void MainWindow::editOutputNumbering() { editModuleNumbering(*editing_, RangeKind::Outputs, this); }

void MainWindow::openLineDetection()
{
    // Opens nothing until a status record has brought measurements.
    if (!lastLines_)
        return;
    if (!lineWindow_) {
        lineWindow_ = new LineDetectionWindow(*editing_, this);
        lineWindow_->ask = [this](const QString& title, const QString& text) { return askYesNo(title, text); };
        connect(lineWindow_, &LineDetectionWindow::adopted, this, [this](const QString& text) { setStatusText(text); });
    }
    // The window gets the latest measurements each time, even when it is already open.
    lineWindow_->setMeasurements(*lastLines_);
    lineWindow_->show();
    lineWindow_->raise();
}

// ---------------------------------------------------------------- timers

void MainWindow::showTick()
{
    // Each tick asks the session for USB changes; while a session runs, the connection page's port
    // list and mode are left alone.
    const UsbChange change = session_->lookForUsb();
    const UsbDiscovery& usb = session_->usb();
    const bool idle = !session_->isRunning();
    QStringList names;
    for (const auto& p : usb.portList())
        names << p.name;
    if (idle)
        connection_->setPorts(names, usb.portName());
    // A panel appearing on USB selects USB mode and locks the list when idle; when it goes, the
    // list is unlocked but the mode is not changed back.
    if (change == UsbChange::Appeared) {
        const QString text = ui("DM_UI_USB_FOUND") + usb.portName();
        setStatusText(text);
        statusBar_->setUsbMark(true, text);
        if (idle) {
            connection_->setMode(Mode::Usb);
            connection_->setModeListEnabled(false);
        }
    } else if (change == UsbChange::Gone) {
        statusBar_->setUsbMark(false);
        if (idle)
            connection_->setModeListEnabled(true);
    }
    // The board id check runs on every tick, connected or not.
    session_->checkBoardId();
}

// ---------------------------------------------------------------- closing

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close that arrives after shutdown has begun is accepted without questions.
    if (closing_) {
        event->accept();
        return;
    }
    // With unsaved changes that question is the one asked; else the usual one.
    if (!closeWithoutAsking_ && (editing_->modified() ? !settleUnsaved() : !askYesNo(ui("IDS_207"), ui("IDS_206")))) {
        event->ignore();
        return;
    }
    closing_ = true;
    // No more requests from the diagram editor (nor a write it asked for).
    delete diagramEditor_;
    diagramEditor_ = nullptr;
    // The wait cursor stays up until shutDown returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    popup(ui("DM_UI_CLOSING"));
    showTimer_.stop();
    // The scanner is joined before the settings are saved and the session shut down.
    if (lanScanner_)
        lanScanner_->stop();
    saveSettings();
    if (session_->isRunning())
        popup(ui("IDS_608"));
    session_->shutDown();
    QApplication::restoreOverrideCursor();
    if (popup_)
        popup_->hide();
    event->accept();
}

// The logic pages work together: the diagram editor's scripts go to the
// script page, which decides whether the creator may be edited.
void MainWindow::connectLogicPages()
{
    // Without the script page, none of the logic pages are linked.
    auto* script = qobject_cast<LogicScriptPage*>(page("logic.script"));
    if (!script)
        return;
    connect(this, &MainWindow::diagramEditorConnected, script, &LogicScriptPage::setExternalEditorConnected);
    connect(this, &MainWindow::diagramScriptReceived, script, &LogicScriptPage::showExternalScript);
    // The creator's tables are edited only while they make the script.
    if (QWidget* creator = page("logic.creator")) {
        // The creator starts enabled only when the script page's method is Creator, then follows
        // its signal.
        creator->setEnabled(script->method() == LogicScriptPage::Creator);
        connect(script, &LogicScriptPage::creatorEnabledChanged, creator, &QWidget::setEnabled);
    }
    if (auto* simulator = qobject_cast<SimulatorPage*>(page("logic.simulator"))) {
        // "Run script" runs what the script page shows; the creator's run keeps
        // the simulator's own source (the tables generated afresh).
        simulator->setScriptSources({}, [script] { return script->scriptForRun(); });
        connect(simulator, &SimulatorPage::simulationActiveChanged, script, &LogicScriptPage::setSimulationActive);
    }
}

} // namespace dm::app
