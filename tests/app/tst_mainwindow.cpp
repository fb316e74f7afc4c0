// The main window driven as a user would, against the built-in virtual panel
// on a pseudo-terminal.
#include "app/shell/DemoPanel.h"
#include "app/pages/EventsPage.h"
#include "app/pages/InputEditorPage.h"
#include "app/pages/OutputConfigPage.h"
#include "app/pages/CommPages.h"
#include "app/widgets/NotificationDialog.h"
#include "app/dialogs/ModulesWindow.h"
#include "app/dialogs/NumberingWindow.h"
#include "app/pages/LiveViews.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PageRegistry.h"

#include "core/config/ConfigFile.h"
#include "core/config/Fields.h"
#include "core/config/Modules.h"
#include "core/events/Events.h"
#include "core/text/Localisation.h"
#include "sim/LanResponder.h"
#include "support/SimProcess.h"

#include "PageTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QListWidget>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <filesystem>
#include <random>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

// The window with its dialogs answered by the test.
class TestWindow : public MainWindow {
public:
    explicit TestWindow(MainWindowOptions o)
        : MainWindow(std::move(o))
    {
    }
    std::deque<bool> answers;      // yes/no questions, in order; none left: yes
    QStringList questions;
    QStringList errors;
    QString openName, saveName;

protected:
    bool askYesNo(const QString&, const QString& text) override
    {
        questions << text;
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void showError(const QString&, const QString& text) override { errors << text; }
    void showInfo(const QString& text) override { infos << text; }
    QString askOpenFileName(const QString&) override { return openName; }
    QString askSaveFileName(const QString&) override { return saveName; }
    std::optional<QString> askText(const QString&, const QString&, const QString& preset, int) override
    {
        textPresets << preset;
        return textAnswer;
    }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return browser;
    }
    std::optional<PanelAddress> askAddress(const QString& title, const QString& host, int port) override
    {
        addressTitles << title;
        addressPresets << PanelAddress{host, port};
        if (addresses.empty())
            return std::nullopt;
        const PanelAddress a = addresses.front();
        addresses.pop_front();
        return a;
    }
    Unsaved askUnsaved(const QString& text) override
    {
        unsavedQuestions << text;
        if (unsavedAnswers.empty())
            return Unsaved::Discard;
        const Unsaved a = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return a;
    }
    bool askReview(const ReviewList& review) override
    {
        reviews << review;
        if (reviewAnswers.empty())
            return true;
        const bool a = reviewAnswers.front();
        reviewAnswers.pop_front();
        return a;
    }

public:
    using MainWindow::Unsaved;
    std::deque<Unsaved> unsavedAnswers; // none left: discard
    QStringList unsavedQuestions;
    std::deque<bool> reviewAnswers;     // none left: go ahead
    QList<ReviewList> reviews;
    QStringList infos;
    QStringList textPresets;
    std::optional<QString> textAnswer;
    bool browser = true;
    QList<QUrl> opened;
    std::deque<PanelAddress> addresses; // answers to the address question; none left: cancelled
    QStringList addressTitles;
    QList<PanelAddress> addressPresets;
};

// Widgets a user reads or clicks, outermost only (a table's buttons and
// headers belong to the table, a spin box's edit to the spin box).
QList<QWidget*> leafWidgets(QWidget* page)
{
    auto isLeaf = [](QWidget* w) {
        return qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w)
            || qobject_cast<QAbstractSpinBox*>(w)
            || w->objectName().endsWith(QLatin1String("_bar"));
    };
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isLeaf(w))
            continue;
        bool inner = false;
        for (QWidget* a = w->parentWidget(); a && a != page; a = a->parentWidget())
            inner = inner || isLeaf(a);
        if (!inner)
            out << w;
    }
    return out;
}

// Empty when every widget has its room: none cut below what it needs, none
// drawn over another.
QString crowding(QWidget* page)
{
    const QList<QWidget*> leaves = leafWidgets(page);
    auto rect = [page](QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
    auto name = [](QWidget* w) {
        const auto* l = qobject_cast<QLabel*>(w);
        return w->metaObject()->className() + QStringLiteral(" ") + (l ? l->text() : w->objectName());
    };
    for (int i = 0; i < leaves.size(); ++i) {
        QWidget* a = leaves[i];
        const auto* label = qobject_cast<QLabel*>(a);
        // What its layout must give it: a size set on it, else its hint.
        QSize need = label && !label->wordWrap() ? label->sizeHint() : a->minimumSizeHint();
        if (a->minimumWidth() > 0)
            need.setWidth(a->minimumWidth());
        if (a->minimumHeight() > 0)
            need.setHeight(a->minimumHeight());
        if (a->width() < need.width() || a->height() < need.height())
            return name(a) + QStringLiteral(" is cut");
        for (int j = i + 1; j < leaves.size(); ++j)
            if (rect(a).intersects(rect(leaves[j])))
                return name(a) + QStringLiteral(" overlaps ") + name(leaves[j]);
    }
    return {};
}

// The texts Qt's own dialogs show: a question's Yes and No, a file dialog's
// Cancel and its "Look in" label.
QStringList qtDialogTexts(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Yes | QMessageBox::No,
                    parent);
    QFileDialog files(parent);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = files.findChild<QDialogButtonBox*>();
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            buttons ? buttons->button(QDialogButtonBox::Cancel)->text() : QString(), lookIn ? lookIn->text() : QString()};
}

// How the window names a field: its label, or its key while the language
// file has no label for it.
QString label(const fields::FieldRef& f, Lang lang = Lang::Polish)
{
    if (trFallback(f.def->labelKey, lang).empty())
        return QString::fromStdString(f.key);
    return QString::fromStdString(fields::fieldLabel(f, lang));
}

// Writes a number into a field's bytes directly, past the checks, as a
// damaged file or another tool could leave it.
void putRaw(WorkingRecords& records, const fields::FieldRef& f, uint32_t value)
{
    auto bytes = records[f.section];
    for (int i = 0; i < f.def->width; ++i)
        bytes[f.offset + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

QString menuTitles(MainWindow& w)
{
    QStringList t;
    for (QAction* a : w.menuBar()->actions())
        t << a->text();
    return t.join(QLatin1Char('|'));
}

// How many times the panel has logged storing a configuration.
std::ptrdiff_t storeEvents(const VirtualPanel& panel)
{
    const auto events = panel.events();
    return std::count_if(events.begin(), events.end(), [](const EventBytes& e) { return e[7] == 27; });
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString ini() const { return dir_.filePath(QStringLiteral("config.ini")); }

    std::unique_ptr<TestWindow> makeWindow(QList<PortEntry> usbPorts = {}, std::optional<LanDiscoveryOptions> lan = {},
                                           int baudRate = 0, MainWindowOptions o = {})
    {
        o.lanOptions = lan;
        o.lanPauseMs = 100;
        o.settingsPath = ini();
        o.usbLister = [usbPorts] { return usbPorts; };
        o.demoBaudRate = baudRate;
        o.linkTimeScale = 0.1;
        auto w = std::make_unique<TestWindow>(o);
        w->show();
        return w;
    }

    void connectDemo(TestWindow& w)
    {
        QCOMPARE(w.connectionPage()->mode(), Mode::Demo);
        w.connectCommand();
        QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 15000);
    }

    // What the session reports: the reads done and the results of the writes.
    struct SessionLog {
        int reads = 0;
        QList<int> written;
    };
    // Connected to the demo panel and its configuration read.
    void readFromDemo(TestWindow& w, SessionLog& log)
    {
        connectDemo(w);
        connect(&w.session(), &SessionController::configurationRead, this, [&log] { ++log.reads; });
        connect(&w.session(), &SessionController::configurationWritten, this, [&log](int r) { log.written << r; });
        w.readCommand();
        QTRY_COMPARE_WITH_TIMEOUT(log.reads, 1, 30000);
    }

    void closeWindow(TestWindow& w)
    {
        w.answers = {true};
        QVERIFY(w.close());
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void init() { QFile::remove(ini()); }

    void missingSettingsStartPolishAndClosingWritesTheFourKeys()
    {
        {
            auto w = makeWindow();
            QCOMPARE(language(), Lang::Polish);
            QVERIFY(menuTitles(*w).startsWith(QStringLiteral("Plik|Edycja|Centrala|Język|Pomoc")));
            QVERIFY(w->windowTitle().startsWith(QStringLiteral("DravalonManager v")));
            int checked = 0;
            for (QAction* a : w->menuActions())
                if (a->isCheckable() && a->isChecked() && !a->actionGroup())
                    ++checked;
            QCOMPARE(checked, 0);
            QVERIFY(!QFile::exists(ini()) || !QSettings(ini(), QSettings::IniFormat).contains(QStringLiteral("DEVICES/SEARCH")));
            // The SMS-centre list of data/ is read at start-up.
            QVERIFY(!w->smsCentres().empty());
            closeWindow(*w);
        }
        QSettings s(ini(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("LANGID/ID")).toInt(), 1);
        for (const char* k : {"DEVICES/SEARCH", "DEVICES/READAFERCNNT", "CHECKNW/NW"}) {
            QVERIFY2(s.contains(QLatin1String(k)), k);
            QCOMPARE(s.value(QLatin1String(k)).toBool(), false);
        }
    }

    void languageSwitchesEverythingAndPersists()
    {
        {
            auto w = makeWindow();
            w->switchLanguage(Lang::English);
            QVERIFY(menuTitles(*w).startsWith(QStringLiteral("File|Edit|Control panel|Language|Help")));
            QCOMPARE(w->connectionPage()->modeList()->itemText(3), QStringLiteral("4.Virtual control panel (demo)"));
            w->switchLanguage(Lang::Slovak);
            QVERIFY(menuTitles(*w).startsWith(QStringLiteral("Súbor|")));
            closeWindow(*w);
        }
        QCOMPARE(QSettings(ini(), QSettings::IniFormat).value(QStringLiteral("LANGID/ID")).toInt(), 3);
        {
            auto w = makeWindow();
            QCOMPARE(language(), Lang::Slovak);
            w->switchLanguage(Lang::Polish);
            closeWindow(*w);
        }
    }

    // The built-in texts, core's and the window's, are the language file the
    // build made them from: every key in every language, nothing else.
    void builtinTextsAreTheLanguageFile()
    {
        const auto file = loadLanguageFile(std::filesystem::path(sourceDataDir()) / kLanguageFileName);
        QVERIFY(file.table);
        auto w = makeWindow(); // installs the file
        const auto saved = installedLanguageTable();
        const auto restore = qScopeGuard([&] { installLanguageTable(saved); });
        installLanguageTable(nullptr);

        QCOMPARE(coreTexts().size() + windowTexts().size(), file.table->size());
        for (const auto& row : file.table->entries()) {
            const BuiltinText* core = findBuiltin(coreTexts(), row.key);
            const BuiltinText* window = findBuiltin(windowTexts(), row.key);
            QVERIFY2((core != nullptr) != (window != nullptr), row.key.c_str());
            for (const Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
                const std::string& text = row.text(lang);
                QCOMPARE((core ? core : window)->text(lang), std::string_view(text));
                QCOMPARE(ui(row.key, lang), QString::fromStdString(text.empty() ? row.text(Lang::Polish) : text));
            }
        }
        QVERIFY(ui("NO_SUCH_KEY", Lang::Slovak).isEmpty());

        // Without a language file the window still speaks all three languages.
        w->switchLanguage(Lang::Slovak);
        QVERIFY(menuTitles(*w).startsWith(QStringLiteral("Súbor|")));
        w->switchLanguage(Lang::Polish);
        closeWindow(*w);
    }

    void noToTheClosingQuestionChangesNothing()
    {
        auto w = makeWindow();
        connectDemo(*w);
        w->answers = {false};
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(w->task() && w->task()->isRunning());
        QVERIFY(w->isConnected());
        QVERIFY(!QFile::exists(ini()));
        closeWindow(*w);
        QVERIFY(!w->task());
        QVERIFY(QFile::exists(ini()));
    }

    void demoSessionReadSaveOpenWriteEvents()
    {
        auto w = makeWindow();
        connectDemo(*w);
        // Identify: versions and board ID in the status bar.
        VirtualPanel& panel = w->demoPanel()->panel();
        QTRY_VERIFY(w->versionsLabel()->text().contains(QStringLiteral("/")));
        QVERIFY(!w->versionsLabel()->text().contains(QStringLiteral("---")));
        const QString id = w->connectionPage()->boardIdField()->text();
        QCOMPARE(id.size(), 16);
        QVERIFY(w->boardIdLabel()->text().contains(id));

        // Read.
        bool readDone = false;
        connect(w->task(), &LinkTask::requestDone, this, [&](int code, int result) {
            if (code == rq::ReadConfig && result == rw::Ok)
                readDone = true;
        });
        w->readCommand();
        QTRY_VERIFY_WITH_TIMEOUT(readDone, 30000);
        Configuration readBack = w->config();

        // Save as, then open the file again: the same records.
        const QString file = dir_.filePath(QStringLiteral("site.rpn"));
        w->saveName = file;
        QVERIFY(w->saveFileAs());
        QCOMPARE(w->currentFileName(), file);
        QCOMPARE(QFileInfo(file).size(), qint64(kRpnFileSize));
        // The message gives the size of the file written.
        QCOMPARE(w->statusText(), QStringLiteral("Plik zapisany, Nazwa: site.rpn rozmiar:45981 bajtów"));
        w->newConfiguration();
        QVERIFY(!(w->config().records() == readBack.records()));
        w->openName = file;
        w->openFile();
        QVERIFY(w->errors.isEmpty());
        QVERIFY(w->config().records() == readBack.records());

        // Change a name and write back: the panel holds our image.
        auto out1 = w->config().records()[Sec::OUT];
        const char name[] = "Brama";
        std::fill(out1.begin(), out1.begin() + 21, uint8_t(0));
        std::memcpy(out1.data(), name, sizeof name - 1);
        bool written = false;
        connect(w->task(), &LinkTask::requestDone, this, [&](int code, int result) {
            if (code == rq::WriteConfig && result == rw::Ok)
                written = true;
        });
        w->writeCommand();
        QTRY_VERIFY_WITH_TIMEOUT(written, 30000);
        const ConfigDatabase& ours = w->config().database();
        const ConfigDatabase theirs = panel.image();
        QVERIFY(std::equal(ours.bytes().begin() + db::DataArea, ours.bytes().begin() + db::DataArea + db::DataAreaSize,
                           theirs.bytes().begin() + db::DataArea));

        // Events: read the last 100, export CSV.
        w->showPage(QStringLiteral("eventspage"));
        auto* readLast = w->eventsPage()->findChild<QPushButton*>(QStringLiteral("readlast100"));
        QVERIFY(readLast && readLast->isEnabled());
        readLast->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->eventsPage()->rowCount() > 0, 30000);
        const QString csv = dir_.filePath(QStringLiteral("events.csv"));
        QString error;
        QVERIFY2(w->eventsPage()->exportCsv(csv, &error), qPrintable(error));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().count('\n') >= w->eventsPage()->rowCount());

        closeWindow(*w);
    }

    // The demo's panel is served in memory, on every platform: a session
    // connects, reads and closes without a pseudo-terminal being opened.
    void demoRunsWithoutAPseudoTerminal()
    {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        if (!fds.exists())
            QSKIP("no /proc/self/fd to look at the open descriptors");
        const auto openPtys = [&fds] {
            int n = 0;
            for (const QFileInfo& f : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
                const QString target = f.symLinkTarget();
                n += target == QStringLiteral("/dev/ptmx") || target.startsWith(QStringLiteral("/dev/pts/")) ? 1 : 0;
            }
            return n;
        };
        const int before = openPtys(); // the terminal a developer runs the test from
        auto w = makeWindow();
        connectDemo(*w);
        bool readDone = false;
        connect(w->task(), &LinkTask::requestDone, this, [&](int code, int result) {
            readDone = readDone || (code == rq::ReadConfig && result == rw::Ok);
        });
        w->readCommand();
        QTRY_VERIFY_WITH_TIMEOUT(readDone, 30000);
        QCOMPARE(openPtys(), before);
        w->connectCommand();
        QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 10000);
        QCOMPARE(w->statusText(), ui("IDS_520", Lang::Polish));
        QCOMPARE(openPtys(), before);
        closeWindow(*w);
    }

    // Connect and disconnect (or quit) at random moments: while the port
    // opens, during identify, with the first status polls under way.
    void quickDisconnectOrQuitIsSafe()
    {
        std::mt19937 rng(11);
        for (int round = 0; round < 12; ++round) {
            const int delay = std::uniform_int_distribution<int>(0, 400)(rng);
            auto w = makeWindow({}, {}, 460800);
            w->connectCommand();
            QTest::qWait(delay);
            if (round % 3 == 2) { // quit during the connect
                closeWindow(*w);
                QVERIFY(!w->task());
                continue;
            }
            w->connectCommand(); // Rozłącz
            QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 10000);
            QVERIFY(w->connectAction()->isEnabled());
            QVERIFY(!w->readAction()->isEnabled());
            // And it connects again afterwards.
            if (round % 3 == 0) {
                connectDemo(*w);
                w->connectCommand();
                QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 10000);
            }
            closeWindow(*w);
        }
    }

    // Closing a session says so at once, takes the panel commands away at
    // once and shows no progress of the panel's restart.
    void disconnectSaysClosingAtOnce()
    {
        auto w = makeWindow();
        connectDemo(*w);
        QVERIFY(w->readAction()->isEnabled());
        w->connectCommand();
        QCOMPARE(w->statusText(), ui("IDS_519", Lang::Polish));
        QVERIFY(!w->readAction()->isEnabled());
        QVERIFY(!w->writeAction()->isEnabled());
        QVERIFY(!w->progressBar()->isVisible());
        QVERIFY(w->isDisconnecting());
        // Nothing the task says about the restart replaces it meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isDisconnecting() || w->statusText() != ui("IDS_519", Lang::Polish), 10000);
        QVERIFY(!w->progressBar()->isVisible() || !w->isDisconnecting());
        QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 10000);
        QCOMPARE(w->statusText(), ui("IDS_520", Lang::Polish));
        QCOMPARE(w->lastPopup(), ui("IDS_519", Lang::Polish)); // not the restart's own report
        closeWindow(*w);
    }

    // Over a whole operation (all its transfers and waits) the bar only
    // rises, and shows 100 only at the end.
    void progressRisesOverTheWholeOperation()
    {
        auto w = makeWindow({}, {}, 460800);
        connectDemo(*w);
        QList<int> seen;
        QProgressBar* bar = w->progressBar();
        // Sampled as the user sees it: on every change of the value.
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            if (bar->isVisible() && bar->maximum() > 0)
                seen << v;
        });
        // Runs one operation; the values the bar showed meanwhile.
        auto run = [&](const std::function<void()>& start, int code) {
            seen.clear();
            int result = -100;
            auto c = connect(w->task(), &LinkTask::requestDone, this, [&](int done, int r) {
                if (done == code)
                    result = r;
            });
            start();
            QTest::qWaitFor([&] { return result != -100; }, 30000);
            disconnect(c);
            QTest::qWaitFor([&] { return !bar->isVisible(); }, 5000);
            return result;
        };
        auto risesToTheEnd = [&](const QList<int>& v) {
            for (int i = 1; i < v.size(); ++i)
                if (v[i] < v[i - 1])
                    return false;
            for (int i = 0; i + 1 < v.size(); ++i)
                if (v[i] >= 100)
                    return false;
            return true;
        };
        w->showPage(QStringLiteral("eventspage"));
        auto* readAll = w->eventsPage()->findChild<QPushButton*>(QStringLiteral("ReadEvents"));
        QVERIFY(readAll);
        QCOMPARE(run([&] { readAll->click(); }, rq::ReadEvents), 300);
        QVERIFY2(seen.size() >= 5 && risesToTheEnd(seen), qPrintable(QDebug::toString(seen)));
        QCOMPARE(run([&] { w->readCommand(); }, rq::ReadConfig), rw::Ok);
        QVERIFY2(risesToTheEnd(seen), qPrintable(QDebug::toString(seen)));
        w->answers = {true};
        QCOMPARE(run([&] { w->writeCommand(); }, rq::WriteConfig), rw::Ok);
        QVERIFY2(seen.size() >= 2 && risesToTheEnd(seen), qPrintable(QDebug::toString(seen)));
        closeWindow(*w);

        // The module check: the panel's wait for its modules, then the list.
        QSettings(ini(), QSettings::IniFormat).setValue(QStringLiteral("DEVICES/SEARCH"), true);
        w = makeWindow({}, {}, 460800);
        bar = w->progressBar();
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            if (bar->isVisible() && bar->maximum() > 0)
                seen << v;
        });
        w->connectCommand();
        QTest::qWaitFor([&] { return w->isConnected(); }, 15000);
        QCOMPARE(run([] {}, rq::IdentifyModules), rw::Ok);
        QVERIFY2(seen.size() >= 3 && risesToTheEnd(seen), qPrintable(QDebug::toString(seen)));
        QVERIFY(seen.first() < 50); // not full from the first instant
        QFile::remove(ini());
        closeWindow(*w);
    }

    void cutLinkIsReportedAndTheWindowStaysResponsive()
    {
        auto w = makeWindow();
        connectDemo(*w);
        w->demoPanel()->panel().stop(); // the panel goes silent, as with a pulled cable
        QTRY_VERIFY_WITH_TIMEOUT(!w->isConnected(), 30000);
        QVERIFY(!w->findChild<QAction*>(QStringLiteral("module_read"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w->statusText() == QStringLiteral("Brak aktywnego połączenia z centralą") ||
                                     w->lastPopup() == QStringLiteral("Brak aktywnego połączenia z centralą"),
                                 15000);
        // The window still answers at once.
        QElapsedTimer t;
        t.start();
        w->switchLanguage(Lang::English);
        w->switchLanguage(Lang::Polish);
        QTest::qWait(50);
        QVERIFY(t.elapsed() < 2000);
        closeWindow(*w);
    }

    void readAfterConnectAsksAndReads()
    {
        QSettings(ini(), QSettings::IniFormat).setValue(QStringLiteral("DEVICES/READAFERCNNT"), true);
        auto w = makeWindow();
        bool readDone = false;
        connect(w.get(), &MainWindow::sessionConnected, this, [&] {
            connect(w->task(), &LinkTask::requestDone, this, [&](int code, int result) {
                if (code == rq::ReadConfig && result == rw::Ok)
                    readDone = true;
            });
        });
        w->answers = {true};
        connectDemo(*w);
        QTRY_VERIFY_WITH_TIMEOUT(readDone, 30000);
        QCOMPARE(w->questions.value(0), QStringLiteral("Czy odczytać ustawienia centrali ?"));
        closeWindow(*w);
        QFile::remove(ini());
    }

    void missingSmsCentreListIsReportedOnceAndTheProgramStarts()
    {
        QTemporaryDir emptyData;
        qputenv("DRAVALON_DATA", emptyData.path().toLocal8Bit());
        auto w = makeWindow();
        qunsetenv("DRAVALON_DATA");
        QTRY_COMPARE(w->errors, QStringList{QStringLiteral("Błąd otwarcia pliku")});
        QCOMPARE(w->statusText(), QStringLiteral("Błąd otwarcia pliku smscenter.txt"));
        QVERIFY(w->smsCentres().empty());
        QVERIFY(w->isVisible());
        closeWindow(*w);
        QCOMPARE(w->errors.size(), 1);
    }

    void panelOnTheNetworkIsOfferedForTheDirectConnection()
    {
        LanResponder panel;
        LanResponderOptions ro;
        ro.udpPort = 0;
        std::string error;
        QVERIFY2(panel.start(ro, error), error.c_str());
        LanDiscoveryOptions lan;
        lan.enabled = true;
        lan.targets = {QHostAddress(QHostAddress::LocalHost)};
        lan.udpPort = panel.udpPort();
        lan.bindPort = 0;
        lan.answerWindowMs = 300;
        auto w = makeWindow({}, lan);
        QTRY_COMPARE_WITH_TIMEOUT(w->lanLabel()->text(), QStringLiteral("LAN: 127.0.0.1"), 10000);
        // The direct connection asks for the address with the found one filled in.
        w->connectionPage()->setMode(Mode::Lan);
        w->connectCommand();
        QCOMPARE(w->addressPresets.size(), 1);
        QCOMPARE(w->addressPresets[0].host, QStringLiteral("127.0.0.1"));
        QCOMPARE(w->addressPresets[0].port, 8982);
        QVERIFY(!w->task());
        closeWindow(*w);
        // Off by default: no scanner, nothing sent.
        auto quiet = makeWindow();
        QTest::qWait(300);
        QVERIFY(quiet->lanLabel()->isHidden());
        closeWindow(*quiet);
    }

    void droppedConfigurationFileOpens()
    {
        auto w = makeWindow();
        const QString file = dir_.filePath(QStringLiteral("dropped.rpn"));
        w->saveName = file;
        QVERIFY(w->saveFileAs());
        const WorkingRecords saved = w->config().records();
        w->newConfiguration(); // another TCP/IP key
        QVERIFY(!(w->config().records() == saved));

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &drop);
        QVERIFY(w->config().records() == saved);
        QCOMPARE(w->currentFileName(), file);

        // Anything else is not taken.
        QMimeData other;
        other.setUrls({QUrl::fromLocalFile(dir_.filePath(QStringLiteral("notes.txt")))});
        QDragEnterEvent enterOther(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        enterOther.setAccepted(false);
        QApplication::sendEvent(w.get(), &enterOther);
        QVERIFY(!enterOther.isAccepted());
        closeWindow(*w);
    }

    void panelOnUsbForcesTheUsbMode()
    {
        PortEntry p;
        p.name = QStringLiteral("ttyACM3");
        p.systemLocation = QStringLiteral("/dev/ttyACM3");
        p.hasIds = true;
        p.vendor = PanelUsbVendor;
        p.product = PanelUsbProduct;
        auto w = makeWindow({p});
        QTRY_COMPARE(w->connectionPage()->mode(), Mode::Usb);
        QVERIFY(!w->connectionPage()->modeList()->isEnabled());
        QVERIFY(w->usbLabel()->isVisibleTo(w.get()));
        QCOMPARE(w->usbLabel()->toolTip(), QStringLiteral("Centrala wykryta na porcie USB:ttyACM3"));
        closeWindow(*w);
    }

    void pagesAndStatusBarFitAt800x600AndTheMinimumSize()
    {
        auto w = makeWindow();
        const QSize least = w->minimumSize();
        QVERIFY(least.width() > 0 && least.height() > 0);
        QVERIFY(least.width() <= 800 && least.height() <= 600);
        w->resize(300, 200);
        QCOMPARE(w->size(), least);
        // Facts as long as a panel gives them (shown again at each language switch).
        w->config().boardId().fill('W');
        w->config().panelVersions() = {36, 10, 26};
        // The module page with the most on it: the radio controller's keyfob tabs.
        w->editing().apply(QStringLiteral("modules"), [](WorkingRecords& r) { modules::addModule(r, 12); });
        for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            w->switchLanguage(lang);
            for (const QSize size : {QSize(800, 600), least}) {
                w->resize(size);
                QTRY_COMPARE(w->size(), size);
                w->setStatusText(QString(500, QLatin1Char('x'))); // a long message is cut with an ellipsis, not the bar
                for (const char* page : {"connectionpage", "inputspage", "outputspage", "zonespowerpage",
                                         "modemnetworkpage", "troublespage", "eventspage", "inputeditorpage",
                                         "zoneeditorpage", "configoutputspage",
                                         "configtimerspage",
                                         "monitoringpage", "systemeventspage", "testpage",
                                         "thermostatpage", "humiditypage", "shutterspage", "clockpage", "notepage",
                                         "accesspage", "gsmpage", "wifipage", "emailpage", "phonebookpage",
                                         "temperaturepage", "analogpage", "modulespage",
                                         "logicscriptpage", "simulatorpage",
                                         "logiccreatorpage",
                                         "appscreenpage", "touchpanelpage"}) {
                    w->showPage(QLatin1String(page));
                    QWidget* p = w->findChild<QWidget*>(QLatin1String(page));
                    QTRY_VERIFY2(p->isVisible(), page);
                    QCoreApplication::processEvents();
                    const QString problem = crowding(p);
                    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 %2x%3 %4: %5")
                                                                .arg(int(lang)).arg(size.width()).arg(size.height())
                                                                .arg(QLatin1String(page), problem)));
                }
                // The status bar: what it shows fits whole inside it; what it
                // leaves out is in its tooltip.
                QStatusBar* bar = w->statusBar();
                for (QLabel* l : {w->versionsLabel(), w->boardIdLabel(), w->modemLabel(), w->languageLabel()}) {
                    if (l->isVisible()) {
                        QVERIFY2(bar->rect().contains(l->geometry()) && l->width() >= l->sizeHint().width(),
                                 qPrintable(l->text()));
                    } else {
                        QVERIFY2(bar->toolTip().contains(l->text()), qPrintable(l->text()));
                    }
                }
                QVERIFY(w->boardIdLabel()->isVisible()); // the most important one always has room
            }
        }
        w->switchLanguage(Lang::Polish);
        closeWindow(*w);
    }

    void fileAndNewWhileConnected()
    {
        // A file of another panel.
        Configuration other;
        ::dm::newConfiguration(other, {});
        const char otherId[] = "FILE0123FILE4567";
        std::copy_n(otherId, 16, other.boardId().begin());
        const QString file = dir_.filePath(QStringLiteral("other.rpn"));
        QVERIFY(saveConfigurationFile(other, file.toStdString(), FileCrypto::builtin()).ok());

        auto w = makeWindow();
        // Not connected: the file names the panel a network connection asks for.
        w->openPath(file);
        QCOMPARE(w->connectionPage()->boardIdField()->text(), QString::fromLatin1(otherId));
        QVERIFY(w->boardIdLabel()->text().contains(QLatin1String(otherId)));

        // Connected: the status bar and the board ID keep describing the panel.
        connectDemo(*w);
        QTRY_VERIFY(w->languageLabel()->text().endsWith(QStringLiteral(": pl")));
        const QStringList facts = {w->versionsLabel()->text(), w->boardIdLabel()->text(), w->modemLabel()->text(),
                                   w->languageLabel()->text(), w->connectionPage()->boardIdField()->text()};
        QVERIFY(!facts[1].contains(QLatin1String(otherId)));
        w->openPath(file);
        QVERIFY(w->errors.isEmpty());
        QCOMPARE((QStringList{w->versionsLabel()->text(), w->boardIdLabel()->text(), w->modemLabel()->text(),
                              w->languageLabel()->text(), w->connectionPage()->boardIdField()->text()}),
                 facts);

        // "Nowy" asks first, naming what happens; "No" changes nothing.
        const WorkingRecords before = w->config().records();
        const QString key = w->connectionPage()->tcpKeyField()->text();
        w->questions.clear();
        w->answers = {false};
        w->newConfiguration();
        QCOMPARE(w->questions, QStringList{ui("DM_UI_ASK_NEW_CONNECTED")});
        QVERIFY(w->questions.first().contains(QStringLiteral("TCP/IP")));
        QVERIFY(w->config().records() == before);
        QCOMPARE(w->connectionPage()->tcpKeyField()->text(), key);
        w->answers = {true};
        w->newConfiguration();
        QVERIFY(!(w->config().records() == before));
        closeWindow(*w);
    }

    void refusedFilesAreSaidWithTheirReason()
    {
        Configuration src;
        ::dm::newConfiguration(src, {});
        src.resetDatabase();
        QVERIFY(src.packConfiguration() != 0);
        auto writeFile = [&](const QString& name, const ConfigDatabase& d, std::size_t length = kRpnFileSize) {
            src.database() = d;
            auto bytes = buildConfigurationFile(src, FileCrypto::builtin());
            bytes.resize(length);
            QFile f(dir_.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        };
        const ConfigDatabase good = src.database();
        writeFile(QStringLiteral("short.rpn"), good, 48);
        ConfigDatabase sizeField = good;
        sizeField.bytes()[0] = sizeField.bytes()[1] = sizeField.bytes()[2] = sizeField.bytes()[3] = 0xFF;
        writeFile(QStringLiteral("size.rpn"), sizeField);
        ConfigDatabase old = good; // an old format without a size field
        old.bytes()[db::FormatVersion] = 11;
        old.bytes()[0] = old.bytes()[1] = 0;
        writeFile(QStringLiteral("old.rpn"), old);
        QVERIFY(::mkfifo(dir_.filePath(QStringLiteral("fifo.rpn")).toLocal8Bit().constData(), 0600) == 0);

        auto w = makeWindow();
        const WorkingRecords before = w->config().records();
        const QList<std::pair<QString, QString>> refused{
            {QStringLiteral("short.rpn"), QStringLiteral("Błąd odczytu pliku ! (48 bajtów, oczekiwano 45981)")},
            // Once dropped without a word.
            {QStringLiteral("size.rpn"),
             QStringLiteral("Błąd odczytu pliku ! (pole rozmiaru bazy 4294967295, dopuszczalne najwyżej 42000)")},
            {QStringLiteral("fifo.rpn"), QStringLiteral("Błąd odczytu pliku ! (to nie jest zwykły plik)")},
        };
        for (const auto& [name, text] : refused) {
            w->errors.clear();
            w->openPath(dir_.filePath(name));
            QCOMPARE(w->errors, QStringList{text});
            QVERIFY(w->config().records() == before);
        }

        // A converted file says so, and that it had nothing to verify.
        w->errors.clear();
        w->openPath(dir_.filePath(QStringLiteral("old.rpn")));
        QVERIFY(w->errors.isEmpty());
        QCOMPARE(w->infos, QStringList{QStringLiteral("Wykonano konwersję pliku ustawień do nowej wersji.\n"
                                                      "Plik nie ma sumy kontrolnej, którą można sprawdzić.")});
        closeWindow(*w);
    }

    void errorsStandUntilReplaced()
    {
        MainWindowOptions o;
        o.messageClearMs = 50;
        auto w = makeWindow({}, {}, 0, o);
        // A passing message goes.
        w->setStatusText(QStringLiteral("passing"), true);
        QTRY_VERIFY(w->statusText().isEmpty());
        // No panel on USB: the error stays past the clear timer.
        w->connectionPage()->setMode(Mode::Usb);
        w->connectCommand();
        QCOMPARE(w->statusText(), ui("DM_UI_NO_USB_PANEL"));
        QTest::qWait(200);
        QCOMPARE(w->statusText(), ui("DM_UI_NO_USB_PANEL"));
        QVERIFY(w->statusIsError());

        // The task's errors too: a read with a password the panel refuses.
        w->connectionPage()->setMode(Mode::Demo);
        connectDemo(*w);
        w->connectionPage()->passwordField()->setText(QStringLiteral("000000"));
        w->readCommand();
        QTRY_VERIFY_WITH_TIMEOUT(w->statusText().startsWith(QStringLiteral("Hasła komunikacji nie są zgodne")), 15000);
        QTest::qWait(200);
        QVERIFY(w->statusText().startsWith(QStringLiteral("Hasła komunikacji nie są zgodne")));

        // No browser for the home page: said, with the address to copy.
        w->browser = false;
        for (QAction* a : w->menuActions())
            if (a->text() == ui("DM_UI_HOME_PAGE"))
                a->trigger();
        QCOMPARE(w->opened.size(), 1);
        const QString url = w->opened.first().toString();
        QVERIFY(w->errors.value(0).contains(url));
        QVERIFY(w->statusText().contains(url));
        closeWindow(*w);
    }

    void refusedDirectConnectionSaysSoAndTheLampStaysOff()
    {
        // A real port on loopback where nothing listens any more.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = server.serverPort();
        server.close();

        MainWindowOptions o;
        o.fatalLoginPauseMs = 100;
        o.messageClearMs = 50;
        auto w = makeWindow({}, {}, 0, o);
        QList<MainWindow::Lamp> lamps;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { lamps << w->lamp(); });
        watch.start(5);
        w->connectionPage()->setMode(Mode::Lan);
        w->connectionPage()->boardIdField()->setText(QStringLiteral("ABCD0123EFGH4567"));
        w->addresses = {{QStringLiteral("127.0.0.1"), port}};
        w->connectCommand();
        const QString refused = QStringLiteral("Połączenie odrzucone, nic nie odpowiada pod adresem 127.0.0.1:%1").arg(port);
        QTRY_COMPARE_WITH_TIMEOUT(w->statusText(), refused, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 15000);
        QTest::qWait(150);
        // The reason stays ("Rozłączony" after it does not push it out) and
        // the lamp never went green.
        QCOMPARE(w->statusText(), refused);
        QCOMPARE(w->lamp(), MainWindow::Lamp::Off);
        QVERIFY(!lamps.isEmpty());
        QVERIFY(!lamps.contains(MainWindow::Lamp::Connected));
        QVERIFY(!w->isConnected());
        closeWindow(*w);
    }

    void aPeerThatIsNoPanelIsNamedAtOnce()
    {
        // Something on the panel's port that answers with bytes no login
        // answer holds: said as such, once, not retried as "OTHER_PROBLEM".
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int accepted = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                ++accepted;
                c->write(QByteArray(40, '\x93'));
            }
        });

        MainWindowOptions o;
        o.fatalLoginPauseMs = 100;
        auto w = makeWindow({}, {}, 0, o);
        w->connectionPage()->setMode(Mode::Lan);
        w->connectionPage()->boardIdField()->setText(QStringLiteral("ABCD0123EFGH4567"));
        w->addresses = {{QStringLiteral("127.0.0.1"), server.serverPort()}};
        w->connectCommand();
        const QString said = QStringLiteral("Odpowiedź spod adresu 127.0.0.1:%1 nie pochodzi od centrali ani serwera "
                                            "(nieznane dane zamiast odpowiedzi logowania)")
                                 .arg(server.serverPort());
        QTRY_COMPARE_WITH_TIMEOUT(w->statusText(), said, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 15000);
        QCOMPARE(w->statusText(), said);
        QVERIFY(w->statusIsError());
        QCOMPARE(accepted, 1);
        closeWindow(*w);
    }

    void writeChecksComeFirst()
    {
        auto w = makeWindow();
        connectDemo(*w);
        // Not read yet: the question; "No" sends nothing.
        w->answers = {false};
        w->writeCommand();
        QCOMPARE(w->questions.size(), 1);
        // Two present modules numbering the same inputs: their numbering
        // window; left as it was, the error box and nothing sent.
        auto dev = w->config().records()[Sec::DEV];
        for (std::size_t m : {0u, 1u}) {
            dev[m * 17 + 9] = 1;
            dev[m * 17 + 2] = 4;
            dev[m * 17 + 3] = 8;
        }
        w->answers = {true};
        QString numbering;
        onModal<NumberingWindow>([&](NumberingWindow* n) {
            numbering = n->objectName();
            n->saveButton()->click();
        });
        w->writeCommand();
        QCOMPARE(numbering, QStringLiteral("Tinp_window"));
        QCOMPARE(w->errors.size(), 1);
        QCOMPARE(w->errors.last(), ui("IDS_9096"));
        closeWindow(*w);
    }

    // Nothing changed since the read: the question comes on the window's
    // thread before anything is posted; "No" sends nothing, "Yes" the image.
    void unchangedWriteAsksBeforePosting()
    {
        auto w = makeWindow();
        SessionLog log;
        readFromDemo(*w, log);
        VirtualPanel& panel = w->demoPanel()->panel();
        const auto storedBefore = storeEvents(panel);

        w->questions.clear();
        w->answers = {false};
        w->writeCommand();
        QCOMPARE(w->questions, QStringList{ui("DM_UI_ASK_FULL_WRITE")});
        QCOMPARE(log.written, QList<int>{0}); // decided here: nothing went to the task

        w->answers = {true};
        w->writeCommand();
        QCOMPARE(w->questions.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(log.written.size(), 2, 30000);
        QCOMPARE(log.written.last(), int(rw::Ok));
        QCOMPARE(storeEvents(panel), storedBefore + 1);
        closeWindow(*w);
    }

    // The navigation is the registry: one entry per page, in its order, under
    // the heading of its group, with its title in the active language, each
    // page reachable by its object name; a folded group opens to show it.
    void navigationFollowsThePageRegistry()
    {
        auto w = makeWindow();
        auto* nav = w->findChild<QTreeWidget*>(QStringLiteral("navigation"));
        QList<QTreeWidgetItem*> items;
        QStringList headings;
        for (int t = 0; t < nav->topLevelItemCount(); ++t) {
            QTreeWidgetItem* top = nav->topLevelItem(t);
            if (top->childCount() == 0) {
                items << top;
                continue;
            }
            headings << top->text(0);
            for (int c = 0; c < top->childCount(); ++c)
                items << top->child(c);
        }
        const auto entries = pageRegistry();
        QCOMPARE(items.size(), int(entries.size()));
        QVERIFY(headings.contains(ui("DM_UI_GROUP_CONFIG")));
        // One heading per group: a group's pages stand together.
        QCOMPARE(QSet<QString>(headings.begin(), headings.end()).size(), headings.size());
        QSet<QString> ids;
        for (Lang lang : {Lang::English, Lang::Polish}) {
            w->switchLanguage(lang);
            for (int i = 0; i < items.size(); ++i) {
                const PageEntry& e = entries[std::size_t(i)];
                ids << QString::fromUtf8(e.id.data(), qsizetype(e.id.size()));
                QCOMPARE(items[i]->text(0), ui(e.titleKey));
                if (QTreeWidgetItem* heading = items[i]->parent()) {
                    QCOMPARE(heading->text(0), ui(findPageGroup(e.group)->titleKey));
                    heading->setExpanded(false);
                }
                Page* page = w->page(e.id);
                QVERIFY(page);
                w->showPage(page->objectName());
                QCOMPARE(nav->currentItem(), items[i]);
                QVERIFY(!items[i]->parent() || items[i]->parent()->isExpanded());
                QVERIFY(page->isVisible());
            }
        }
        QCOMPARE(ids.size(), items.size());
        // A heading is no page: clicking it folds its group and keeps the page shown.
        QTreeWidgetItem* heading = items.last()->parent();
        QVERIFY(heading);
        QWidget* shown = w->findChild<QStackedWidget*>(QStringLiteral("pages"))->currentWidget();
        const QRect r = nav->visualItemRect(heading);
        QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(!heading->isExpanded());
        QCOMPARE(w->findChild<QStackedWidget*>(QStringLiteral("pages"))->currentWidget(), shown);
        QCOMPARE(w->page("connection"), static_cast<Page*>(w->connectionPage()));
        QCOMPARE(w->page("events"), static_cast<Page*>(w->eventsPage()));
        QVERIFY(!w->page("no.such.page"));
        QCOMPARE(w->liveViews()->pages().first(), w->page("status.inputs"));
        closeWindow(*w);
    }

    void qtDialogsSpeakTheWindowsLanguage()
    {
        auto w = makeWindow();
        const struct {
            Lang lang;
            QStringList texts;
        } cases[] = {
            {Lang::Polish, {"&Tak", "&Nie", "Anuluj", "Szukaj w:"}},
            {Lang::Slovak, {"Án&o", "&Nie", "Zrušiť", "Hľadať v:"}},
            {Lang::English, {"&Yes", "&No", "Cancel", "Look in:"}},
            {Lang::Slovak, {"Án&o", "&Nie", "Zrušiť", "Hľadať v:"}},
        };
        for (const auto& c : cases) {
            w->switchLanguage(c.lang);
            QCOMPARE(qtDialogTexts(w.get()), c.texts);
        }
        // Without Qt's catalog the dialogs stay in English and the window works on.
        QTemporaryDir empty;
        QVERIFY(!installQtTranslations(Lang::Polish, empty.path()));
        QCOMPARE(qtDialogTexts(w.get()), cases[2].texts);
        w->switchLanguage(Lang::Polish);
        QCOMPARE(qtDialogTexts(w.get()), cases[0].texts);
        closeWindow(*w);
    }

    void toolbarLanguageMenuAndShortcuts()
    {
        auto w = makeWindow();
        auto* toolbar = w->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
        QVERIFY(toolbar);
        QMenu* languageMenu = w->menuBar()->actions().at(3)->menu();
        for (const Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            w->switchLanguage(lang);
            // File and panel commands sit side by side: no two buttons read alike.
            QStringList texts;
            for (QAction* a : toolbar->actions())
                if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(a)))
                    texts << b->text();
            QCOMPARE(texts.size(), 8);
            QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
            QVERIFY2(!texts.contains(QString()), qPrintable(texts.join('|')));
            QStringList names;
            for (QAction* a : languageMenu->actions())
                names << a->text();
            QCOMPARE(names, (QStringList{"Polski", "English", "Slovenčina"}));
        }
        QCOMPARE(toolbar->actions().at(1)->iconText(), QStringLiteral("Otvoriť súbor"));
        w->switchLanguage(Lang::Polish);
        QCOMPARE(qobject_cast<QToolButton*>(toolbar->widgetForAction(w->readAction()))->text(),
                 QStringLiteral("Odczyt z centrali"));

        // Every command of the File menu has a key, and no key does two things.
        QList<QKeySequence> keys;
        for (QAction* a : w->menuBar()->actions().at(0)->menu()->actions())
            if (!a->isSeparator())
                QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
        for (QAction* a : w->menuActions())
            if (!a->shortcut().isEmpty())
                keys << a->shortcut();
        QCOMPARE(QSet<QKeySequence>(keys.begin(), keys.end()).size(), keys.size());
        // Ctrl+Shift+S saves under a new name.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->saveName = dir_.filePath(QStringLiteral("by-key.rpn"));
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QFile::exists(w->saveName));
        closeWindow(*w);
    }

    void localTcpIpAsksForAddressAndPort()
    {
        auto w = makeWindow();
        w->connectionPage()->setMode(Mode::Lan);
        // A bad port typed with the address: said plainly, nothing started.
        w->addresses = {{QStringLiteral("127.0.0.1:99999"), 8982}};
        w->connectCommand();
        QCOMPARE(w->addressTitles.value(0), QStringLiteral("Połączenie lokalne TCP/IP"));
        QCOMPARE(w->errors, QStringList{ui("DM_UI_BAD_PORT") + QStringLiteral("99999")});
        QVERIFY(!w->task());

        // The panel listening on a port of its own: address and port reach it.
        test::SimProcess panel(SIM_EXE, "--tcp 0 --baud 0 --no-live --key 0123456789abcdef --board-id ABCD0123EFGH4567");
        const std::string address = panel.address();
        const int colon = static_cast<int>(address.find(':'));
        QVERIFY(colon > 0);
        const int port = std::stoi(address.substr(static_cast<std::size_t>(colon) + 1));
        QVERIFY(port != 8982);
        w->connectionPage()->boardIdField()->setText(QStringLiteral("ABCD0123EFGH4567"));
        w->connectionPage()->tcpKeyField()->setText(QStringLiteral("0123456789abcdef"));
        w->addresses = {{QStringLiteral("127.0.0.1"), port}};
        w->connectCommand();
        QTRY_VERIFY_WITH_TIMEOUT(w->isConnected(), 30000);
        // What was typed last is offered for correction.
        QCOMPARE(w->addressPresets.value(1).host, QStringLiteral("127.0.0.1:99999"));
        // The next time the same address and port are offered.
        w->connectCommand(); // disconnects
        QTRY_VERIFY(!w->task());
        w->connectCommand();
        QCOMPARE(w->addressPresets.value(2).port, port);
        closeWindow(*w);
    }

    void moduleCheckShowsWhatThePanelFound()
    {
        QSettings(ini(), QSettings::IniFormat).setValue(QStringLiteral("DEVICES/SEARCH"), true);
        auto w = makeWindow();
        connectDemo(*w);
        QTRY_VERIFY_WITH_TIMEOUT(w->modulesWindow() && w->modulesWindow()->isVisible(), 30000);
        // The demo panel finds a KIM-8, the wireless system, a power supply and
        // an RQ-4 controller; a new configuration supervises none.
        QStringList found;
        for (int i = 0; i < w->modulesWindow()->detectedList()->count(); ++i)
            found << w->modulesWindow()->detectedList()->item(i)->text();
        QCOMPARE(found, (QStringList{QStringLiteral("KIM-8"), QStringLiteral("NXx-Brisa"), QStringLiteral("QPS-LITE-xx"),
                                     QStringLiteral("RQ-4 sterownik radiowy")}));
        QCOMPARE(w->modulesWindow()->supervisedList()->count(), 0);
        closeWindow(*w);
        QFile::remove(ini());
    }
    // An edit through the editing hub marks the caption and names itself in
    // the Edit menu; undo and redo walk it back and forth, and every page
    // that shows the field follows.
    void anEditMarksTheCaptionAndUndoTakesItBack()
    {
        auto w = makeWindow();
        const fields::FieldRef name = field("outputs[1].name");
        auto* grid = w->findChild<QTableWidget*>(QStringLiteral("online_wyjscia"));
        QVERIFY(grid);
        const QString factoryName = grid->item(0, 2)->text();
        QVERIFY(!w->windowTitle().startsWith(QLatin1Char('*')));
        QVERIFY(!w->undoAction()->isEnabled() && !w->redoAction()->isEnabled());
        QCOMPARE(w->undoAction()->text(), QStringLiteral("Cofnij"));
        QVERIFY(w->undoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
        for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
            QVERIFY(w->redoAction()->shortcuts().contains(k));

        QVERIFY(!w->editing().setField(name, std::string("Brama")));
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("*DravalonManager v")));
        QCOMPARE(w->undoAction()->text(), QStringLiteral("Cofnij: ") + label(name));
        QVERIFY(w->undoAction()->isEnabled() && !w->redoAction()->isEnabled());
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Brama"));

        w->undoAction()->trigger();
        QVERIFY(!w->windowTitle().startsWith(QLatin1Char('*')));
        QCOMPARE(grid->item(0, 2)->text(), factoryName);
        QVERIFY(!w->undoAction()->isEnabled());
        QCOMPARE(w->redoAction()->text(), QStringLiteral("Ponów: ") + label(name));

        w->redoAction()->trigger();
        QVERIFY(w->windowTitle().startsWith(QLatin1Char('*')));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Brama"));
        // The step is named in the language of the moment.
        w->switchLanguage(Lang::English);
        QCOMPARE(w->undoAction()->text(), QStringLiteral("Undo: ") + label(name, Lang::English));
        w->switchLanguage(Lang::Polish);

        // A save is the new unchanged state; undoing past it is a change again.
        w->saveName = dir_.filePath(QStringLiteral("edited.rpn"));
        QVERIFY(w->saveFileAs());
        QVERIFY(!w->windowTitle().startsWith(QLatin1Char('*')));
        w->undoAction()->trigger();
        QVERIFY(w->windowTitle().startsWith(QLatin1Char('*')));
        closeWindow(*w);
    }

    // The editor from end to end: an input's name and an output's on-time
    // changed in their pages, the second undone, the rest written to the
    // panel, whose image then differs from before in exactly that field.
    void pageEditsUndoAndWriteReachThePanel()
    {
        auto w = makeWindow();
        SessionLog log;
        readFromDemo(*w, log);
        VirtualPanel& panel = w->demoPanel()->panel();
        WorkingRecords panelBefore;
        QVERIFY(unpackInto(panel.image(), panelBefore));

        auto* inputs = openPage<InputEditorPage>(*w, "config.inputs");
        QVERIFY(inputs);
        inputs->selectInput(3);
        QLineEdit* name = inputs->nameEdit();
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Gara"));
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("ż"), Qt::NoModifier); // typed, not set

        auto* outputs = openPage<OutputConfigPage>(*w, "config.outputs");
        QVERIFY(outputs);
        outputs->selectOutput(12);
        auto* onTime = outputs->findChild<QSpinBox*>(QStringLiteral("out_time"));
        QVERIFY(onTime);
        const int onTimeBefore = onTime->value();
        onTime->setValue(onTimeBefore + 5);
        QCOMPARE(number(*w, "outputs[12].on_time_s"), onTimeBefore + 5);
        QVERIFY(w->windowTitle().startsWith(QLatin1Char('*')));

        w->undoAction()->trigger();
        QCOMPARE(onTime->value(), onTimeBefore);
        QCOMPARE(value(*w, "inputs[3].name"), fields::Value(std::string("Garaż")));

        w->reviews.clear();
        w->writeCommand();
        QTRY_COMPARE_WITH_TIMEOUT(log.written.size(), 1, 30000);
        QCOMPARE(log.written.first(), int(rw::Ok));
        QCOMPARE(w->reviews.size(), 1); // the list of changes, answered yes
        // Typing a name also writes the input's default violation text.
        QCOMPARE(w->reviews.first().rows.size(), 2);

        WorkingRecords panelAfter;
        QVERIFY(unpackInto(panel.image(), panelAfter));
        const auto changes = fields::diffRecords(panelBefore, panelAfter);
        QCOMPARE(changes.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(changes[0].field.key), QStringLiteral("inputs[3].name"));
        QCOMPARE(changes[0].after, fields::Value(std::string("Garaż")));
        QCOMPARE(QString::fromStdString(changes[1].field.key), QStringLiteral("inputs[3].violation.text"));
        QCOMPARE(changes[1].after, fields::Value(std::string("Garaz (3)")));
        QVERIFY(!w->windowTitle().startsWith(QLatin1Char('*')));

        // A later edit left unsaved: closing asks about it.
        w->showPage(inputs->objectName());
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("2"));
        w->unsavedAnswers = {TestWindow::Unsaved::Discard};
        QVERIFY(w->close());
        QCOMPARE(w->unsavedQuestions, QStringList{ui("DM_UI_ASK_UNSAVED")});
    }

    // The link's messages follow a language switch made while connected.
    void linkMessagesSpeakTheLanguageChosenWhileConnected()
    {
        auto w = makeWindow();
        connectDemo(*w);
        int reads = 0;
        connect(&w->session(), &SessionController::configurationRead, this, [&] { ++reads; });
        w->switchLanguage(Lang::English);
        w->readCommand();
        QTRY_COMPARE_WITH_TIMEOUT(reads, 1, 30000);
        QTRY_COMPARE(w->statusText(), ui("IDS_133", Lang::English));
        w->switchLanguage(Lang::Slovak);
        w->readCommand();
        QTRY_COMPARE_WITH_TIMEOUT(reads, 2, 30000);
        QTRY_COMPARE(w->statusText(), ui("IDS_133", Lang::Slovak));
        closeWindow(*w);
    }

    // A phone-book entry typed into its grid and a system event's notification
    // changed in its dialog reach the panel, and nothing else does.
    void phoneBookAndEventNotificationReachThePanelAlone()
    {
        auto w = makeWindow();
        connectDemo(*w);
        VirtualPanel& panel = w->demoPanel()->panel();
        int reads = 0;
        connect(&w->session(), &SessionController::configurationRead, this, [&] { ++reads; });
        QList<int> written;
        connect(&w->session(), &SessionController::configurationWritten, this, [&](int r) { written << r; });
        w->readCommand();
        QTRY_COMPARE_WITH_TIMEOUT(reads, 1, 30000);
        WorkingRecords panelBefore;
        QVERIFY(unpackInto(panel.image(), panelBefore));

        // The phone book: entry 2's name and number, typed into the cells.
        auto* book = qobject_cast<PhoneBookPage*>(w->page("comm.phone_book"));
        QVERIFY(book);
        w->showPage(book->objectName());
        QTableWidget* grid = book->grid();
        const auto typeInto = [grid](int row, int column, const QString& typed) {
            typeIntoCell(grid, row, column, typed, QStringLiteral("phonebookeditor"));
        };
        typeInto(1, PhoneBookPage::ColName, QStringLiteral("Ochrona"));
        typeInto(1, PhoneBookPage::ColPhone, QStringLiteral("+48600100200"));

        // The alarm's start: an SMS to entry 2 and a text, through the dialog.
        auto* events = w->page("system.events");
        QVERIFY(events);
        w->showPage(events->objectName());
        auto* alarmStart = events->findChild<QPushButton*>(QStringLiteral("event_alarm_start"));
        QVERIFY(alarmStart);
        bool dialogSeen = false;
        QTimer::singleShot(0, this, [&] {
            auto* d = qobject_cast<NotificationDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            dialogSeen = true;
            QVERIFY(d->findChild<QLabel*>(QStringLiteral("notificationCaption"))->text().endsWith(alarmStart->text()));
            d->editor()->recipientBox(editors::Recipients::Sms, 2)->click();
            QLineEdit* text = d->editor()->textEdit();
            text->setFocus();
            text->selectAll();
            QTest::keyClicks(text, QStringLiteral("Alarm w obiekcie"));
            d->accept();
        });
        alarmStart->click();
        QVERIFY(dialogSeen);
        QVERIFY(w->windowTitle().startsWith(QLatin1Char('*')));

        w->reviews.clear();
        w->writeCommand();
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 30000);
        QCOMPARE(written.first(), int(rw::Ok));

        WorkingRecords panelAfter;
        QVERIFY(unpackInto(panel.image(), panelAfter));
        QStringList changed;
        for (const fields::FieldChange& c : fields::diffRecords(panelBefore, panelAfter))
            changed << QString::fromStdString(c.field.key);
        changed.sort();
        QCOMPARE(changed, (QStringList{"events.alarm.start.sms_to", "events.alarm.start.text", "phones[2].number",
                                       "texts.phone_book[2].name"}));
        // Byte for byte: every other section is as it was.
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            const Sec s = static_cast<Sec>(i);
            if (s == Sec::NAPIS || s == Sec::TEL || s == Sec::EVNT)
                continue;
            QVERIFY2(std::ranges::equal(panelBefore[s], panelAfter[s]), sectionDef(s).name.data());
        }
        QCOMPARE(std::get<std::string>(fields::getValue(panelAfter, field("texts.phone_book[2].name"))),
                 std::string("Ochrona"));
        QCOMPARE(std::get<std::string>(fields::getValue(panelAfter, field("events.alarm.start.text"))),
                 std::string("Alarm w obiekcie"));
        QVERIFY(!w->windowTitle().startsWith(QLatin1Char('*')));
        closeWindow(*w);
    }

    // With changes, closing asks Save / Discard / Cancel instead of "Are you sure?".
    void closingWithChangesAsksWhatToDoWithThem()
    {
        auto w = makeWindow();
        QVERIFY(!w->editing().setField(field("outputs[1].name"), std::string("Brama")));

        w->unsavedAnswers = {TestWindow::Unsaved::Cancel};
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(w->unsavedQuestions, QStringList{ui("DM_UI_ASK_UNSAVED")});
        QVERIFY(w->questions.isEmpty());
        QVERIFY(w->editing().modified());

        // Save, but the file dialog is cancelled: nothing saved, the window stays.
        w->saveName.clear();
        w->unsavedAnswers = {TestWindow::Unsaved::Save};
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(w->editing().modified());

        w->unsavedAnswers = {TestWindow::Unsaved::Discard};
        QVERIFY(w->close());
        QVERIFY(w->questions.isEmpty());
        QVERIFY(QFile::exists(ini())); // the usual closing ran
    }

    // "Nowy", opening a file and a dropped file replace what was edited:
    // each asks first.
    void replacingTheConfigurationAsksFirst()
    {
        auto w = makeWindow();
        const QString file = dir_.filePath(QStringLiteral("replace.rpn"));
        w->saveName = file;
        QVERIFY(w->saveFileAs());
        const WorkingRecords saved = w->config().records();
        const fields::FieldRef name = field("outputs[1].name");
        QVERIFY(!w->editing().setField(name, std::string("Brama")));
        const WorkingRecords edited = w->config().records();

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        const QList<std::pair<const char*, std::function<void()>>> replacing{
            {"new", [&] { w->newConfiguration(); }},
            {"open", [&] { w->openName = file; w->openFile(); }},
            {"drop", [&] {
                 QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(w.get(), &enter);
                 QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(w.get(), &drop);
             }},
        };
        for (const auto& [what, run] : replacing) {
            w->unsavedQuestions.clear();
            w->unsavedAnswers = {TestWindow::Unsaved::Cancel};
            run();
            QVERIFY2(w->unsavedQuestions.size() == 1, what);
            QVERIFY2(w->config().records() == edited, what);
            QVERIFY2(w->editing().modified(), what);
        }

        // Discard: the file replaces the edits, with nothing to undo.
        w->unsavedAnswers = {TestWindow::Unsaved::Discard};
        w->openPath(file);
        QVERIFY(w->config().records() == saved);
        QVERIFY(!w->editing().modified() && !w->undoAction()->isEnabled());

        // Save: the edits go to the file first, then "Nowy".
        QVERIFY(!w->editing().setField(name, std::string("Furtka")));
        const WorkingRecords furtka = w->config().records();
        w->unsavedAnswers = {TestWindow::Unsaved::Save};
        w->newConfiguration();
        QVERIFY(!(w->config().records() == furtka));
        QVERIFY(!w->editing().modified());
        w->openPath(file);
        QVERIFY(w->config().records() == furtka);
        closeWindow(*w);
    }

    // Before a write the fields that differ from the panel's image are
    // listed; "No" sends nothing. A check error stops a save and a write.
    void writeListsTheChangesAndChecksFirst()
    {
        auto w = makeWindow();
        SessionLog log;
        readFromDemo(*w, log);
        VirtualPanel& panel = w->demoPanel()->panel();
        const auto storedBefore = storeEvents(panel);

        const fields::FieldRef name = field("outputs[1].name");
        auto shown = [&](const fields::Value& v) { return QString::fromStdString(fields::displayValue(name, v, Lang::Polish)); };
        const QString panelName = shown(value(*w, name));
        QVERIFY(!w->editing().setField(name, std::string("Brama")));
        w->reviewAnswers = {false};
        w->writeCommand();
        QCOMPARE(w->reviews.size(), 1);
        const ReviewList& changes = w->reviews.first();
        QCOMPARE(changes.title, ui("DM_UI_CHANGES_TITLE"));
        QCOMPARE(changes.rows.size(), 1);
        QCOMPARE(changes.rows.first().cells, (QStringList{label(name), panelName, shown(std::string("Brama"))}));
        QVERIFY(!changes.acceptText.isEmpty());
        QCOMPARE(log.written, QList<int>{0});
        QCOMPARE(storeEvents(panel), storedBefore);
        QVERIFY(w->editing().modified());

        // Yes: written, and the window's configuration is the saved state.
        w->writeCommand();
        QTRY_COMPARE_WITH_TIMEOUT(log.written.size(), 2, 30000);
        QCOMPARE(log.written.last(), int(rw::Ok));
        QCOMPARE(storeEvents(panel), storedBefore + 1);
        QVERIFY(!w->editing().modified());
        QVERIFY(!w->windowTitle().startsWith(QLatin1Char('*')));

        // A value past its limits (as raw bytes): listed with its label; no write.
        const fields::FieldRef entry = field("zones[1].entry_time_s");
        const auto limit = static_cast<uint32_t>(entry.def->max);
        QVERIFY(fields::checkValue(entry, int64_t(limit + 1)));
        const WorkingRecords good = w->config().records();
        putRaw(w->config().records(), entry, limit + 1);
        w->reviews.clear();
        w->writeCommand();
        QCOMPARE(w->reviews.size(), 1);
        const ReviewList& problems = w->reviews.first();
        QVERIFY(problems.acceptText.isEmpty()); // errors cannot be accepted
        const auto row = std::find_if(problems.rows.begin(), problems.rows.end(),
                                      [&](const ReviewList::Row& r) { return r.cells.value(1) == label(entry); });
        QVERIFY(row != problems.rows.end());
        QCOMPARE(row->mark, ReviewList::Mark::Error);
        QVERIFY(!row->cells.value(2).isEmpty());
        QCOMPARE(log.written.size(), 2);
        w->config().records() = good;

        // Reading over edits asks first: Cancel keeps them, Discard reads.
        QVERIFY(!w->editing().setField(name, std::string("Furtka")));
        w->unsavedAnswers = {TestWindow::Unsaved::Cancel};
        w->readCommand();
        QCOMPARE(w->unsavedQuestions.size(), 1);
        w->unsavedAnswers = {TestWindow::Unsaved::Discard};
        w->readCommand();
        QTRY_COMPARE_WITH_TIMEOUT(log.reads, 2, 30000);
        QCOMPARE(value(*w, name), fields::Value(std::string("Brama")));
        QVERIFY(!w->editing().modified() && !w->undoAction()->isEnabled());

        // A new session knows nothing of the panel's image: said, and asked.
        w->connectCommand(); // disconnects
        QTRY_VERIFY_WITH_TIMEOUT(!w->task(), 15000);
        connectDemo(*w);
        QVERIFY(!w->config().lastExchanged());
        w->questions.clear();
        w->reviews.clear();
        w->answers = {false};
        w->writeCommand();
        QCOMPARE(w->questions, QStringList{ui("DM_UI_NO_BASELINE")});
        QVERIFY(w->reviews.isEmpty() || w->reviews.first().title != ui("DM_UI_CHANGES_TITLE"));
        closeWindow(*w);
    }
    // The check before a save: an error stops it (no file); warnings are
    // listed and the save goes on only when they are accepted.
    void saveChecksStopErrorsAndAskAboutWarnings()
    {
        auto w = makeWindow();
        const WorkingRecords good = w->config().records();
        const QString file = dir_.filePath(QStringLiteral("checked.rpn"));
        w->saveName = file;

        const fields::FieldRef entry = field("zones[1].entry_time_s");
        putRaw(w->config().records(), entry, 700); // past its limit of 600 s
        QVERIFY(fields::checkValue(entry, int64_t(700)));
        QVERIFY(!w->saveFileAs());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(w->reviews.size(), 1);
        QVERIFY(w->reviews.first().acceptText.isEmpty());
        QCOMPARE(w->reviews.first().rows.size(), 1);
        QCOMPARE(w->reviews.first().rows.first().mark, ReviewList::Mark::Error);
        QCOMPARE(w->reviews.first().rows.first().cells.value(1), label(entry));

        // A name that is no valid UTF-8 is only a warning.
        w->config().records() = good;
        const fields::FieldRef name = field("outputs[2].name");
        w->config().records()[name.section][name.offset] = 0xFF;
        w->reviews.clear();
        w->reviewAnswers = {false, true};
        QVERIFY(!w->saveFileAs());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(w->reviews.size(), 1);
        QVERIFY(!w->reviews.first().acceptText.isEmpty());
        QCOMPARE(w->reviews.first().rows.first().mark, ReviewList::Mark::Warning);
        QCOMPARE(w->reviews.first().rows.first().cells.value(1), label(name));
        QVERIFY(w->saveFileAs());
        QVERIFY(QFile::exists(file));
        closeWindow(*w);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
