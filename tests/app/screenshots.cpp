// Takes the screenshots of docs/screenshots from the running window: connects
// to the built-in virtual panel, reads the configuration and the events, and
// grabs each page.   dm_screenshots OUTPUT_DIR [pl|en|sk]
#include "app/dialogs/LineDetectionWindow.h"
#include "app/dialogs/MobileQrWindows.h"
#include "app/dialogs/ModulesWindow.h"
#include "app/dialogs/NumberingWindow.h"
#include "app/pages/AppScreenPage.h"
#include "app/pages/EventsPage.h"
#include "app/pages/InputEditorPage.h"
#include "app/pages/LogicScriptPage.h"
#include "app/pages/LiveViews.h"
#include "app/pages/ModulesPage.h"
#include "app/pages/SimulatorPage.h"
#include "app/pages/TimersPage.h"
#include "app/pages/TouchPanelPage.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/ScriptEditor.h"

#include "core/config/Modules.h"
#include "core/logic/Creator.h"
#include "core/screens/Screens.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace dm;
using namespace dm::app;

// Drives one window through a fixed sequence: connect to the virtual panel and read from it, then
// show pages and tabs and save a grab of each. Later steps reuse state set earlier: the selected
// input, the added modules, the window size.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The exit code is 2 for a missing output directory and 1 only when no connection is made; a
    // failed read, missing events or an unshown script error are reported, but the run goes on.
    if (argc < 2) {
        std::fprintf(stderr, "usage: dm_screenshots OUTPUT_DIR [pl|en|sk]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString lang = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("pl");
    QDir().mkpath(out);
    // Settings go to a temporary directory removed at exit, so the shots neither depend on nor
    // change the user's settings.
    QTemporaryDir cfg;
    MainWindowOptions o;
    o.settingsPath = cfg.filePath(QStringLiteral("config.ini"));
    o.usbLister = [] { return QList<PortEntry>{}; };
    MainWindow w(o);
    // Anything but en or sk, for example de, selects Polish, yet the given text still goes into
    // every file name, giving names such as connection-de.png.
    w.switchLanguage(lang == QLatin1String("en") ? Lang::English : lang == QLatin1String("sk") ? Lang::Slovak : Lang::Polish);
    w.resize(1180, 760);
    w.show();
    // Waits 300 ms for layouts and repaints to settle, then grabs the whole window to
    // OUT/name-lang.png, for example OUT/connection-en.png.
    auto shot = [&](const QString& name) {
        QTest::qWait(300);
        w.grab().save(out + QLatin1Char('/') + name + QLatin1Char('-') + lang + QStringLiteral(".png"));
    };
    // Taken before connecting, so it shows the page in its unconnected state.
    shot(QStringLiteral("connection-idle"));
    w.connectCommand();
    // Waits up to 20 s; without a connection nothing can be read, so the run ends here.
    if (!QTest::qWaitFor([&] { return w.isConnected(); }, 20000)) {
        std::fprintf(stderr, "no connection to the virtual panel\n");
        return 1;
    }
    bool read = false;
    // readCommand only starts the read, so a flag set by the signal marks its end; connecting
    // before the call means a quick finish is not missed.
    QObject::connect(&w.session(), &SessionController::configurationRead, &w, [&] { read = true; });
    w.readCommand();
    if (!QTest::qWaitFor([&] { return read; }, 30000))
        std::fprintf(stderr, "the configuration was not read\n");
    QTest::qWait(1500);
    shot(QStringLiteral("connection"));
    w.showPage(QStringLiteral("eventspage"));
    // The events are read only after the page is shown and its button clicked; a row count above
    // zero is taken as the sign they arrived.
    w.eventsPage()->findChild<QPushButton*>(QStringLiteral("ReadEvents"))->click();
    if (!QTest::qWaitFor([&] { return w.eventsPage()->rowCount() > 0; }, 30000))
        std::fprintf(stderr, "no events were read\n");
    // Each live view is shot under its own object name, so the list of live views decides these
    // file names.
    for (Page* p : w.liveViews()->pages()) {
        w.showPage(p->objectName());
        shot(p->objectName());
    }
    w.showPage(QStringLiteral("eventspage"));
    shot(QStringLiteral("eventspage"));
    // The editors: input 3 with its notification and the options, the zones.
    auto* inputs = qobject_cast<InputEditorPage*>(w.page("config.inputs"));
    w.showPage(inputs->objectName());
    inputs->selectInput(3);
    shot(QStringLiteral("inputeditorpage"));
    // Tabs are chosen by index, so reordering the editor's tabs changes what these shots show; tab
    // 0 is restored so later visits open on the first tab.
    inputs->tabs()->setCurrentIndex(1);
    shot(QStringLiteral("inputeditorpage-violation"));
    inputs->tabs()->setCurrentIndex(3);
    shot(QStringLiteral("inputeditorpage-options"));
    inputs->tabs()->setCurrentIndex(0);
    w.showPage(QStringLiteral("zoneeditorpage"));
    shot(QStringLiteral("zoneeditorpage"));

    // The editors: the output page's tabs, and a weekly timer with two moments.
    w.showPage(QStringLiteral("configoutputspage"));
    auto* outputTabs = w.page("config.outputs")->findChild<QTabWidget*>(QStringLiteral("outputtabs"));
    const char* const outputShots[] = {"configoutputspage", "configoutputspage-sources", "configoutputspage-control",
                                       "configoutputspage-notifications"};
    // Stops at four even when the widget has more tabs, since only four names exist; with fewer
    // tabs the remaining names go unused.
    for (int t = 0; t < outputTabs->count() && t < 4; ++t) {
        outputTabs->setCurrentIndex(t);
        shot(QLatin1String(outputShots[t]));
    }
    outputTabs->setCurrentIndex(0);
    auto* timers = static_cast<TimersPage*>(w.page("config.timers"));
    w.showPage(timers->objectName());
    // Sets the mode radio, then clicks the add button in the first row of timer grid 1, so the
    // shot shows the added entry.
    timers->findChild<QRadioButton*>(QStringLiteral("timermode1_2"))->click();
    qobject_cast<QToolButton*>(timers->grid(1)->cellWidget(0, TimersPage::ColAdd))->click();
    shot(QStringLiteral("configtimerspage"));
    // Monitoring station, system events, test transmission.
    for (const char* page : {"monitoringpage", "systemeventspage", "testpage"}) {
        w.showPage(QLatin1String(page));
        shot(QLatin1String(page));
    }
    // Home automation and system pages.
    for (const char* page : {"thermostatpage", "humiditypage", "shutterspage", "clockpage", "notepage"}) {
        w.showPage(QLatin1String(page));
        shot(QLatin1String(page));
    }
    w.showPage(QStringLiteral("thermostatpage"));
    // Each tab switch is undone right after the shot, because the 800 × 600 pass visits these
    // pages again.
    w.page("automation.thermostat")->findChild<QTabWidget*>(QStringLiteral("thermotabs"))->setCurrentIndex(1);
    shot(QStringLiteral("thermostatpage-schedule"));
    w.page("automation.thermostat")->findChild<QTabWidget*>(QStringLiteral("thermotabs"))->setCurrentIndex(0);
    w.showPage(QStringLiteral("shutterspage"));
    w.page("automation.shutters")->findChild<QTabWidget*>(QStringLiteral("shuttertabs"))->setCurrentIndex(1);
    shot(QStringLiteral("shutterspage-groups"));
    w.page("automation.shutters")->findChild<QTabWidget*>(QStringLiteral("shuttertabs"))->setCurrentIndex(0);
    // The logic creator: a rule, a start value and a time relay.
    {
        const logic::VocabularyLists& lists = logic::vocabulary();
        // All rule edits go through one apply call on the working records; the creator page shows
        // them once it is opened below.
        w.editing().apply(QStringLiteral("logic"), [&](WorkingRecords& r) {
            const auto bin = r[Sec::LOGBIN];
            logic::setComment(bin, 0, "Światło w holu");
            logic::setCell(bin, logic::Grid::Conditions, 0, 0, 0, "I1", lists);
            logic::setCell(bin, logic::Grid::Conditions, 0, 0, 1, "__|", lists);
            logic::setCell(bin, logic::Grid::Conditions, 0, 0, 3, "i", lists);
            logic::insertRow(bin, logic::Grid::Conditions, 0, 0);
            for (int c = 0; c < 3; ++c)
                logic::setCell(bin, logic::Grid::Conditions, 0, 1, c, c == 0 ? "M1" : c == 1 ? "==" : "0", lists);
            for (int c = 0; c < 3; ++c)
                logic::setCell(bin, logic::Grid::Then, 0, 0, c, c == 0 ? "O1" : c == 1 ? "=" : "1", lists);
            for (int c = 0; c < 3; ++c)
                logic::setCell(bin, logic::Grid::Else, 0, 0, c, c == 0 ? "L1" : c == 1 ? "+" : "1", lists);
            for (int c = 0; c < 3; ++c)
                logic::setCell(bin, logic::Grid::Start, 0, 0, c, c == 0 ? "M1" : c == 1 ? "=" : "0", lists);
            const char* relay[] = {"tond opóźnione załączenie", "I2", "I3", "O2", "30"};
            // Relay rows take five cells, the other grids three.
            for (int c = 0; c < 5; ++c)
                logic::setCell(bin, logic::Grid::Relays, 0, 0, c, relay[c], lists);
            logic::insertRule(bin, 0);
            logic::setComment(bin, 1, "Alarm nocny");
        });
        auto* creator = w.page("logic.creator");
        w.showPage(creator->objectName());
        auto* tabs = creator->findChild<QTabWidget*>(QStringLiteral("logictabs"));
        const char* const names[] = {"logic-creator-rules", "logic-creator-start", "logic-creator-relays"};
        // The three tabs are shot in index order, and the first is selected again afterwards.
        for (int t = 0; t < 3; ++t) {
            tabs->setCurrentIndex(t);
            shot(QLatin1String(names[t]));
        }
        tabs->setCurrentIndex(0);
    }
    // The module page: a few modules present, each kind's page.
    {
        auto* mods = qobject_cast<ModulesPage*>(w.page("modules.list"));
        w.showPage(mods->objectName());
        // The empty shot is taken only when no slot is selected, that is, before any module is
        // added.
        if (mods->selectedSlot() < 0)
            shot(QStringLiteral("modulespage-empty"));
        // Adds modules to slots 4, 5, 7 and 12 through the editing layer so the page refreshes;
        // each one is then selected by slot and shot under its own name.
        w.editing().apply(QStringLiteral("modules"), [](WorkingRecords& r) {
            for (int slot : {4, 5, 7, 12})
                modules::addModule(r, slot);
        });
        const std::pair<int, const char*> kinds[] = {
            {4, "modulespage"}, {7, "modulespage-rq4"}, {5, "modulespage-brisa"}, {12, "modulespage-lin"}};
        for (const auto& [slot, name] : kinds) {
            mods->selectSlot(slot);
            shot(QLatin1String(name));
        }
    }
    // The communication pages.
    for (const char* page : {"accesspage", "gsmpage", "wifipage", "emailpage", "phonebookpage"}) {
        w.showPage(QLatin1String(page));
        shot(QLatin1String(page));
    }
    // The sensors.
    for (const char* page : {"temperaturepage", "analogpage"}) {
        w.showPage(QLatin1String(page));
        shot(QLatin1String(page));
    }
    // The logic script, typed by hand with a syntax error on its third line.
    auto* script = qobject_cast<LogicScriptPage*>(w.page("logic.script"));
    // The method radio is clicked before the text is set; the error mark appears later, so
    // errorLine is polled for up to 3 s.
    script->findChild<QRadioButton*>(QStringLiteral("scriptmethod1"))->click();
    script->editor()->setPlainText(QStringLiteral("int a;\nmain(){\na=geti(1)\nseto(1,a);\n};\n"));
    w.showPage(script->objectName());
    if (!QTest::qWaitFor([&] { return script->errorLine() > 0; }, 3000))
        std::fprintf(stderr, "the script's error is not shown\n");
    shot(QStringLiteral("logic-script"));
    // The logic simulator with a run going: input 1 through a 2 s on delay
    // to output 1, a blinker on output 2, a counter printed.
    auto* simulator = qobject_cast<SimulatorPage*>(w.page("logic.simulator"));
    const auto simulatorShot = [&](const QString& name) {
        // The lines are separated by carriage returns; the simulator gets the script from a
        // callback that returns the same text on every call.
        const std::string script = "int m1, m2, l1, l2;\rmain()\r{\rwhile(1)\r{\rm1=geti(1);\rl1=tond(0,m1,0,2);\r"
                                   "seto(1,l1);\rm2=blnk(1,1,0,1);\rseto(2,m2);\rl2=l2+1;\rprint(\"Licznik: \", l2);\r}\r}\r";
        simulator->setScriptSources({}, [script] { return std::optional<std::string>(script); });
        w.showPage(simulator->objectName());
        // Checks input 1 (row 0, column 1) before the start; if no item carries data 10, findData
        // gives -1 and the combo is left with no selection.
        simulator->findChild<QTableWidget*>(QStringLiteral("inputs"))->item(0, 1)->setCheckState(Qt::Checked);
        auto* speed = simulator->findChild<QComboBox*>(QStringLiteral("speed"));
        speed->setCurrentIndex(speed->findData(10));
        // Button2 starts the run, the shot is taken 300 ms into it, and endsimulation stops it so
        // the second call starts from scratch.
        simulator->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        QTest::qWait(300);
        shot(name);
        simulator->findChild<QPushButton*>(QStringLiteral("endsimulation"))->click();
    };
    simulatorShot(QStringLiteral("logic-simulator"));
    // The touch panel: its settings, and its screens with the default layout.
    auto* touch = qobject_cast<TouchPanelPage*>(w.page("screens.touch"));
    auto* touchTabs = touch->findChild<QTabWidget*>(QStringLiteral("dxt_tabs"));
    const auto touchShots = [&](const QString& suffix) {
        w.showPage(touch->objectName());
        touchTabs->setCurrentIndex(0);
        shot(QStringLiteral("touchpanelpage") + suffix);
        touchTabs->setCurrentIndex(1);
        shot(QStringLiteral("touchpanelpage-screens") + suffix);
    };
    w.showPage(touch->objectName());
    // Slot 0 reset to its defaults, with tile 0 selected, gives a known layout to shoot.
    touch->selectSlot(0);
    touch->restoreDefaults();
    touch->selectTile(0);
    touchShots({});
    // The smallest usual screen.
    w.resize(800, 600);
    touchShots(QStringLiteral("-800x600"));
    simulatorShot(QStringLiteral("logic-simulator-800x600"));
    w.showPage(inputs->objectName());
    shot(QStringLiteral("inputeditorpage-800x600"));
    w.showPage(QStringLiteral("monitoringpage"));
    shot(QStringLiteral("monitoringpage-800x600"));
    for (const char* page : {"thermostatpage", "shutterspage"}) {
        w.showPage(QLatin1String(page));
        shot(QLatin1String(page) + QStringLiteral("-800x600"));
    }
    // The tab is set before the page is shown, so the page comes up already on the schedule tab.
    w.page("automation.thermostat")->findChild<QTabWidget*>(QStringLiteral("thermotabs"))->setCurrentIndex(1);
    w.showPage(QStringLiteral("thermostatpage"));
    shot(QStringLiteral("thermostatpage-schedule-800x600"));
    w.showPage(QStringLiteral("gsmpage"));
    shot(QStringLiteral("gsmpage-800x600"));
    w.showPage(QStringLiteral("logiccreatorpage"));
    shot(QStringLiteral("logic-creator-rules-800x600"));
    w.showPage(QStringLiteral("analogpage"));
    shot(QStringLiteral("analogpage-800x600"));
    w.showPage(script->objectName());
    shot(QStringLiteral("logic-script-800x600"));
    w.showPage(QStringLiteral("modulespage"));
    for (int slot : {5, 12}) {
        qobject_cast<ModulesPage*>(w.page("modules.list"))->selectSlot(slot);
        shot(slot == 5 ? QStringLiteral("modulespage-brisa-800x600") : QStringLiteral("modulespage-lin-800x600"));
    }
    // The module windows: the panel's module list, a clash in the input
    // numbering, and the wired input detection.
    const auto windowShot = [&](QWidget* window, const QString& name) {
        QTest::qWait(300);
        window->grab().save(out + QLatin1Char('/') + name + QLatin1Char('-') + lang + QStringLiteral(".png"));
    };
    w.editing().apply(QStringLiteral("modules"), [](WorkingRecords& r) {
        for (int slot : {4, 8}) { // KIM-8 and KIM-8R:1, both from input 9
            // Each slot's DEV entry is 17 bytes long, so slot 4 starts at byte 68 and slot 8 at
            // byte 136.
            uint8_t* e = r[Sec::DEV].data() + 17 * slot;
            e[2] = 8;
            e[3] = 8;
            e[9] = 1;
        }
    });
    // Detection opens the modules window later; it is shot only if it becomes visible within 30 s,
    // and otherwise skipped without a message.
    w.detectModules();
    if (QTest::qWaitFor([&] { return w.modulesWindow() && w.modulesWindow()->isVisible(); }, 30000)) {
        windowShot(w.modulesWindow(), QStringLiteral("TModulesWindow"));
        w.modulesWindow()->hide();
    }
    // The numbering window is modal, so its grab is queued on a zero timer before
    // editInputNumbering blocks; the timer fires inside the dialog's event loop, shoots it and
    // rejects it, so the call returns.
    QTimer::singleShot(0, [&] {
        if (auto* n = qobject_cast<NumberingWindow*>(QApplication::activeModalWidget())) {
            windowShot(n, QStringLiteral("Tinp_window"));
            n->reject();
        }
    });
    w.editInputNumbering();
    // The line detection window is grabbed right after the click if it exists; there is no wait
    // for it to fill.
    inputs->lineDetectionButton()->click();
    if (w.lineDetectionWindow()) {
        windowShot(w.lineDetectionWindow(), QStringLiteral("Tsearch2EOLCWindow"));
        w.lineDetectionWindow()->hide();
    }
    // The mobile application: its screen (an output widget selected) and the QR windows.
    {
        auto* appScreen = qobject_cast<AppScreenPage*>(w.page("screens.app"));
        w.resize(1180, 760);
        w.showPage(appScreen->objectName());
        // The virtual panel keeps no layout: the default one, with two captions.
        appScreen->restoreDefaults();
        // Writes the captions at offset 4 of widgets 0 and 6, kCaptionBytes long;
        // showConfiguration then reloads the page from the records so the tiles show them.
        w.editing().apply(QStringLiteral("captions"), [](WorkingRecords& r) {
            screens::putCaption(screens::appWidget(r, 0).subspan(4, screens::kCaptionBytes), "Uzbrój dom");
            screens::putCaption(screens::appWidget(r, 6).subspan(4, screens::kCaptionBytes), "Brama wjazdowa");
        });
        appScreen->showConfiguration(w.config());
        appScreen->selectTile(0);
        shot(QStringLiteral("appscreenpage"));
        appScreen->selectTile(6);
        shot(QStringLiteral("appscreenpage-output"));
        w.resize(800, 600);
        shot(QStringLiteral("appscreenpage-output-800x600"));
        // Each extra window is grabbed on its own rather than through the main window, then
        // hidden.
        ObjectDataWindow* objectData = w.openObjectData();
        objectData->reveal();
        windowShot(objectData, QStringLiteral("Tandroidscreen"));
        objectData->hide();
        StoreLinksWindow* stores = w.openStoreLinks();
        windowShot(stores, QStringLiteral("TAPKQRForm"));
        stores->hide();
    }
    // The records were edited above, so the unsaved-changes question is turned off to keep close
    // from blocking.
    w.setCloseWithoutAsking(true);
    w.close();
    return 0;
}
