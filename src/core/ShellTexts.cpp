// Built-in texts of the main window, its menus and dialogs.
#include "Messages.h"

namespace dm {
namespace {

// Each row pairs a key with its Polish and then its English text. Rows keyed DM_UI_ are named
// after their use, while IDS_ rows keep their numeric keys. Texts ending in a colon and space,
// such as "File loaded: " or "Version sw/hw: ", are prefixes with a value written after them, so
// that space belongs to the text. The three language names read the same in both columns, so each
// name shows in its own language whichever language is current. The connection types carry their
// numbers, from 1 to 4, inside the text itself. Some menu texts contain an "&", which is stored
// with the text.
constexpr MessageText kTexts[] = {
    {"DM_UI_MENU_FILE", "Plik", "File"},
    {"DM_UI_NEW", "Nowy", "New"},
    {"DM_UI_OPEN", "&Odczyt", "&Open"},
    {"DM_UI_SAVE", "&Zapis", "&Save"},
    {"DM_UI_SAVE_AS", "Zapisz jako", "Save as"},
    {"DM_UI_EXIT", "&Wyjście", "E&xit"},
    {"DM_UI_MENU_PANEL", "Centrala", "Control panel"},
    {"DM_UI_CONNECT", "Połączenie z centralą", "Connect to the control panel"},
    {"DM_UI_DISCONNECT", "Rozłącz", "Disconnect"},
    {"DM_UI_READ", "Odczyt", "Read"},
    {"DM_UI_WRITE", "Za&pis", "&Write"},
    {"DM_UI_READ_HINT", "Odczyt ustawień z pamięci centrali", "Read the settings from the control panel's memory"},
    {"DM_UI_WRITE_HINT", "Zapis ustawień do pamięci centrali", "Write the settings to the control panel's memory"},
    {"DM_UI_SEARCH_MODULES", "Sprawdzaj obecność modułów", "Check for expansion modules"},
    {"DM_UI_READ_AFTER_CONNECT", "Odczytaj ustawienia po połączeniu", "Read the settings after connecting"},
    {"DM_UI_MENU_LANGUAGE", "Język", "Language"},
    {"DM_UI_POLISH", "Polski", "Polski"},
    {"DM_UI_ENGLISH", "English", "English"},
    {"DM_UI_SLOVAK", "Slovak", "Slovak"},
    {"DM_UI_MENU_HELP", "Pomoc", "Help"},
    {"DM_UI_CHECK_UPDATES", "Sprawdź aktualizację", "Check for updates"},
    {"DM_UI_MANUAL", "Pomoc", "Manual"},
    {"DM_UI_HOME_PAGE", "Strona domowa", "Home page"},
    {"DM_UI_HOME_FAILED", "Nie udało się otworzyć przeglądarki. Adres strony domowej:", "No web browser could be opened. The home page's address:"},
    {"DM_UI_ABOUT", "O programie", "About"},
    {"DM_UI_ABOUT_TEXT", "Program do konfiguracji i serwisu central alarmowych Dravalon GSM/LTE.", "Configuration and service tool for the Dravalon GSM/LTE alarm panels."},
    {"DM_UI_PAGE_CONNECTION", "Połączenie", "Connection"},
    {"DM_UI_MODE", "Rodzaj połączenia", "Connection type"},
    {"DM_UI_MODE_USB", "1.Połączenie lokalne USB", "1.Local USB connection"},
    {"DM_UI_MODE_LAN", "2.Połączenie lokalne TCP/IP", "2.Local TCP/IP connection"},
    {"DM_UI_MODE_REMOTE", "3.Połączenie zdalne TCP/IP/GPRS", "3.Remote TCP/IP/GPRS connection"},
    {"DM_UI_MODE_DEMO", "4.Wirtualna centrala (demo)", "4.Virtual control panel (demo)"},
    {"DM_UI_PORTS", "Port", "Port"},
    {"DM_UI_PORTS_HINT", "Znalezione porty VCPCOM", "VCPCOM ports found"},
    {"DM_UI_PORT_CHOSEN", "Wybrano port:", "Port selected:"},
    {"DM_UI_BOARD_ID", "ID centrali", "Control panel ID"},
    {"DM_UI_TCP_KEY", "Klucz TCP/IP", "TCP/IP key"},
    {"DM_UI_COMM_PASSWORD", "Hasło komunikacji", "Communication password"},
    {"DM_UI_SHOW_SECRET", "Pokaż", "Show"},
    {"DM_UI_NO_USB_PANEL", "Nie wykryto żadnej centrali, sprawdź kabel USB lub sterowniki", "No control panel found, check the USB cable or the drivers"},
    {"DM_UI_USB_FOUND", "Centrala wykryta na porcie USB:", "Control panel found on USB port:"},
    {"DM_UI_ASK_READ", "Czy odczytać ustawienia centrali ?", "Read the control panel's settings?"},
    {"DM_UI_NOT_READ_YET", "Nie odczytano jeszcze ustawień centrali, czy chcesz mimo to zapisać ustawienia ?", "The control panel's settings have not been read yet; write the settings anyway?"},
    {"DM_UI_ASK_FULL_WRITE", "Ustawienia nie zmieniły się. Czy zapisać całą konfigurację ?", "The settings have not changed. Write the whole configuration?"},
    {"DM_UI_CLOSING", "Trwa zamykanie aplikacji ...", "Closing the application ..."},
    {"DM_UI_SAVE_TITLE", "Zapis ustawień", "Save settings"},
    {"DM_UI_OPEN_TITLE", "Odczyt ustawień", "Open settings"},
    {"DM_UI_TRANSMISSION_ERROR", "Błąd transmisji", "Transmission error"},
    {"DM_UI_PANEL_IP", "Adres IP centrali", "Control panel IP address"},
    {"DM_UI_NEW_DONE", "Nowa konfiguracja: ustawienia fabryczne", "New configuration: factory settings"},
    {"DM_UI_ASK_NEW_CONNECTED", "Centrala jest połączona. Nowa konfiguracja zastąpi ustawienia w programie fabrycznymi: strony stanu pokażą fabryczne nazwy wejść i wyjść, a zapis do centrali wyśle je razem z nowym losowym kluczem TCP/IP. Utworzyć nową konfigurację ?", "A control panel is connected. A new configuration replaces the settings in the program with the factory ones: the status pages show the factory names of inputs and outputs, and a write to the panel sends them with a new random TCP/IP key. Create a new configuration?"},
    {"DM_UI_FILE_LOADED", "Wczytano plik: ", "File loaded: "},
    {"DM_UI_DEMO_FAILED", "Nie można uruchomić wirtualnej centrali: ", "The virtual control panel cannot be started: "},
    {"DM_UI_VERSIONS", "Wersja sw/hw: ", "Version sw/hw: "},
    {"DM_UI_MODEM", "Modem: ", "Modem: "},
    {"DM_UI_LANGUAGE", "Język centrali: ", "Panel language: "},
    {"IDS_206", "Czy chcesz zakończyć ?", "Are you sure?"},
    {"IDS_229", "Blad otwarcia pliku", "File opening error"},
    {"IDS_636", "Błąd otwarcia pliku smscenter.txt", "Error opening the smscenter.txt file"},
    {"IDS_774", "Nie znaleziono pliku pomocy !", "Help file not found!"},
    {"IDS_577", "Wymagana jest aktualizacja centrali do wersji >1.2", "The control panel must be updated to version >1.2"},
    {"IDS_608", "Zamykanie połączenia..", "Closing the connection .."},
    {"IDS_9096", "Nakładające się zakresy wejść modułów", "Overlapping module input ranges"},
    {"IDS_9097", "Nakładające się zakresy wyjść modułów", "Overlapping module output ranges"},
};

} // namespace

// Hands out the whole table as one span over static constexpr storage. It stays valid for the
// program's life, has no terminator row and keeps the rows in source order.
std::span<const MessageText> shellTexts()
{
    // The array converts to a span of its own length, so rows added above need no count updated
    // here.
    return kTexts;
}

} // namespace dm
