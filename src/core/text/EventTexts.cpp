// Built-in texts of the event log: the names of the event codes, the texts of
// the source and details columns and the grid's column headers.
#include "core/text/Texts.h"

namespace dm {
namespace {

// Each entry is a key with its Polish and then its English text; the event names carry no code
// themselves, so the trailing number is the only link here between key and code. Some keys share a
// text (IDS_322 and IDS_908, IDS_901 and IDS_823), so each key stands for itself. Leading and
// trailing blanks, as in IDS_167, IDS_238 and IDS_432, belong to the texts. Entries with %i hold
// one integer placeholder per %i, two in IDS_392 and IDS_399.
constexpr MessageText kTexts[] = {
    // Event names, by code. Codes 10 and 70 have no text in any language yet;
    // 118 (the record's own text) needs no key; 88 and 90 have keys of their own.
    // Code 52's historical key holds a partition format, so it gets a neutral
    // name of its own.
    {"IDS_9", "Alarm z linii", "Alarm from line"}, // 1
    {"IDS_10", "Koniec naruszenia linii nr.", "Line restore No."}, // 2
    {"IDS_11", "Załączenie czuwania", "Armed"}, // 3
    {"IDS_12", "Wyłączenie czuwania /skasowanie alarmu", "Disarmed/cancel alarm"}, // 4
    {"IDS_42", "Alarm z linii 24h", "24h line alarm"}, // 5
    {"IDS_534a", "Alarm z linii cichej", "Silent line alarm"}, // 6
    {"IDS_43", "Naruszenie linii info", "Info line violation"}, // 7
    {"IDS_44", "Alarm z linii licznikowej", "Counter line alarm"}, // 8
    {"IDS_45", "Alarm po czasie na wejście", "Alarm after the entry delay"}, // 9
    {"IDS_523A", "", ""}, // 10
    {"IDS_209", "Naruszenie linii opóźnionej", "Delay line violation"}, // 11
    {"IDS_210", "Naruszenie linii opóźnionej warunkowo", "Interior delayed line violation"}, // 12
    {"IDS_1", "Zablokowanie wejść", "Inputs blocked"}, // 13
    {"IDS_48", "Odblokowanie wejść", "Inputs unblocked"}, // 14
    {"IDS_49", "Blokada linii po 3 alarmach", "Line lock after 3 alarms"}, // 15
    {"IDS_167", "Sabotaż linii ", "Line tamper "}, // 16
    {"IDS_171", "Koniec sabotażu linii", "Line tamper restore"}, // 17
    {"IDS_50", "Awaria wejścia", "Input failure"}, // 18
    {"IDS_51", "Koniec awarii wejścia", "Input failure restore"}, // 19
    {"IDS_13", "Zdalne załączenie wyjścia", "Output switched on remotely"}, // 20
    {"IDS_14", "Zdalne wyłączenie wyjścia", "Output switched off remotely"}, // 21
    {"IDS_15", "Zdalne zapytanie o status systemu", "Remote system status inquiry"}, // 22
    {"IDS_16", "Reset zegara transmisji", "Transmission timer reset"}, // 23
    {"IDS_17", "Zdalna zmiana numeru powiadomienia", "Remote notification number change"}, // 24
    {"IDS_52", "Zdalna zmiana numeru email", "Remote e-mail address change"}, // 25
    {"IDS_20", "Test transmisji", "Transmission test"}, // 26
    {"IDS_21", "Programowanie", "Programming"}, // 27
    {"IDS_819", "Tryb serwisowy", "Service mode"}, // 28
    {"IDS_176", "Zmiana konfiguracji poprzez SMS", "Configuration changed by SMS"}, // 29
    {"IDS_53", "Zmiana kodu dostępu sms", "Change of the SMS access code"}, // 30
    {"IDS_25", "Niski poziom sieci", "Low network level"}, // 31
    {"IDS_26", "Poziom sieci ok", "Network level OK"}, // 32
    {"IDS_27", "Telefon nie zarejestrowany w sieci", "Phone is not registered on the network"}, // 33
    {"IDS_28", "Telefon zarejestrowany w sieci", "Phone registered to network"}, // 34
    {"IDS_54", "GPRS", "GPRS"}, // 35
    {"IDS_55", "Zakłócenia sygnału GSM (Jamming)", "GSM signal interference (Jamming)"}, // 36
    {"IDS_56", "Restart centrali", "Control panel restart"}, // 37
    {"IDS_58", "Nieustawiony czas", "Clock not set"}, // 38
    {"IDS_47", "Zegar modułu", "Module clock"}, // 39
    {"IDS_195", "Brak zasilania AC", "AC supply lost"}, // 40
    {"IDS_59", "Akumulator rozładowany", "Battery discharged"}, // 41
    {"IDS_60", "Akumulator", "Battery"}, // 42
    {"IDS_22", "Niskie napięcie zasilania modułu <11V", "Low module supply voltage <11V"}, // 43
    {"IDS_23", "Napięcie zasilania poprawne", "Supply voltage OK"}, // 44
    {"IDS_30", "Błąd sumy kontrolnej ustawień", "Settings checksum error"}, // 45
    {"IDS_211", "Odtworzenie kopii zapasowej ustawień modułu", "Module settings restored from backup"}, // 46
    {"IDS_31", "Przeciążenie wyjścia OUT1", "OUT1 overload"}, // 47
    {"IDS_32", "Wyjście OUT1 ok", "OUT1 OK"}, // 48
    {"IDS_904", "Obciążenie wyjścia O1", "O1 load"}, // 49
    {"IDS_905", "Obciążenie wyjścia O2", "O2 load"}, // 50
    {"IDS_489", "Przeciążenie wyjścia O2", "O2 output overload"}, // 51
    {"DM_EVENT_52", "Zdarzenie 52", "Event 52"}, // 52
    {"IDS_143", "Przeciążenie wyjścia KBD", "KBD overload"}, // 53
    {"IDS_162", "Przeciążenie wyjścia AUX", "AUX overload"}, // 54
    {"IDS_61", "Zasilanie czujek temperatury", "Temperature sensor supply"}, // 55
    {"IDS_24", "Awaria przetwornicy zasilającej telefon", "DC/DC converter error"}, // 56
    {"IDS_39", "Nieudane wysłanie SMS-a", "Failed to send an SMS"}, // 58
    {"IDS_29", "Problem z wysłaniem 3 SMS-ów pod rząd", "3 SMS messages in a row failed"}, // 59
    {"IDS_33", "Nieudane połączenie głosowe", "Voice call failed"}, // 60
    {"IDS_118", "E-mail wysłany", "E-mail sent"}, // 61
    {"IDS_119", "Błąd wysłania e-mail", "Error sending an e-mail"}, // 62
    {"IDS_208", "Odebranie połączenia alarmowego", "Alarm call answered"}, // 64
    {"IDS_120", "Zakończenie powiadomienia poprzez #", "End notification via #"}, // 65
    {"IDS_18", "Połączenie z zewnątrz", "Incoming call"}, // 66
    {"IDS_199", "Połączenie przychodzące odebrane", "Incoming call answered"}, // 67
    {"IDS_200", "Połączenie przychodzące odrzucone", "Incoming call rejected"}, // 68
    {"IDS_204", "Oddzwonienie zwrotne na numer", "Callback"}, // 69
    {"IDS_9095", "", ""}, // 70
    {"IDS_131", "Utrata połączenia z modemem", "Loss of connection with the modem"}, // 71
    {"IDS_166", "Powrót połączenia z modemem", "Connection to the modem restored"}, // 72
    {"IDS_192", "Restart modemu", "Modem restart"}, // 73
    {"IDS_46", "Brak/błąd karty SIM", "No SIM card/SIM card error"}, // 74
    {"IDS_41", "Błąd kodu PIN", "PIN error"}, // 75
    {"IDS_62", "Blokada wysyłania SMSów", "SMS sending blocked"}, // 76
    {"IDS_63", "Blokada wysyłania awarii", "Failures sending blocked"}, // 77
    {"IDS_280", "Blokada wysyłania E-mail", "E-mail sending blocked"}, // 78
    {"IDS_311", "Blokada dzwonienia", "Calls blocked"}, // 79
    {"IDS_163", "Połączenie czujnik temperatury", "Temperature sensor connected"}, // 80
    {"IDS_312", "Przekroczenie progu temp. HiA", "Exceeding the HiA temp. threshold"}, // 81
    {"IDS_317", "Przekroczenie progu temp. LoA", "Exceeding the LoA temp. threshold"}, // 82
    {"IDS_320", "Przekroczenie progu temp. HiB", "Exceeding the HiB temp. threshold"}, // 83
    {"IDS_321", "Przekroczenie progu temp. LoB", "Exceeding the LoB temp. threshold"}, // 84
    {"IDS_228", "Temperatura", "Temperature"}, // 85
    {"IDS_322", "Alarm gradientu", "Gradient alarm"}, // 86
    {"IDS_907", "Wartość analogowa wysoka", "Analog value high"}, // 87
    {"DM_EVENT_88", "Wartość analogowa wysoka B", "Analog value high B"}, // 88
    {"IDS_906", "Wartość analogowa niska", "Analog value low"}, // 89
    {"DM_EVENT_90", "Wartość analogowa niska B", "Analog value low B"}, // 90
    {"IDS_908", "Alarm gradientu", "Gradient alarm"}, // 91
    {"IDS_909", "Wartość analogowa", "Analog value"}, // 92
    {"IDS_337", "Utworzenie kodu użytkownika", "New user"}, // 93
    {"IDS_338", "Usunięcie użytkownika/użytkowników", "User(s) deleted"}, // 94
    {"IDS_339", "Zmiana kodu użytkownika", "User code changed"}, // 95
    {"IDS_340", "Trzy błędne hasła", "Three incorrect passwords"}, // 96
    {"IDS_324", "Nieudane połączenie z serwerem", "Failed connection to the server"}, // 97
    {"IDS_820", "Nieudane wysłanie 3 pakietów", "Failed to send 3 packets"}, // 98
    {"IDS_821", "Udane połączenie z serwerem", "Server connection established"}, // 99
    {"IDS_822", "Utrata połączenia z serwerem", "Server connection failure"}, // 100
    {"IDS_326", "Słaba bateria pilota", "Remote control low battery"}, // 101
    {"IDS_327", "Panik z pilota", "Panic from remote control"}, // 102
    {"IDS_333", "Naciśnięcie pilota (A)", "Pressing the remote control (A)"}, // 103
    {"IDS_334", "Naciśnięcie pilota (B)", "Pressing the remote control (B)"}, // 104
    {"IDS_335", "Naciśnięcie pilota (C)", "Pressing the remote control (C)"}, // 105
    {"IDS_349", "Naciśnięcie pilota (D)", "Pressing the remote control (D)"}, // 106
    {"IDS_246", "Naciśnięcie pilota (E)", "Pressing remote control (E)"}, // 107
    {"IDS_351", "Wyzwolenie przycisku domofonu", "Doorphone button triggered"}, // 108
    {"IDS_356", "Utrata połączenia z urządzeniem Brisa", "Loss of connection with Brisa device"}, // 109
    {"IDS_361", "Powrót połączenia z urządzeniem Brisa", "Connection to the Brisa device restored"}, // 110
    {"IDS_364", "Słaba bateria urządzenia Brisa", "Brisa device low battery"}, // 111
    {"IDS_365", "Bateria urządzenia Brisa ok", "Brisa battery ok"}, // 112
    {"IDS_369", "Utrata połączenia z modułem", "Loss of connection with the module"}, // 113
    {"IDS_370", "Powrót połączenia z modułem", "Connection to the module restored"}, // 114
    {"IDS_379", "Wyłącznik sabotażowy otwarty", "Tamper switch open"}, // 115
    {"IDS_380", "Wyłącznik sabotażowy zamknięty", "Tamper switch closed"}, // 116
    {"IDS_383", "Błąd skryptu LP", "LP script error"}, // 117
    {"IDS_132", "Logowanie IP", "IP login"}, // 119
    {"IDS_138", "3 błędne próby logowania", "3 incorrect login attempts"}, // 120
    {"IDS_153", "Wylogowanie aplikacji mobilnej", "Mobile application logged out"}, // 121
    {"IDS_248", "Zagłuszanie systemu Brisa", "Jamming of Brisa system"}, // 122
    {"IDS_250", "Alarm z czujki dymu", "Alarm from smoke detector"}, // 125
    {"IDS_252", "Wilgotność Hi(a)", "Humidity Hi(a)"}, // 126
    {"IDS_254", "Wilgotność Lo(a)", "Humidity Lo(a)"}, // 127
    {"IDS_258", "Wilgotność Hi(b)", "Humidity Hi(b)"}, // 128
    {"IDS_259", "Wilgotność Lo(b)", "Humidity Lo(b)"}, // 129
    {"IDS_251", "Wilgotność", "Humidity"}, // 130

    // Date column.
    {"IDS_388", "Początek zdarzeń", "Beginning of events"},

    // Source and details columns.
    {"IDS_66", "Linia numer:", "Line number:"},
    {"IDS_72", "SMS-em", "by SMS"},
    {"IDS_403", "z panela DXT", "from the DXT panel"},
    {"IDS_404", "z panela IP", "from the IP panel"},
    {"IDS_264", "wejściem", "by input"},
    {"IDS_238", " sygnałem CLIP", " by CLIP"},
    {"IDS_402", "kodem DTMF", "by DTMF code"},
    {"IDS_405", "timerem", "by timer"},
    {"IDS_409", "wyjście nr:%i", "output no.: %i"},
    {"IDS_78", "numer:", "number:"},
    {"IDS_83", "CLIP nieudany", "CLIP failed"},
    {"IDS_84", "CLIP udany", "CLIP successful"},
    {"IDS_85", "SMS nieudany", "SMS failed"},
    {"IDS_86", "SMS wysłany", "SMS sent"},
    {"IDS_76", "lokalne", "local"},
    {"IDS_273", "zdalnie poprzez SMS", "remotely via SMS"},
    {"IDS_77", "zdalne", "remotely"},
    {"IDS_901", "początek", "start"},
    {"IDS_902", "koniec", "end"},
    {"IDS_430", "poziom %i dBm", "level %i dBm"},
    {"IDS_102", "powrót", "restored"},
    {"IDS_103", "utrata", "lost"},
    {"IDS_823", "początek", "start"},
    {"IDS_824", "koniec", "end"},
    {"IDS_410", "Załączenie zasilania", "Turning on the power"},
    {"IDS_411", "Master reset (WDT RTC)", "Master reset (WDT RTC)"},
    {"IDS_426", "Watch dog reset(WDT CPU)", "Watch dog reset(WDT CPU)"},
    {"IDS_427", "CMR flag reset", "CMR flag reset"},
    {"IDS_428", "Software reset", "Software reset"},
    {"IDS_429", "Brown out reset", "Brown out reset"},
    {"IDS_82", "Przyczyna:", "Reason:"},
    {"IDS_87", "utrata czasu", "time lost"},
    {"IDS_88", "ustawiony", "set"},
    {"IDS_186", "Brak", "Missing"},
    {"IDS_438", "niedoładowany/awaria", "undercharged / failure"},
    {"IDS_99", "sprawny", "OK"},
    {"IDS_464a", "kod błędu:", "error code:"},
    {"IDS_111", "Nieznany", "Unknown"},
    {"IDS_9090", "włączona", "on"},
    {"IDS_9091", "skasowana", "cancelled"},
    {"IDS_431", "czujnik %i", "sensor %i"},
    {"IDS_432", "czujnik %i ", "sensor %i "},
    {"IDS_433", "brak czujnika", "no sensor"},
    {"IDS_435", "główny", "main"},
    {"IDS_436", "zapasowy", "backup"},
    {"IDS_265", "wifi/lan", "wifi/lan"},
    {"IDS_275", "%i [dBm]", "%i [dBm]"},
    {"IDS_437", "pilot ", "remote "},
    {"IDS_434", "linia:%i", "line:%i"},
    {"IDS_268", "zły kod", "wrong code"},
    {"IDS_270", "brak uprawnień", "no permission"},
    {"IDS_274", "użytkownik:%i", "user:%i"},
    {"IDS_272", "kod główny ", "main code "},
    // Source of a module slot outside the module table (followed by the slot).
    {"DM_EVENT_MODULE", "moduł ", "module "},

    // Arming and disarming, by method.
    {"IDS_67", "Zdalnie SMS-em", "Remotely by SMS"},
    {"IDS_390a", "strefa:%i ", "zone:%i "},
    {"IDS_392", "nr:%i strefa:%i ", "no.:%i zone:%i "},
    {"IDS_230", "Zdalnie kodem DTMF", "Remotely by DTMF"},
    {"IDS_342", "kodem użytkownika", "by user code"},
    {"IDS_347", "szybkie", "quick"},
    {"IDS_399", "timer:%i strefa:%i ", "timer:%i zone:%i "},
    {"IDS_400", "nocne", "night"},
    {"IDS_401", "pełne", "full"},

    // Column headers of the event grid and of its CSV export.
    {"DM_EVENTS_COL_ID", "ID", "ID"},
    {"DM_EVENTS_COL_DATE", "Data i czas", "Date and time"},
    {"DM_EVENTS_COL_EVENT", "Zdarzenie", "Event"},
    {"DM_EVENTS_COL_SOURCE", "Źródło", "Source"},
    {"DM_EVENTS_COL_DETAILS", "Dodatkowe informacje", "Additional information"},
};

} // namespace

// Exposes the table as a read-only span over the static array, so the span stays valid for the
// whole program and no entry is copied.
std::span<const MessageText> eventTexts()
{
    // The array converts to a span of its full length, so new entries are included without a
    // change here.
    return kTexts;
}

} // namespace dm
