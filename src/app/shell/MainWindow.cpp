#include "app/shell/MainWindow.h"

#include "app/pages/ConfigLabels.h"
#include "app/shell/DemoPanel.h"
#include "app/pages/EventsPage.h"
#include "app/shell/LanScanner.h"
#include "app/pages/LiveViews.h"

#include "core/config/ConfigFile.h"
#include "core/status/Troubles.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Layout.h"
#include "core/config/ModuleCheck.h"
#include "core/text/Texts.h"
#include "link/net/Connect.h"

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
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QUrl>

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

QIcon dotIcon(const QColor& c)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.darker(140), 2));
    p.setBrush(c);
    p.drawEllipse(QRectF(5, 5, 22, 22));
    return QIcon(pm);
}

QString dataDir()
{
    const QByteArray env = qgetenv("DRAVALON_DATA");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

Lang langFromNumber(int n)
{
    return n == 2 ? Lang::English : n == 3 ? Lang::Slovak : Lang::Polish;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The status line: a long message is cut with "…" (the whole text is its
// tooltip) instead of widening the window; a click dismisses it.
class StatusLine : public QLabel {
public:
    std::function<void()> clicked;

    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (clicked)
            clicked();
    }
};

QColor lampColor(MainWindow::Lamp lamp, bool bright)
{
    switch (lamp) {
    case MainWindow::Lamp::Connected: return bright ? QColor(0x2e, 0x7d, 0x32) : QColor(0x81, 0xc7, 0x84);
    case MainWindow::Lamp::Waiting: return bright ? QColor(0xf9, 0xa8, 0x25) : QColor(0xff, 0xe0, 0x82);
    case MainWindow::Lamp::Off: break;
    }
    return Qt::gray;
}

// The platform's keys for a standard command; some Linux desktops define none
// for a few of them (Save As, Quit), and then the usual key.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence>{usual} : keys;
}

} // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("MainWindow"));
    // Settings, then the language, then the language table.
    settings_ = std::make_unique<Settings>(options_.settingsPath.isEmpty() ? Settings::defaultPath() : options_.settingsPath);
    loadSettings();
    const LanguageTableLoad table = loadLanguageTable();
    for (const QString& p : table.problems)
        qCWarning(lcShell) << "language table:" << p;

    setWindowTitle(QStringLiteral("DravalonManager v") + captionVersion());
    loadSmsCentres();
    setWindowIcon(dotIcon(QColor(0x2e, 0x7d, 0x32)));

    buildActions();
    buildMenus();
    buildPages();
    buildStatusBar();

    usb_ = std::make_unique<UsbDiscovery>(portReady_, options_.usbLister ? options_.usbLister : UsbDiscovery::Lister(listSerialPorts));

    // A new configuration to start from; the passwords come from the settings.
    {
        const FactoryOptions f = settings_->factoryOptions(language());
        ::dm::newConfiguration(config_, f);
    }
    connection_->passwordField()->setText(
        settings_->raw().value(QStringLiteral("Defaults/CommPassword"), QStringLiteral("640287")).toString());
    showConfiguration();

    // The demo mode is chosen until a panel shows up on USB, so the program
    // shows a working panel on any machine. The first look for the panel's
    // port comes right after the window is up (it selects the USB mode).
    connection_->setPorts({}, {});
    connection_->setMode(Mode::Demo);
    QTimer::singleShot(0, this, &MainWindow::showTick);

    showTimer_.setInterval(3000);
    connect(&showTimer_, &QTimer::timeout, this, &MainWindow::showTick);
    showTimer_.start();
    messageClearTimer_.setInterval(options_.messageClearMs);
    messageClearTimer_.setSingleShot(true);
    connect(&messageClearTimer_, &QTimer::timeout, this, [this] {
        if (!statusError_)
            messageLabel_->clear();
    });
    popupTimer_.setInterval(2000);
    popupTimer_.setSingleShot(true);
    connect(&popupTimer_, &QTimer::timeout, this, [this] {
        if (popup_)
            popup_->hide();
    });
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        if (task_ && progress_->maximum() > 0)
            progress_->setValue(task_->progressPercent());
    });
    ballTimer_.setInterval(500);
    connect(&ballTimer_, &QTimer::timeout, this, &MainWindow::ballTick);
    disconnectTimer_.setInterval(3000);
    disconnectTimer_.setSingleShot(true);
    connect(&disconnectTimer_, &QTimer::timeout, this, &MainWindow::finishDisconnect);

    setLinkCommandsEnabled(false);
    retranslate();
    // Pages scroll inside their area, the status bar drops the panel's facts it
    // has no room for: below this nothing else would fit.
    setMinimumSize(640, 480);
    resize(1100, 720);
    restoreGeometry(settings_->raw().value(QStringLiteral("Window/Geometry")).toByteArray());
    setAcceptDrops(true);
    // Ctrl+1 … Ctrl+9: the pages in the order of the list.
    for (int i = 0; i < pages_.size() && i < 9; ++i) {
        auto* sc = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        connect(sc, &QShortcut::activated, this, [this, i] { nav_->setCurrentRow(i); });
    }

    // The local network scanner, when LAN discovery is switched on.
    QStringList lanProblems;
    const LanDiscoveryOptions lan = options_.lanOptions ? *options_.lanOptions
                                                        : LanDiscoveryOptions::fromSettings(*settings_, &lanProblems);
    for (const QString& p : lanProblems)
        qCWarning(lcShell) << "discovery:" << p;
    if (lan.enabled && !lan.targets.isEmpty()) {
        lanScanner_ = std::make_unique<LanScanner>(lan, options_.lanPauseMs);
        connect(lanScanner_.get(), &LanScanner::found, this, [this](const QString& address, const QString& answer) {
            lastHost_ = address;
            lanLabel_->setText(QStringLiteral("LAN: ") + address);
            lanLabel_->setToolTip(answer);
            lanLabel_->show();
        });
        lanScanner_->start();
    }
}

MainWindow::~MainWindow()
{
    // The threads end before anything they use goes.
    if (lanScanner_)
        lanScanner_->stop();
    stopTask();
    if (demo_)
        demo_->stop();
}

// ---------------------------------------------------------------- building

void MainWindow::buildActions()
{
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
    connect(exitAct_, &QAction::triggered, this, &QWidget::close);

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
    checkUpdatesAct_ = new QAction(this);
    checkUpdatesAct_->setCheckable(true);
    const auto& s = settings_->raw();
    searchAct_->setChecked(s.value(QStringLiteral("DEVICES/SEARCH"), false).toBool());
    readAfterAct_->setChecked(s.value(QStringLiteral("DEVICES/READAFERCNNT"), false).toBool());
    checkUpdatesAct_->setChecked(s.value(QStringLiteral("CHECKNW/NW"), false).toBool());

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
        const QString name = language() == Lang::Polish ? QStringLiteral("dravalon_i_pl.pdf") : QStringLiteral("dravalon_i_en.pdf");
        const QString path = dataDir() + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path) || !openUrl(QUrl::fromLocalFile(path)))
            showError(ui("IDS_4"), ui("IDS_774"));
    });
    homeAct_ = make(QStyle::SP_CustomBase);
    connect(homeAct_, &QAction::triggered, this, [this] {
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
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->addAction(newAct_);
    fileMenu_->addAction(openAct_);
    fileMenu_->addAction(saveAct_);
    fileMenu_->addAction(saveAsAct_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAct_);

    panelMenu_ = menuBar()->addMenu(QString());
    panelMenu_->addAction(connectAct_);
    panelMenu_->addAction(readAct_);
    panelMenu_->addAction(writeAct_);
    panelMenu_->addSeparator();
    panelMenu_->addAction(searchAct_);
    panelMenu_->addAction(readAfterAct_);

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
}

void MainWindow::buildPages()
{
    connection_ = new ConnectionPage;
    connect(connection_, &ConnectionPage::connectClicked, this, &MainWindow::connectCommand);
    connect(connection_, &ConnectionPage::portChosen, this, [this](const QString& name) {
        usbRetry_ = false;
        setStatusText(ui("DM_UI_PORT_CHOSEN") + name);
        // The chosen one becomes the port the USB connection opens.
        usb_->choose(name);
    });
    views_ = new LiveViews(this);
    connect(views_, &LiveViews::outputSwitchRequested, this,
            [this](int index, bool on) { post(makeOutput(on, index), false); });
    connect(views_, &LiveViews::serviceIndication, this, [this](bool, bool iconShown) {
        serviceLabel_->setVisible(iconShown);
    });
    events_ = new EventsPage;
    connect(events_, &EventsPage::statusMessage, this, [this](const QString& text) { setStatusText(text, true); });
    connect(events_, &EventsPage::requestPosted, this, [this](int code, int value) {
        post(code == rq::ReadEvents ? makeReadEvents(value == 1) : makeRequest(code, value), true);
    });

    pages_ << connection_;
    for (Page* p : views_->pages())
        pages_ << p;
    pages_ << events_;

    nav_ = new QListWidget;
    nav_->setObjectName(QStringLiteral("navigation"));
    nav_->setSelectionMode(QAbstractItemView::SingleSelection);
    nav_->setUniformItemSizes(true);
    nav_->setFrameShape(QFrame::NoFrame);
    nav_->setStyleSheet(QStringLiteral("QListWidget#navigation{background:palette(base);}"
                                       "QListWidget#navigation::item{padding:7px 10px;}"));
    stack_ = new QStackedWidget;
    for (Page* p : pages_) {
        nav_->addItem(QString());
        // A page shorter or narrower than its content scrolls instead of
        // squeezing its widgets over each other.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(p->objectName() + QStringLiteral("_scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(p);
        stack_->addWidget(scroll);
    }
    connect(nav_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
    nav_->setCurrentRow(0);

    auto* split = new QSplitter;
    split->addWidget(nav_);
    split->addWidget(stack_);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    nav_->setMinimumWidth(170);
    split->setSizes({200, 900});
    setCentralWidget(split);
}

void MainWindow::buildStatusBar()
{
    auto* line = new StatusLine;
    line->clicked = [this] {
        // A click puts a standing error away.
        if (statusError_)
            setStatusText(QString());
    };
    messageLabel_ = line;
    messageLabel_->setObjectName(QStringLiteral("statusMessage"));
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setMinimumWidth(160);
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(160);
    progress_->setTextVisible(true);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->hide();
    ballLabel_ = new QLabel;
    ballLabel_->hide();
    versionsLabel_ = new QLabel;
    boardLabel_ = new QLabel;
    modemLabel_ = new QLabel;
    languageLabel_ = new QLabel;
    serviceLabel_ = new QLabel;
    serviceLabel_->setStyleSheet(QStringLiteral("QLabel{color:#b71c1c;font-weight:bold;}"));
    serviceLabel_->hide();
    usbLabel_ = new QLabel;
    usbLabel_->setObjectName(QStringLiteral("usbIcon"));
    usbLabel_->setTextFormat(Qt::PlainText);
    usbLabel_->setText(QStringLiteral("USB"));
    usbLabel_->setStyleSheet(QStringLiteral("QLabel{color:#1565c0;font-weight:bold;}"));
    usbLabel_->hide();
    lanLabel_ = new QLabel;
    lanLabel_->setObjectName(QStringLiteral("lanLabel"));
    lanLabel_->hide();
    for (QLabel* l : {versionsLabel_, boardLabel_, modemLabel_, languageLabel_, lanLabel_})
        l->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(messageLabel_, 1);
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(usbLabel_);
    statusBar()->addPermanentWidget(lanLabel_);
    statusBar()->addPermanentWidget(serviceLabel_);
    statusBar()->addPermanentWidget(ballLabel_);
    statusBar()->addPermanentWidget(versionsLabel_);
    statusBar()->addPermanentWidget(boardLabel_);
    statusBar()->addPermanentWidget(modemLabel_);
    statusBar()->addPermanentWidget(languageLabel_);
    statusBar()->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{progress_, usbLabel_, lanLabel_, serviceLabel_, ballLabel_})
        w->installEventFilter(this);
}

void MainWindow::retranslate()
{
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
    panelMenu_->setTitle(ui("DM_UI_MENU_PANEL"));
    connectAct_->setText(ui(task_ ? "DM_UI_DISCONNECT" : "DM_UI_CONNECT"));
    readAct_->setText(ui("DM_UI_READ"));
    readAct_->setIconText(ui("DM_UI_TB_READ"));
    readAct_->setToolTip(ui("DM_UI_READ_HINT"));
    writeAct_->setText(ui("DM_UI_WRITE"));
    writeAct_->setIconText(ui("DM_UI_TB_WRITE"));
    writeAct_->setToolTip(ui("DM_UI_WRITE_HINT"));
    searchAct_->setText(ui("DM_UI_SEARCH_MODULES"));
    readAfterAct_->setText(ui("DM_UI_READ_AFTER_CONNECT"));
    languageMenu_->setTitle(ui("DM_UI_MENU_LANGUAGE"));
    polishAct_->setText(ui("DM_UI_POLISH"));
    englishAct_->setText(ui("DM_UI_ENGLISH"));
    slovakAct_->setText(ui("DM_UI_SLOVAK"));
    helpMenu_->setTitle(ui("DM_UI_MENU_HELP"));
    checkUpdatesAct_->setText(ui("DM_UI_CHECK_UPDATES"));
    manualAct_->setText(ui("DM_UI_MANUAL"));
    homeAct_->setText(ui("DM_UI_HOME_PAGE"));
    aboutAct_->setText(ui("DM_UI_ABOUT"));
    serviceLabel_->setText(ui("IDS_544"));

    views_->retranslate(); // its pages, and what it shows in the new language
    connection_->retranslate();
    events_->retranslate();
    for (int i = 0; i < pages_.size(); ++i) {
        nav_->item(i)->setText(ui(pages_[i]->titleKey()));
    }
    connection_->setConnectedLook(task_ != nullptr);
    if (identify_)
        showVersions({identify_->softVersion, identify_->hardVersion, identify_->formatVersion}, identify_->boardId,
                     identify_->language);
    else
        showVersions(config_.panelVersions(), config_.boardId(), -1);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
}

namespace {
// The one local configuration file a drag carries, if that is what it carries.
QString droppedFile(const QMimeData* mime)
{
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
    openPath(path);
}

QList<QAction*> MainWindow::menuActions() const
{
    QList<QAction*> out;
    for (QMenu* m : {fileMenu_, panelMenu_, languageMenu_, helpMenu_})
        out << m->menuAction() << m->actions();
    return out;
}

void MainWindow::showPage(const QString& objectName)
{
    for (int i = 0; i < pages_.size(); ++i)
        if (pages_[i]->objectName() == objectName)
            nav_->setCurrentRow(i);
}

// ---------------------------------------------------------------- settings

void MainWindow::loadSettings()
{
    const int id = settings_->raw().value(QStringLiteral("LANGID/ID"), 1).toInt();
    setLanguage(langFromNumber(id));
    installQtTranslations(language());
}

void MainWindow::saveSettings()
{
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
    smsCentres_ = parseSmsCentres(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
}

void MainWindow::switchLanguage(Lang lang)
{
    setLanguage(lang);
    installQtTranslations(lang);
    (lang == Lang::Polish ? polishAct_ : lang == Lang::English ? englishAct_ : slovakAct_)->setChecked(true);
    settings_->raw().setValue(QStringLiteral("LANGID/ID"), static_cast<int>(lang));
    settings_->raw().sync();
    retranslate();
}

// ---------------------------------------------------------------- status

QString MainWindow::statusText() const { return messageLabel_->text(); }

void MainWindow::setStatusText(const QString& text, bool transient)
{
    statusError_ = false;
    messageLabel_->setPalette(QPalette());
    messageLabel_->setText(text);
    messageLabel_->setToolTip(text);
    if (transient)
        messageClearTimer_.start();
    else
        messageClearTimer_.stop(); // a timer left from an earlier text must not clear this one
}

void MainWindow::showStatusError(const QString& text)
{
    // Stays until the next message of the user's or another report replaces it.
    setStatusText(text);
    statusError_ = true;
    QPalette pal = messageLabel_->palette();
    pal.setColor(QPalette::WindowText, QColor(0xb7, 0x1c, 0x1c));
    messageLabel_->setPalette(pal);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The room left for the panel's facts changes with the bar's width and
    // with the marks that come and go beside them.
    const QEvent::Type t = event->type();
    if (watched == statusBar() ? (t == QEvent::Resize || t == QEvent::LayoutRequest)
                               : (t == QEvent::ShowToParent || t == QEvent::HideToParent))
        fitStatusFields();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fitStatusFields()
{
    // The panel's facts that do not fit beside the message are left out,
    // the least important first; the bar's tooltip still names them.
    // QStatusBar puts 6 pixels between its items and 2 before the first; 2 more
    // each for safety.
    const int gap = 8;
    int room = statusBar()->contentsRect().width() - messageLabel_->minimumWidth() - 4;
    if (statusBar()->isSizeGripEnabled())
        room -= style()->pixelMetric(QStyle::PM_SizeGripSize, nullptr, statusBar()) + gap;
    for (QWidget* w : std::initializer_list<QWidget*>{progress_, usbLabel_, lanLabel_, serviceLabel_, ballLabel_})
        if (!w->isHidden())
            room -= w->sizeHint().width() + gap;
    QStringList left;
    for (QLabel* l : {boardLabel_, versionsLabel_, languageLabel_, modemLabel_}) {
        const int need = l->sizeHint().width() + gap;
        const bool fits = need <= room;
        if (fits)
            room -= need;
        else
            left << l->text();
        if (l->isHidden() == fits)
            l->setVisible(fits);
    }
    statusBar()->setToolTip(left.join(QLatin1Char('\n')));
}

void MainWindow::setLamp(Lamp lamp)
{
    lamp_ = lamp;
    connectAct_->setIcon(dotIcon(lampColor(lamp, true)));
    if (lamp == Lamp::Off) {
        ballTimer_.stop();
        ballLabel_->hide();
    } else {
        ballLabel_->setPixmap(dotIcon(lampColor(lamp, true)).pixmap(14, 14));
        ballLabel_->show();
        ballTimer_.start();
    }
}

void MainWindow::popup(const QString& text)
{
    if (text.size() <= 5)
        return;
    lastPopup_ = text;
    if (!popup_) {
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
    popup_->setMaximumWidth(width() * 2 / 3);
    popup_->adjustSize();
    const QPoint c = mapToGlobal(QPoint(width() / 2, height() / 2));
    popup_->move(c.x() - popup_->width() / 2, c.y() - popup_->height() / 2);
    if (isVisible())
        popup_->show();
    popupTimer_.start();
}

void MainWindow::beep(Beep kind)
{
    if (kind != Beep::None)
        QApplication::beep();
}

void MainWindow::showVersions(const PanelVersions& v, const BoardId& boardId, int languageVariant)
{
    versionsLabel_->setText(ui("DM_UI_VERSIONS") + qs(versionText(v.soft)) + QLatin1Char('/') + qs(versionText(v.hard)));
    const std::string id(reinterpret_cast<const char*>(boardId.data()), boardId.size());
    QString idText = QString::fromLatin1(id.c_str());
    boardLabel_->setText(QStringLiteral("ID: ") + (idText.isEmpty() ? QStringLiteral("---") : idText));
    modemLabel_->setText(ui("DM_UI_MODEM") + (identify_ && !identify_->modemType.empty() ? qs(identify_->modemType) : QStringLiteral("---")));
    QString lang = QStringLiteral("---");
    if (languageVariant >= 0 && identify_)
        lang = qs(identify_->languageCode());
    languageLabel_->setText(ui("DM_UI_LANGUAGE") + lang);
    fitStatusFields();
}

void MainWindow::setLinkCommandsEnabled(bool on)
{
    readAct_->setEnabled(on);
    writeAct_->setEnabled(on);
    events_->setConnected(on);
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
    d.setDefaultSuffix(QStringLiteral("rpn"));
    d.selectFile(preset);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

std::optional<MainWindow::PanelAddress> MainWindow::askAddress(const QString& title, const QString& host, int port)
{
    QDialog d(this);
    d.setWindowTitle(title);
    auto* form = new QFormLayout(&d);
    auto* hostEdit = new QLineEdit(host);
    hostEdit->setObjectName(QStringLiteral("panelHost"));
    hostEdit->setMaxLength(64);
    hostEdit->setMinimumWidth(hostEdit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
    auto* portBox = new QSpinBox;
    portBox->setObjectName(QStringLiteral("panelPort"));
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
    return PanelAddress{hostEdit->text(), portBox->value()};
}

void MainWindow::showModules(const QString& text)
{
    // Not modal: it comes by itself while the session runs.
    if (!modulesBox_) {
        modulesBox_ = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok, this);
        modulesBox_->setObjectName(QStringLiteral("modulesBox"));
        modulesBox_->setTextFormat(Qt::PlainText);
        modulesBox_->setModal(false);
    }
    modulesBox_->setWindowTitle(ui("DM_UI_MODULES_TITLE"));
    modulesBox_->setText(text);
    modulesBox_->show();
}

std::optional<QString> MainWindow::askText(const QString& title, const QString& label, const QString& preset, int maxLength)
{
    QInputDialog d(this);
    d.setWindowTitle(title);
    d.setLabelText(label);
    d.setTextValue(preset);
    if (auto* edit = d.findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

// ---------------------------------------------------------------- files

void MainWindow::showConfiguration()
{
    views_->setConfiguration(config_);
    connection_->tcpKeyField()->setText(QString::fromStdString(tcpIpKey(config_.records())));
    if (!identify_)
        showVersions(config_.panelVersions(), config_.boardId(), -1);
}

void MainWindow::newConfiguration()
{
    // Connected, the factory names would label the panel's live state and a
    // write would send them with a new TCP/IP key.
    if (connected_ && !askYesNo(ui("IDS_207"), ui("DM_UI_ASK_NEW_CONNECTED")))
        return;
    ::dm::newConfiguration(config_, settings_->factoryOptions(language()));
    showConfiguration();
    setStatusText(ui("DM_UI_NEW_DONE"), true);
}

void MainWindow::openFile()
{
    const QString path = askOpenFileName(fileName_);
    if (!path.isEmpty())
        openPath(path);
}

void MainWindow::openPath(const QString& path)
{
    fileName_ = path;
    const RpnResult r = loadConfigurationFile(config_, path.toStdString(), settings_->fileCrypto());
    // While a panel is identified the status bar describes that panel, not the file.
    if (r.versions && !identify_)
        showVersions(*r.versions, r.boardId, -1);
    if (!r.ok()) {
        // Every refusal is said, with the reason that the command line gives.
        beep(Beep::Error);
        showError(ui("IDS_4"), qs(describeRpnResult(r, language())));
        return;
    }
    if (r.upgraded) {
        QString text = ui("IDS_576").trimmed();
        for (const std::string& n : rpnNotes(r, language()))
            text += QStringLiteral("\n") + qs(n);
        showInfo(text);
    }
    showConfiguration();
    if (!connected_) {
        // The file's panel becomes the one a network connection asks for.
        const std::string id(reinterpret_cast<const char*>(config_.boardId().data()), config_.boardId().size());
        connection_->boardIdField()->setText(QString::fromLatin1(id.c_str()).left(16));
    }
    beep(Beep::Info);
    setStatusText(ui("DM_UI_FILE_LOADED") + QFileInfo(path).fileName());
}

bool MainWindow::saveTo(bool ask)
{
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
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".rpn");
        // The full path is kept, so later saves land where this one did.
        fileName_ = QFileInfo(target).absoluteFilePath();
        target = fileName_;
    }
    const RpnResult r = saveConfigurationFile(config_, target.toStdString(), settings_->fileCrypto());
    if (!r.ok()) {
        beep(Beep::Error);
        QString text = ui(r.messageKey.empty() ? std::string_view("IDS_598") : r.messageKey);
        if (!r.detail.empty())
            text += QStringLiteral("\n") + qs(r.detail);
        showError(ui("IDS_4"), text);
        return false;
    }
    setStatusText(ui("IDS_144") + QFileInfo(target).fileName() + ui("IDS_570") + QString::number(QFileInfo(target).size()) +
                  ui("IDS_242"));
    beep(Beep::Info);
    askForName_ = false;
    return true;
}

bool MainWindow::saveFile() { return saveTo(askForName_); }

bool MainWindow::saveFileAs()
{
    askForName_ = true;
    return saveTo(true);
}

// ---------------------------------------------------------------- connection

void MainWindow::startTask(TaskOptions o)
{
    o.lang = language();
    o.searchDevices = searchAct_->isChecked();
    o.timings = o.timings.scaled(options_.linkTimeScale);
    o.confirmFullWrite = [this] {
        bool yes = false;
        QMetaObject::invokeMethod(this, [this, &yes] { yes = confirmFullWrite(); }, Qt::BlockingQueuedConnection);
        return yes;
    };
    if (o.medium == TaskOptions::Medium::Serial && activeMode_ == Mode::Usb)
        o.portAvailable = [this](const QString&) { return portReady_.load(); };
    task_ = std::make_unique<LinkTask>(std::move(o));
    const int session = ++session_;
    auto* t = task_.get();
    auto current = [this, session] { return session == session_; };
    connect(t, &LinkTask::message, this, [this, current](const QString& text, Beep b, bool pop) {
        if (current())
            onTaskMessage(text, b, pop);
    });
    connect(t, &LinkTask::progressMode, this, [this, current](ProgressMode m) {
        if (current())
            onProgressMode(m);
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
            views_->showStatus(s, report);
    });
    connect(t, &LinkTask::configurationRead, this, [this, current](const ConfigDatabase& d) {
        if (current())
            onConfigurationRead(d);
    });
    connect(t, &LinkTask::eventsRead, this, [this, current](const QByteArray& records, int count) {
        if (current())
            events_->showEvents(records, count);
    });
    connect(t, &LinkTask::requestDone, this, [this, current](int code, int result) {
        if (current())
            onRequestDone(code, result);
    });
    connect(t, &LinkTask::dataReceived, this, [this, current](int code, int, const QByteArray& bytes) {
        if (current() && code == rq::IdentifyModules)
            onModuleList(bytes);
    });
    connect(t, &LinkTask::finished, this, [this, current] {
        if (current() && !stopping_) {
            // The task ended by itself (remote session given up, port gone).
            QTimer::singleShot(0, this, [this] { stopTask(); });
        }
    });
    task_->start();
    connection_->setConnectedLook(true);
    setLamp(Lamp::Waiting);
    connectAct_->setText(ui("DM_UI_DISCONNECT"));
}

void MainWindow::stopTask()
{
    if (!task_ || stopping_)
        return;
    stopping_ = true;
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
    setLamp(Lamp::Off);
    progressTimer_.stop();
    progress_->hide();
    setLinkCommandsEnabled(false);
    views_->clear();
    serviceLabel_->hide();
    connection_->setConnectedLook(false);
    connection_->setStateText(QString());
    connectAct_->setText(ui("DM_UI_CONNECT"));
    connectAct_->setEnabled(true);
    connection_->connectButton()->setEnabled(true);
    connection_->setModeListEnabled(!(portReady_ && activeMode_ == Mode::Usb));
    showVersions(config_.panelVersions(), config_.boardId(), -1);
    if (closingSession)
        setStatusText(ui("IDS_520"), true);
    emit sessionEnded();
}

void MainWindow::disconnectLocal()
{
    // A local session ends with the panel's restart (it leaves the service
    // link that way), then the task stops. The window says so at once and
    // takes the panel commands away; the task's own reports of the restart
    // are not shown.
    if (connected_) {
        disconnecting_ = true;
        setLinkCommandsEnabled(false);
        progressTimer_.stop();
        progress_->hide();
        const QString text = ui("IDS_519");
        setStatusText(text);
        popup(text);
        connection_->connectButton()->setEnabled(false);
        connectAct_->setEnabled(false);
        post(makeRequest(rq::PanelRestart), true);
        disconnectTimer_.start();
        return;
    }
    stopTask();
    setStatusText(ui("IDS_520"), true);
}

void MainWindow::finishDisconnect()
{
    if (disconnecting_)
        stopTask(); // says "closed" and gives the connect command back
}

namespace {
// The address as typed: the host with the port of its own field, or
// "HOST:PORT" in the host field. Nothing typed: nullopt without an error.
std::optional<MainWindow::PanelAddress> checkPanelAddress(const MainWindow::PanelAddress& typed, QString* error)
{
    QString host = typed.host.trimmed();
    QString portText = QString::number(typed.port);
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0 && colon == host.lastIndexOf(QLatin1Char(':'))) { // an IPv6 address has more than one
        portText = host.mid(colon + 1).trimmed();
        host = host.left(colon).trimmed();
    }
    if (host.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int port = portText.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        *error = ui("DM_UI_BAD_PORT") + portText;
        return std::nullopt;
    }
    return MainWindow::PanelAddress{host, port};
}
} // namespace

void MainWindow::connectCommand()
{
    if (stopping_ || disconnecting_)
        return;
    if (task_) {
        if (activeMode_ == Mode::Usb || activeMode_ == Mode::Demo)
            disconnectLocal();
        else
            stopTask();
        return;
    }
    activeMode_ = connection_->mode();
    switch (activeMode_) {
    case Mode::Usb: {
        if (!portReady_) {
            beep(Beep::Error);
            popup(ui("DM_UI_NO_USB_PANEL"));
            showStatusError(ui("DM_UI_NO_USB_PANEL"));
            return;
        }
        TaskOptions o;
        o.medium = TaskOptions::Medium::Serial;
        o.portName = usb_->portLocation();
        std::memcpy(o.linkKey.data(), config_.records()[Sec::COMM].data() + layout::comm::TcpKey, o.linkKey.size());
        o.linkIv = settings_->linkIv();
        startTask(std::move(o));
        break;
    }
    case Mode::Demo: {
        if (!demo_)
            demo_ = std::make_unique<DemoPanel>(options_.demoBaudRate);
        QString error;
        if (!demo_->start(&error)) {
            beep(Beep::Error);
            showError(ui("IDS_4"), ui("DM_UI_DEMO_FAILED") + error);
            return;
        }
        TaskOptions o;
        o.medium = TaskOptions::Medium::Serial;
        o.portName = demo_->portPath();
        o.linkIv = settings_->linkIv();
        startTask(std::move(o));
        break;
    }
    case Mode::Lan:
    case Mode::Remote: {
        const QString title = ui(activeMode_ == Mode::Lan ? "DM_UI_LAN_TITLE" : "IDS_748");
        PanelAddress address;
        if (activeMode_ == Mode::Lan) {
            const auto typed = askAddress(title, lastHost_, lastPort_);
            if (!typed)
                return;
            QString error;
            const auto checked = checkPanelAddress(*typed, &error);
            lastHost_ = typed->host.trimmed();
            if (!error.isEmpty()) {
                beep(Beep::Error);
                showError(title, error);
                return;
            }
            if (!checked)
                return; // no address typed
            address = *checked;
            lastHost_ = address.host;
            lastPort_ = address.port;
        }
        NetworkConnect c = prepareNetworkConnect(activeMode_ == Mode::Lan ? ConnectMode::Direct : ConnectMode::Relay, config_,
                                                 connection_->boardIdField()->text(), connection_->tcpKeyField()->text(),
                                                 address.host, *settings_, static_cast<quint16>(address.port));
        if (!c.ok()) {
            beep(Beep::Error);
            showError(title, ui(c.errorKey));
            return;
        }
        c.options.fatalPauseMs = options_.fatalLoginPauseMs;
        startTask(std::move(c.options));
        break;
    }
    }
    const QString waiting = ui("IDS_505");
    setStatusText(waiting);
    popup(waiting);
    connection_->setStateText(waiting);
    connection_->setModeListEnabled(false);
}

void MainWindow::onConnected(const SessionFacts& facts)
{
    if (disconnecting_)
        return;
    connected_ = true;
    identify_ = facts.identify;
    setLinkCommandsEnabled(true);
    setLamp(Lamp::Connected);
    showVersions({facts.identify.softVersion, facts.identify.hardVersion, facts.identify.formatVersion},
                 facts.identify.boardId, facts.identify.language);
    const std::string id(reinterpret_cast<const char*>(facts.identify.boardId.data()), facts.identify.boardId.size());
    connection_->boardIdField()->setText(QString::fromLatin1(id.c_str()).left(16));
    views_->setSession(facts);
    connection_->setStateText(facts.connectionLabel.isEmpty() ? QString() : facts.connectionLabel);
    if (readAfterAct_->isChecked())
        askReadPending_ = true;
    emit sessionConnected();
}

void MainWindow::onLinkLost()
{
    connected_ = false;
    usbLabel_->hide();
    identify_.reset();
    setLinkCommandsEnabled(false);
    views_->clear();
    setLamp(Lamp::Waiting);
}

void MainWindow::onTaskMessage(const QString& text, Beep b, bool pop)
{
    if (text.isEmpty())
        return;
    // While a session closes, the status line keeps saying so.
    if (disconnecting_ && b != Beep::Error)
        return;
    beep(b);
    if (b == Beep::Error)
        showStatusError(text);
    else if (!(statusError_ && b == Beep::None)) // a plain notice ("Rozłączony") leaves the reason standing
        setStatusText(text, true);
    if (pop)
        popup(text);
}

void MainWindow::onProgressMode(ProgressMode m)
{
    if (m == ProgressMode::Off || disconnecting_) {
        progressTimer_.stop();
        progress_->hide();
        return;
    }
    // A wait of unknown length shows a busy bar, a transfer its share.
    if (m == ProgressMode::Busy) {
        progress_->setRange(0, 0);
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(task_ ? task_->progressPercent() : 0);
    }
    progress_->setStyleSheet(m == ProgressMode::Receiving ? QStringLiteral("QProgressBar::chunk{background:#2e7d32;}")
                                                          : QStringLiteral("QProgressBar::chunk{background:#c62828;}"));
    progress_->show();
    progressTimer_.start();
}

void MainWindow::onConfigurationRead(const ConfigDatabase& image)
{
    Configuration incoming = config_;
    incoming.database() = image;
    if (!incoming.unpackConfiguration()) {
        beep(Beep::Error);
        showStatusError(ui("IDS_527"));
        return;
    }
    config_.database() = image;
    config_.unpackConfiguration();
    if (identify_) {
        config_.boardId() = identify_->boardId;
        config_.panelVersions() = {identify_->softVersion, identify_->hardVersion, identify_->formatVersion};
    }
    // The first save after a read asks where to.
    askForName_ = true;
    showConfiguration();
}

void MainWindow::onModuleList(const QByteArray& bytes)
{
    const std::span<const uint8_t> list(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    const auto names = [](const std::vector<int>& which) {
        QStringList out;
        for (int slot : which) {
            const QString name = qs(moduleTypeNames(slot, language()));
            out << (name.isEmpty() ? ui("DM_EVENT_MODULE") + QString::number(slot) : name);
        }
        return out.isEmpty() ? ui("DM_UI_MODULES_NONE") : out.join(QStringLiteral(", "));
    };
    showModules(ui("DM_UI_MODULES_FOUND") + names(detectedModuleSlots(list)) + QLatin1Char('\n')
                + ui("DM_UI_MODULES_CONFIGURED") + names(configuredModuleSlots(config_.records()[Sec::DEV])));
}

void MainWindow::onRequestDone(int code, int result)
{
    Q_UNUSED(result);
    // The panel has taken the restart: the session can go.
    if (code == rq::PanelRestart && disconnecting_)
        QTimer::singleShot(0, this, &MainWindow::finishDisconnect);
}

void MainWindow::post(Request r, bool clearQueue)
{
    if (!task_)
        return;
    // A new command: its own reports take the status line from an old error.
    statusError_ = false;
    if (clearQueue)
        task_->queue().clear();
    task_->queue().post(std::move(r));
}

void MainWindow::readCommand()
{
    if (!task_)
        return;
    readingConfiguration_ = true;
    post(makeReadConfig(connection_->passwordField()->text().toStdString()), true);
}

bool MainWindow::confirmFullWrite() { return askYesNo(ui("IDS_207"), ui("DM_UI_ASK_FULL_WRITE")); }

void MainWindow::writeCommand()
{
    if (!task_)
        return;
    if (!readingConfiguration_) {
        if (!askYesNo(ui("IDS_207"), ui("DM_UI_NOT_READ_YET")))
            return;
        readingConfiguration_ = true;
    }
    if (identify_ && identify_->softVersion < 13) {
        showError(ui("IDS_557"), ui("IDS_577"));
        return;
    }
    if (const auto problems = checkModuleNumbering(config_.records()[Sec::DEV]); !problems.empty()) {
        showError(ui("IDS_4"), ui(problems.front().textKey));
        return;
    }
    if (config_.packConfiguration() == 0) {
        showStatusError(ui("IDS_556"));
        beep(Beep::Error);
        return;
    }
    Request r = makeRequest(rq::WriteConfig, WriteAuto);
    r.data.assign(config_.database().bytes().begin(), config_.database().bytes().end());
    post(std::move(r), true);
}

// ---------------------------------------------------------------- timers

void MainWindow::showTick()
{
    // USB discovery while no session is up (and the user has not picked a
    // port by hand).
    const UsbChange change = usb_->tick(connected_, usbRetry_);
    QStringList names;
    for (const auto& p : usb_->portList())
        names << p.name;
    if (!task_)
        connection_->setPorts(names, usb_->portName());
    if (change == UsbChange::Appeared) {
        const QString text = ui("DM_UI_USB_FOUND") + usb_->portName();
        setStatusText(text);
        usbLabel_->setToolTip(text);
        usbLabel_->show();
        if (!task_) {
            connection_->setMode(Mode::Usb);
            connection_->setModeListEnabled(false);
        }
    } else if (change == UsbChange::Gone) {
        usbLabel_->hide();
        if (!task_)
            connection_->setModeListEnabled(true);
    }

    // The panel told us it has no valid board ID: ask once per run.
    if (identify_ && boardQuestion_.shouldAsk(identify_->boardIdValid())) {
        const BoardIdOutcome out = BoardIdQuestion::run([this](BoardIdStep step) {
            return askText(ui("DM_UI_BOARD_ID_TITLE"), ui(step == BoardIdStep::First ? "DM_UI_BOARD_ID_ASK" : "DM_UI_BOARD_ID_AGAIN"),
                           QString(), BoardIdLength);
        });
        if (out.kind == BoardIdOutcome::Stored) {
            connection_->boardIdField()->setText(out.boardId);
            post(makeWriteBoardId(out.boardId.toStdString()), true);
        } else {
            popup(ui(out.kind == BoardIdOutcome::Mismatch ? "DM_UI_BOARD_ID_MISMATCH" : "DM_UI_BOARD_ID_CANCELLED"));
        }
    }
}

void MainWindow::ballTick()
{
    // The connection indicator: blinking while a session is up.
    ballPhase_ = (ballPhase_ + 1) % 2;
    ballLabel_->setPixmap(dotIcon(lampColor(lamp_, ballPhase_ != 0)).pixmap(14, 14));
    if (askReadPending_ && connected_) {
        askReadPending_ = false;
        if (askYesNo(ui("IDS_207"), ui("DM_UI_ASK_READ")))
            readCommand();
    }
}

// ---------------------------------------------------------------- closing

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    if (!closeWithoutAsking_ && !askYesNo(ui("IDS_207"), ui("IDS_206"))) {
        event->ignore();
        return;
    }
    closing_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    popup(ui("DM_UI_CLOSING"));
    showTimer_.stop();
    if (lanScanner_)
        lanScanner_->stop();
    saveSettings();
    if (task_) {
        popup(ui("IDS_608"));
        stopTask();
    }
    if (demo_)
        demo_->stop();
    QApplication::restoreOverrideCursor();
    if (popup_)
        popup_->hide();
    event->accept();
}

} // namespace dm::app
