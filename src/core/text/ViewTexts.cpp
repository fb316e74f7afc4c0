// Built-in texts of the live views and the event page.
#include "core/text/Texts.h"

namespace dm {
namespace {

// Built-in wording for the live views, in constant static storage. The array length is taken from
// the initialiser. Each entry gives a key, then the Polish wording, then the English one. Entries
// are grouped by page area rather than sorted by key, so a lookup over this array must not rely on
// key order. Some wordings are the same in both languages, and units in brackets are part of the
// text. The event count in the "last events" wording exists only as text. IDS_707 is a file name
// that also differs by language.
constexpr MessageText kTexts[] = {
    // Page titles.
    {"DM_VIEW_INPUTS", "Stan wejść", "Input status"},
    {"DM_VIEW_OUTPUTS", "Stan wyjść", "Output status"},
    {"DM_VIEW_ZONES_POWER", "Strefy i zasilanie", "Zones and power"},
    {"DM_VIEW_MODEM_NETWORK", "Modem i sieć", "Modem and network"},
    {"DM_VIEW_TROUBLES", "Aktualne awarie", "Current troubles"},
    {"DM_VIEW_EVENTS", "Pamięć zdarzeń systemu", "System event memory"},

    // Column headers of the grids.
    {"DM_VIEW_COL_NUMBER", "Nr", "No."},
    {"DM_VIEW_COL_NAME", "Nazwa", "Name"},
    {"DM_VIEW_COL_STATE", "Stan", "State"},
    {"DM_VIEW_COL_RESISTANCE", "R[kohm]", "R[kohm]"},
    {"DM_VIEW_COL_LOCATION", "Lokalizacja", "Location"},
    {"DM_VIEW_COL_ZONE", "Strefa", "Zone"},

    // Outputs grid.
    {"IDS_711", "Włącz", "Turn on"},
    {"IDS_712", "Wyłącz", "Turn off"},
    {"IDS_477", "Centrala", "Control panel"},

    // Group captions.
    {"DM_VIEW_GROUP_ZONES", "Strefy", "Zones"},
    {"DM_VIEW_GROUP_POWER", "Zasilanie i czujniki", "Power and sensors"},
    {"DM_VIEW_GROUP_MODEM", "Modem GSM", "GSM modem"},
    {"DM_VIEW_GROUP_NETWORK", "Moduł sieciowy Wi-Fi/LAN", "Wi-Fi/LAN network module"},
    {"DM_VIEW_GROUP_REMOTE", "Połączenia zdalne", "Remote connections"},
    {"DM_VIEW_GROUP_MONITOR", "Raport modemu", "Modem report"},

    // Power table rows.
    {"DM_VIEW_POWER_DC", "Napięcie zasilania DC[V]", "DC supply voltage [V]"},
    {"DM_VIEW_POWER_AC", "Napięcie AC", "AC voltage"},
    {"DM_VIEW_POWER_T1", "Temperatura T1[°C][RH%]", "Temperature T1[°C][RH%]"},
    {"DM_VIEW_POWER_T2", "Temperatura T2[°C][RH%]", "Temperature T2[°C][RH%]"},
    {"DM_VIEW_POWER_AI", "Wejście AI", "Input AI"},
    {"DM_VIEW_POWER_CLOCK", "Czas i data", "Time and date"},
    {"DM_VIEW_POWER_SENSORS", "Zasilanie czuj.temp [V]", "Temp. sensor supply [V]"},
    {"DM_VIEW_POWER_MODEM", "Zasilanie modem [V]", "Modem supply [V]"},

    // Modem table rows.
    {"DM_VIEW_MODEM_STATUS", "Status", "Status"},
    {"DM_VIEW_MODEM_OPERATOR", "Operator", "Operator"},
    {"DM_VIEW_MODEM_RSSI", "Poziom sieci RSSI", "RSSI network level"},
    {"DM_VIEW_MODEM_GPRS", "GPRS", "GPRS"},
    {"DM_VIEW_MODEM_STATE", "Stan modemu", "Modem state"},
    {"DM_VIEW_MODEM_TYPE", "Typ", "Type"},
    {"DM_VIEW_MODEM_VERSION", "Wersja sv", "Software version"},

    // Network module table rows.
    {"DM_VIEW_NET_IP", "Adres IP", "IP address"},
    {"DM_VIEW_NET_WIFI_STATUS", "Wifi status", "Wifi status"},
    {"DM_VIEW_NET_WIFI_MODE", "Wifi tryb", "Wifi mode"},
    {"DM_VIEW_NET_WIFI_LEVEL", "Wifi poziom sieci", "Wifi signal level"},
    {"DM_VIEW_NET_WIFI_MAC", "Wifi MAC", "Wifi MAC"},
    {"DM_VIEW_NET_INTERNET", "Internet", "Internet"},
    {"DM_VIEW_NET_LAN", "Moduł Lan", "LAN module"},
    {"DM_VIEW_NET_CABLE", "Kabel podłączony", "LAN cable"},
    {"DM_VIEW_NET_LAN_MAC", "Lan MAC", "LAN MAC"},
    {"DM_VIEW_NET_VERSION", "Wersja soft", "Software version"},

    // Remote connections table rows.
    {"DM_VIEW_REMOTE_BRIDGE", "Połączenie z VektaBridge", "Connection to VektaBridge"},
    {"DM_VIEW_REMOTE_APP_BRIDGE", "Połączenie z aplikacją mobilną via VektaBridge",
     "Mobile application connection via VektaBridge"},
    {"DM_VIEW_REMOTE_APP_LOCAL", "Połączenie z aplikacją mobilną lokalne", "Local mobile application connection"},
    {"DM_VIEW_REMOTE_STATION", "Połączenie ze stacją monitorowania", "Connection to the monitoring station"},

    // Trouble lists.
    {"DM_VIEW_TROUBLES_BOARD", "Awarie płyty centrali", "Control panel board troubles"},
    {"DM_VIEW_TROUBLES_MODEM", "Awarie modemu", "Modem troubles"},
    {"DM_VIEW_TROUBLES_MODULES", "Awarie ekspanderów", "Expander troubles"},

    // Event page.
    {"DM_VIEW_EVENTS_READ_ALL", "Odczytaj wszystkie zdarzenia", "Read all events"},
    {"DM_VIEW_EVENTS_READ_LAST", "Odczytaj ostatnie 100 zdarzeń", "Read the last 100 events"},
    {"DM_VIEW_EVENTS_SAVE", "Zapisz zdarzenia do pliku", "Save events to a file"},
    {"DM_VIEW_EVENTS_SAVE_TITLE", "Eksport zdarzeń do pliku CSV", "Export events to a CSV file"},
    {"DM_VIEW_EVENTS_NOTHING", "Brak zdarzeń do zapisania. Najpierw odczytaj zdarzenia z centrali.", "There are no events to export. Read the events from the control panel first."},
    {"IDS_705", "Pliki CSV", "CSV files"},
    {"IDS_707", "zdarzenia.csv", "events.csv"},
};

} // namespace

// Returns a view of the static array. The span therefore stays valid for the whole run of the
// program, and a caller may keep it without copying. Its length always matches the number of
// entries written above, so adding or removing a text needs no other change here.
std::span<const MessageText> viewTexts()
{
    return kTexts;
}

} // namespace dm
