// Built-in texts of the status view and the trouble lists.
#include "core/text/Texts.h"

namespace dm {
namespace {

// Each entry pairs a key with a Polish and an English text, and the group comments mark which view
// or list the texts belong to. The same Polish word can stand under different keys with different
// English, such as "Brak" for "Missing" and for "None", so lookups must go by key, never by text.
// The leading blanks in texts such as " dBm" or " no connection" are part of the text and are kept
// as they stand. Each key appears only once here. A key added here should use only letters, digits
// and underscores, because the language file parser rejects any other key, along with the whole
// file.
constexpr MessageText kTexts[] = {
    // Inputs.
    {"IDS_375", "blokada", "blocked"},
    {"IDS_376", "tamper", "tamper"},
    {"IDS_291", "Awaria", "Failure"},
    {"IDS_382", "naruszenie", "violated"},
    {"IDS_362", "przerwa", "open circuit"},
    {"IDS_363", "zwarcie", "short circuit"},
    // Zones.
    {"IDS_257", "Alarm", "Alarm"},
    {"IDS_546", "Uzbrojony", "Armed"},
    {"IDS_547", "Rozbrojony", "Disarmed"},
    {"IDS_548", "Czas na wejście", "Entry delay"},
    {"IDS_549", "Czas na wyjście", "Exit delay"},
    {"IDS_550", "Czuwanie nocne", "Night arm"},
    {"IDS_544", "Tryb serwisowy", "Service mode"},
    // Power table.
    {"IDS_185", "Jest", "Active"},
    {"IDS_186", "Brak", "Missing"},
    {"IDS_306", "Czas nieustawiony", "Time not set"},
    {"IDS_433", "brak czujnika", "no sensor"},
    {"IDS_530", "Problem z zasilaniem", "Problem with power supply"},
    // Modem table.
    {"IDS_183", "wyłączony", "off"},
    {"IDS_532", "Zalogowany", "Registered"},
    {"IDS_531", "Inicjalizacja modemu", "Modem initialization"},
    {"IDS_534", "Błąd modemu", "Modem error"},
    {"IDS_507", "Błąd/brak karty SIM", "Error / no SIM card"},
    {"IDS_508", "Błąd kodu PIN/PUK", "PIN / PUK code error"},
    {"IDS_537", "Oczekuje na PIN", "Awaiting PIN"},
    {"IDS_528", " dBm", " dBm"},
    {"IDS_315", "Wysyłanie e-mail", "Sending an e-mail"},
    {"IDS_316", "Wysyłanie sms", "Sending an SMS"},
    {"IDS_318", "Połączenie przychodzące", "Incoming call"},
    {"IDS_319", "Połączenie wychodzące", "Outgoing call"},
    {"DM_STATUS_NO_MODEM", "Brak modemu", "No modem"},
    // Network module and remote connections (IDS_4 "Błąd" is in the common table).
    {"IDS_354", "Brak", "None"},
    {"IDS_359", "połączony", "connected"},
    {"IDS_357", "nie połączony", "not connected"},
    {"IDS_286", "wyłączony", "disabled"},
    {"IDS_289", "punkt dostępowy", "access point"},
    {"IDS_290", "klient", "client"},
    {"IDS_372", ",wifi/lan", ",wifi/lan"},
    // Board troubles.
    {"IDS_479", "Błąd ustawień konfiguracyjnych centrali !!!", "Configuration error of the control panel !!!"},
    {"IDS_480", "Awaria pamięci FLASH", "FLASH memory failure"},
    {"IDS_485", "Awaria zegara RTC\t", "RTC clock failure"},
    {"IDS_486", "Wewnętrzna awaria CPU", "Internal CPU failure"},
    {"IDS_195", "Brak zasilania AC", "AC supply lost"},
    {"IDS_488", "Przeciążenie wyjścia O1", "O1 output overload"},
    {"IDS_489", "Przeciążenie wyjścia O2", "O2 output overload"},
    {"IDS_490", "Brak obciążenia wyjścia O1", "No load on output O1"},
    {"IDS_491", "Brak obciążenia wyjścia O2", "No load on output O2"},
    {"IDS_162", "Przeciążenie wyjścia AUX", "AUX overload"},
    {"IDS_493", "Przeciążenie wyjścia +KBD", "+KBD output overload"},
    {"IDS_494", "Awaria akumulatora", "Battery failure"},
    {"IDS_495", "Niskie napięcie zasilania< 10V", "Low power supply voltage <10V"},
    {"IDS_496", "Przeciążenie zasilania czujek temperatury", "Temperature sensor supply overload"},
    {"IDS_497", "Awaria zasilania modemu", "Modem power failure"},
    {"IDS_498", "Awaria zasilania pullup wejść I1-I8", "Pull-up supply failure, inputs I1-I8"},
    {"IDS_499", "Awaria zasilacza", "Power supply failure"},
    {"IDS_500", "Czasowa blokada wysyłania smsów", "Temporary blocking of sending text messages"},
    {"IDS_502", "Czasowa blokada wysyłania e-mail", "Temporary blocking of sending e-mails"},
    {"IDS_503", "Czasowa blokada dzwonienia", "Calls temporarily blocked"},
    {"IDS_504", "Błąd wykonania skryptu logiki", "Logic script execution error"},
    {"IDS_261", "Zagłuszanie modułu NX-Brisa", "Jamming of the NX-Brisa module"},
    {"IDS_262", "Błąd modułu TCP/IP", "TCP/IP module error"},
    {"IDS_267", "Brak połączenia z internetem", "No internet connection"},
    {"IDS_278", "Niepołączony z siecią wifi", "Not connected to wifi network"},
    {"IDS_281", "Brak połączenia sieciowego ethernet", "No Ethernet network connection"},
    {"IDS_283", "Błąd/brak połączenia z serwerem VektaBridge", "Error / no connection to the VektaBridge server"},
    {"IDS_326", "Słaba bateria pilota", "Remote control low battery"},
    {"IDS_50", "Awaria wejścia", "Input failure"},
    {"DM_TROUBLE_BLIND", "Awaria rolety", "Roller blind failure"},
    // Modem troubles (IDS_507, IDS_508 above).
    {"IDS_506", "Brak połączenia z modemem", "No connection to the modem"},
    {"IDS_509", "Karta SIM oczekuje na kod PIN", "SIM card is waiting for the PIN code"},
    {"IDS_510", "Modem nie zalogowany do sieci GSM", "Modem not logged in to the GSM network"},
    {"IDS_511", "Niski poziom sieci GSM", "Low GSM signal level"},
    {"IDS_512", "Nieudane wysłanie 3 smsów", "Failed to send 3 SMS messages"},
    {"IDS_513", "Brak połączenia ze stacją monitoringu", "No connection to the monitoring station"},
    {"IDS_514", "Brak dostępnej usługi GPRS", "No GPRS service available"},
    {"IDS_515", "Zagłuszanie sygnału GSM", "GSM signal jamming"},
    // Module troubles.
    {"IDS_516", " brak połączenia", " no connection"},
    {"IDS_517", " wejście tamper otwarte", " tamper input open"},
    {"IDS_517a", " przeciążenie wyjścia AUX", " AUX overload"},
    // Module slot names.
    {"IDS_452", "Panel dotykowy DXT:1", "Touch panel DXT:1"},
    {"IDS_454", "Panel dotykowy DXT:2", "Touch panel DXT:2"},
    {"IDS_455", "Panel dotykowy DXT:3", "Touch panel DXT:3"},
    {"IDS_459", "Panel dotykowy DXT:4", "Touch panel DXT:4"},
    {"IDS_462", "KIM-8", "KIM-8"},
    {"IDS_463", "NXx-Brisa", "NXx-Brisa"},
    {"IDS_464", "QPS-LITE-xx", "QPS-LITE-xx"},
    {"IDS_467", "RQ-4 sterownik radiowy", "RQ-4 radio controller"},
    {"IDS_468", "KIM-8R:1", "KIM-8R:1"},
    {"IDS_469", "KIM-8R:2", "KIM-8R:2"},
    {"IDS_470", "KOM-8R:1", "KOM-8R:1"},
    {"IDS_471", "KOM-8R:2", "KOM-8R:2"},
    // The name of slot 12, which has no IDS key.
    {"DM_MODULE_NXM_LIN", "NXm-Lin kontroler radiowy", "NXm-Lin radio controller"},
};

} // namespace

// Hands out a read-only view of the table above. The array is constexpr with static storage in an
// unnamed namespace, so the view stays valid for the whole run of the program, and callers cannot
// change any entry. The entries come in the array's order, group by group.
std::span<const MessageText> statusTexts()
{
    // The array converts to a span that takes its length from the array itself, so adding or
    // removing an entry needs no count kept anywhere else.
    return kTexts;
}

} // namespace dm
