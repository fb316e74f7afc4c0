/*
 * Builds one ordered list of page entries and one list of navigation groups, and looks either up
 * by id. Each entry holds an id, a group id, a title key, an icon path and the configuration
 * sections the page edits, plus a factory that receives the PageContext. Some factories also
 * connect the new page's signals to the session controller and the status bar. The five live
 * status pages do not make their own widgets: each asks one shared LiveViews object for a view,
 * and whichever is built first creates it and stores it in the context. Both lists last for the
 * whole program, so pointers the lookups return stay valid.
 */
#include "app/shell/PageRegistry.h"

#include "app/pages/CommPages.h"
#include "app/pages/ConnectionPage.h"
#include "app/pages/EventsPage.h"
#include "app/pages/InputEditorPage.h"
#include "app/pages/LogicCreatorPage.h"
#include "app/pages/ZoneEditorPage.h"
#include "app/pages/LiveViews.h"
#include "app/pages/OutputConfigPage.h"
#include "app/pages/TimersPage.h"
#include "app/pages/MonitoringPage.h"
#include "app/pages/SystemEventsPage.h"
#include "app/pages/TestTransmissionPage.h"
#include "app/pages/ClockPage.h"
#include "app/pages/HumidityPage.h"
#include "app/pages/InstallerNotePage.h"
#include "app/pages/LogicScriptPage.h"
#include "app/pages/ModulesPage.h"
#include "app/pages/ShuttersPage.h"
#include "app/pages/ThermostatPage.h"
#include "app/pages/TemperaturePage.h"
#include "app/pages/AnalogInputPage.h"
#include "app/pages/SimulatorPage.h"
#include "app/pages/TouchPanelPage.h"
#include "app/pages/AppScreenPage.h"
#include "app/shell/SessionController.h"
#include "app/shell/StatusBar.h"

namespace dm::app {

namespace {

// The live status pages show one decoded record together; the first of them
// makes the shared view and ties it to the session.
LiveViews& liveViews(PageContext& ctx)
{
    // Null until the first live status page is built. Later calls reuse the stored object, so the
    // session's signals are connected to it once, not once per live page.
    if (!ctx.liveViews) {
        // Parented to the window, so the window deletes it; the context only holds a non-owning
        // pointer.
        auto* views = new LiveViews(&ctx.window);
        SessionController* session = &ctx.session;
        StatusBar* bar = &ctx.statusBar;
        QObject::connect(session, &SessionController::statusUpdated, views, &LiveViews::showStatus);
        QObject::connect(session, &SessionController::connected, views, &LiveViews::setSession);
        QObject::connect(session, &SessionController::linkLost, views, &LiveViews::clear);
        // ended carries a bool (whether a local disconnect was being finished). The lambda drops
        // it and clears in every case, as linkLost does.
        QObject::connect(session, &SessionController::ended, views, [views] { views->clear(); });
        // An output toggled on a live view reaches the session as a posted output request.
        QObject::connect(views, &LiveViews::outputSwitchRequested, session, &SessionController::switchOutput);
        // Only the second flag of the indication reaches the status bar; the first is ignored.
        QObject::connect(views, &LiveViews::serviceIndication, bar, [bar](bool, bool iconShown) {
            bar->setServiceShown(iconShown);
        });
        ctx.liveViews = views;
    }
    return *ctx.liveViews;
}

auto livePage(LiveViews::View which)
{
    // The lambda captures the view kind by value, so each entry asks the shared LiveViews for a
    // different page.
    return [which](PageContext& ctx) { return liveViews(ctx).page(which); };
}

Page* makeEventsPage(PageContext& ctx)
{
    auto* page = new EventsPage;
    SessionController* session = &ctx.session;
    StatusBar* bar = &ctx.statusBar;
    // Event records the session reads are handed straight to the page.
    QObject::connect(session, &SessionController::eventsRead, page, &EventsPage::showEvents);
    // The page posts raw code/value pairs. A read-events code becomes its own request, with value
    // 1 giving true and any other value false; every other code becomes a plain request. Both
    // clear the session's queue before going in.
    QObject::connect(page, &EventsPage::requestPosted, session, [session](int code, int value) {
        session->post(code == rq::ReadEvents ? makeReadEvents(value == 1) : makeRequest(code, value), true);
    });
    QObject::connect(page, &EventsPage::statusMessage, bar, [bar](const QString& text) { bar->setText(text, true); });
    return page;
}

// The analog input's gauge shows the panel's live value.
Page* makeAnalogInputPage(PageContext& ctx)
{
    auto* page = new AnalogInputPage(ctx);
    // Besides the wiring the page does from the context, it follows every status update, whether
    // or not it is the page on screen.
    QObject::connect(&ctx.session, &SessionController::statusUpdated, page, &AnalogInputPage::showStatus);
    return page;
}

const std::vector<PageEntry>& entries()
{
    // A function-local static, built once on the first call and kept until the program ends, so
    // the span and pointers handed out below never dangle. The order here is the navigation order.
    // Several entries share sections (OPT, INPUT, OUT, NAPIS, DEV), so one section can belong to
    // many pages.
    static const std::vector<PageEntry> list = {
        {"connection", "connection", "DM_UI_PAGE_CONNECTION", "", {}, [](PageContext&) { return new ConnectionPage; }},
        {"status.inputs", "status", "DM_VIEW_INPUTS", "", {}, livePage(LiveViews::View::Inputs)},
        {"status.outputs", "status", "DM_VIEW_OUTPUTS", "", {}, livePage(LiveViews::View::Outputs)},
        {"status.zones_power", "status", "DM_VIEW_ZONES_POWER", "", {}, livePage(LiveViews::View::ZonesPower)},
        {"status.modem_network", "status", "DM_VIEW_MODEM_NETWORK", "", {}, livePage(LiveViews::View::ModemNetwork)},
        {"status.troubles", "status", "DM_VIEW_TROUBLES", "", {}, livePage(LiveViews::View::Troubles)},
        {"events", "events", "DM_VIEW_EVENTS", "", {}, makeEventsPage},
        {"config.inputs", "config", "DM_UI_PAGE_INPUTS", "", {Sec::INPUT, Sec::OPT},
         [](PageContext& ctx) { return new InputEditorPage(ctx.editing); }},
        {"config.zones", "config", "DM_UI_PAGE_ZONES", "", {Sec::STREFY}, [](PageContext& ctx) { return new ZoneEditorPage(ctx.editing); }},
        {"config.outputs", "config", "DM_UI_PAGE_OUTPUTS", "", {Sec::OUT, Sec::OPT},
         [](PageContext& ctx) { return new OutputConfigPage(ctx); }},
        {"config.timers", "config", "DM_UI_PAGE_TIMERS", "", {Sec::TIMR}, [](PageContext& ctx) { return new TimersPage(ctx); }},
        // Expansion modules and sensors.
        {"modules.list", "modules", "DM_UI_PAGE_MODULES", "",
         {Sec::DEV, Sec::APCFG, Sec::M_RQ4, Sec::NAPIS, Sec::INPUT, Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4},
         [](PageContext& ctx) { return new ModulesPage(ctx); }},
        {"modules.temperature", "modules", "DM_UI_PAGE_TEMPERATURE", "", {Sec::WIRE},
         [](PageContext& ctx) { return new TemperaturePage(ctx); }},
        {"modules.analog", "modules", "DM_UI_PAGE_ANALOG", "", {Sec::ANINP}, makeAnalogInputPage},
        // Communication settings.
        {"comm.access", "comm", "DM_UI_PAGE_ACCESS", "", {Sec::COMM}, [](PageContext& ctx) { return new AccessPage(ctx); }},
        {"comm.gsm", "comm", "DM_UI_PAGE_GSM", "", {Sec::OPT}, [](PageContext& ctx) { return new GsmPage(ctx); }},
        {"comm.wifi", "comm", "DM_UI_PAGE_WIFI", "", {Sec::WIFI, Sec::OPT}, [](PageContext& ctx) { return new WifiPage(ctx); }},
        {"comm.email", "comm", "DM_UI_PAGE_EMAIL", "", {Sec::SMTP}, [](PageContext& ctx) { return new EmailPage(ctx); }},
        {"comm.phone_book", "comm", "DM_UI_PAGE_PHONE_BOOK", "", {Sec::NAPIS, Sec::TEL, Sec::EMAIL},
         [](PageContext& ctx) { return new PhoneBookPage(ctx); }},
        {"comm.monitoring", "comm", "DM_UI_PAGE_MONITORING", "", {Sec::GPRSCFG},
         [](PageContext& ctx) { return new MonitoringPage(ctx); }},
        // System events, the test transmission, the clock and the installer's note.
        {"system.events", "system", "DM_UI_PAGE_SYSTEM_EVENTS", "", {Sec::EVNT, Sec::OPT},
         [](PageContext& ctx) { return new SystemEventsPage(ctx); }},
        {"system.test", "system", "DM_UI_PAGE_TEST", "", {Sec::TEST},
         [](PageContext& ctx) { return new TestTransmissionPage(ctx); }},
        {"system.clock", "system", "DM_UI_PAGE_CLOCK", "", {Sec::OPT, Sec::NAPIS}, [](PageContext& ctx) { return new ClockPage(ctx); }},
        {"system.note", "system", "DM_UI_PAGE_NOTE", "", {Sec::NAPIS}, [](PageContext& ctx) { return new InstallerNotePage(ctx); }},
        // Home automation.
        {"automation.thermostat", "automation", "DM_UI_PAGE_THERMOSTAT", "", {Sec::TERMOST},
         [](PageContext& ctx) { return new ThermostatPage(ctx); }},
        {"automation.humidity", "automation", "DM_UI_PAGE_HUMIDITY", "", {Sec::HUMI},
         [](PageContext& ctx) { return new HumidityPage(ctx); }},
        {"automation.shutters", "automation", "DM_UI_PAGE_SHUTTERS", "", {Sec::SHUTT, Sec::OUT},
         [](PageContext& ctx) { return new ShuttersPage(ctx); }},
        // Logic processor.
        {"logic.creator", "logic", "DM_UI_PAGE_LOGIC_CREATOR", "", {Sec::LOGBIN},
         [](PageContext& ctx) { return new LogicCreatorPage(ctx); }},
        {"logic.script", "logic", "DM_UI_PAGE_LOGIC_SCRIPT", "", {Sec::LOGTXT, Sec::LOGBIN},
         [](PageContext& ctx) { return new LogicScriptPage(ctx); }},
        {"logic.simulator", "logic", "DM_UI_PAGE_SIMULATOR", "", {}, [](PageContext& ctx) { return new SimulatorPage(ctx); }},
        // Touch panels and the mobile application's screen.
        {"screens.touch", "screens", "DM_UI_PAGE_TOUCH_PANEL", "",
         {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4, Sec::TOUCH_SCREENS, Sec::DEV, Sec::OPT, Sec::INPUT, Sec::OUT,
          Sec::STREFY, Sec::ANINP, Sec::SHUTT},
         [](PageContext& ctx) { return new TouchPanelPage(ctx); }},
        {"screens.app", "screens", "DM_UI_PAGE_APP_SCREEN", "", {Sec::SCREEN, Sec::OPT, Sec::INPUT, Sec::OUT},
         [](PageContext& ctx) { return new AppScreenPage(ctx); }},
    };
    return list;
}

} // namespace

// The group ids that entries name in their group field. connection and events have no heading
// title, which by the header's rule makes each a lone page shown on its own. Lookup matches on id
// only, so the order here does not affect it.
constexpr PageGroup kGroups[] = {
    {"connection", ""},
    {"status", "DM_UI_GROUP_STATUS"},
    {"events", ""},
    {"config", "DM_UI_GROUP_CONFIG"},
    {"modules", "DM_UI_GROUP_MODULES"},
    {"comm", "DM_UI_GROUP_COMM"},
    {"system", "DM_UI_GROUP_SYSTEM"},
    {"automation", "DM_UI_GROUP_AUTOMATION"},
    {"logic", "DM_UI_GROUP_LOGIC"},
    {"screens", "DM_UI_GROUP_SCREENS"},
};

// The span views the static vector and stays valid for the rest of the program.
std::span<const PageEntry> pageRegistry() { return entries(); }

const PageGroup* findPageGroup(std::string_view id)
{
    // A linear scan that returns the first match. An id not listed, including an empty id, gives
    // nullptr.
    for (const PageGroup& g : kGroups)
        if (g.id == id)
            return &g;
    return nullptr;
}

const PageEntry* findPage(std::string_view id)
{
    // The same linear scan over the entries. The pointer points into the static list, so it stays
    // valid.
    for (const PageEntry& e : entries())
        if (e.id == id)
            return &e;
    return nullptr;
}

} // namespace dm::app
