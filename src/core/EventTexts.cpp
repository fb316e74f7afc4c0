// Built-in texts of the event log: the names of the event codes, the texts of
// the source and details columns and the grid's column headers.
#include "Messages.h"

namespace dm {
namespace {

// Each row pairs a key with its Polish and then its English text. The event rows run in code
// order, as their trailing comments show, but some codes have no row (57, 63, 123 and 124 besides
// those named above). A row's position therefore does not match its code: the row after code 56 is
// code 58. IDS_908 repeats the texts of IDS_322, and IDS_823 and IDS_824 repeat IDS_901 and
// IDS_902, each under a key of its own. Several texts begin or end with a space, such as "Line
// tamper " and "remote ". That space belongs to the text and shows wherever the text is joined to
// a value.
constexpr MessageText kTexts[] = {
    // Event names, by code. Codes 10 and 70 have no text in any language yet;
    // 88, 90 (fixed texts) and 118 (the record's own text) need no key.
    // Code 52's historical key holds a partition format, so it gets a neutral
    // name of its own.
    {"IDS_9", "Alarm z linii", "Alarm from line"}, // 1
    {"IDS_10", "Koniec naruszenia linii nr.", "Line restore No."}, // 2
    {"IDS_11", "Załączenie czuwania", "Arm on"}, // 3
    {"IDS_12", "Wyłączenie czuwania /skasowanie alarmu", "Disarmed/cancel alarm"}, // 4
    {"IDS_42", "Alarm z linii 24h", "24h line alarm"}, // 5
    {"IDS_534a", "Alarm z linii cichej", "Quiet zone alarm"}, // 6
    {"IDS_43", "Naruszenie linii info", "Info line violation"}, // 7
    {"IDS_44", "Alarm z linii licznikowej", "Counter line alarm"}, // 8
    {"IDS_45", "Alarm po czasie na wejście", "Alarm after Entry time"}, // 9
    {"IDS_523A", "", ""}, // 10
    {"IDS_209", "Naruszenie linii opóźnionej", "Delay line violation"}, // 11
    {"IDS_210", "Naruszenie linii opóźnionej warunkowo", "Interior delayed line violation"}, // 12
    {"IDS_1", "Zablokowanie wejść", "Blocking zones"}, // 13
    {"IDS_48", "Odblokowanie wejść", "Unlocking zones"}, // 14
    {"IDS_49", "Blokada linii po 3 alarmach", "Line lock after 3 alarms"}, // 15
    {"IDS_167", "Sabotaż linii ", "Line tamper "}, // 16
    {"IDS_171", "Koniec sabotażu linii", "Line tamper restore"}, // 17
    {"IDS_50", "Awaria wejścia", "Zone failure"}, // 18
    {"IDS_51", "Koniec awarii wejścia", "End of entry failure"}, // 19
    {"IDS_13", "Zdalne załączenie wyjścia", "Remote output setting"}, // 20
    {"IDS_14", "Zdalne wyłaczenie wyjścia", "Remote output disconnection"}, // 21
    {"IDS_15", "Zdalne zapytanie o status systemu", "System status remote inquiry "}, // 22
    {"IDS_16", "Reset zegara transmisji", "Transmission counter reset"}, // 23
    {"IDS_17", "Zdalna zmiana numeru powiadomienia", "Remote notification number change"}, // 24
    {"IDS_52", "Zdalna zmiana numeru email", "Remote change of the email number"}, // 25
    {"IDS_20", "Test transmisji", "Transmission test"}, // 26
    {"IDS_21", "Programowanie", "Programming"}, // 27
    {"IDS_819", "Tryb serwisowy", "Service mode"}, // 28
    {"IDS_176", "Zmiana konfiguracji poprzez SMS", "Config changed by SMS"}, // 29
    {"IDS_53", "Zmiana kodu dostępu sms", "Change of the SMS access code"}, // 30
    {"IDS_25", "Niski poziom sieci", "Low network level"}, // 31
    {"IDS_26", "Poziom sieci ok", "Level Network ok"}, // 32
    {"IDS_27", "Telefon nie zarejestrowany w sieci", "Phone is not registered on the network"}, // 33
    {"IDS_28", "Telefon zarejestrowany w sieci", "Phone registered to network"}, // 34
    {"IDS_54", "GPRS", "GPRS"}, // 35
    {"IDS_55", "Zakłócenia sygnału GSM (Jamming)", "GSM signal interference (Jamming)"}, // 36
    {"IDS_56", "Restart centrali", "Center restart"}, // 37
    {"IDS_58", "Niustawiony czas", "Clock not set"}, // 38
    {"IDS_47", "Zegar modułu", "Module clock"}, // 39
    {"IDS_195", "Brak zasilania AC", "AC supply lost"}, // 40
    {"IDS_59", "Akumulator rozładowany", "Battery discharged"}, // 41
    {"IDS_60", "Akumulator", "Battery"}, // 42
    {"IDS_22", "Niskie napięcie zasilania modułu <11V", "Low voltage power supply module <11V"}, // 43
    {"IDS_23", "Napiecie zasilania poprawne", "Voltage supply correct"}, // 44
    {"IDS_30", "Błąd sumy kontrolnej ustawień", "Checksum settings error"}, // 45
    {"IDS_211", "Odtworzenie kopii zapasowej ustawień modułu", "Config backup restore"}, // 46
    {"IDS_31", "Przeciążenie wyjścia OUT1", "OUT1 overload"}, // 47
    {"IDS_32", "Wyjscie OUT1 ok", "OUT1 OK"}, // 48
    {"IDS_904", "Obciążenie wyjścia O1", "O1 load"}, // 49
    {"IDS_905", "Obciążenie wyjścia O2", "O2 load"}, // 50
    {"IDS_489", "Przeciążenie wyjścia O2", "Overload O2 output"}, // 51
    {"DM_EVENT_52", "Zdarzenie 52", "Event 52"}, // 52
    {"IDS_143", "Przeciążenie wyjścia KBD", "KBD overload"}, // 53
    {"IDS_162", "Przeciążenie wyjścia AUX", "AUX overload"}, // 54
    {"IDS_61", "Zasilanie czujek temperatury", "Power for temperature detectors"}, // 55
    {"IDS_24", "Awaria przetwornicy zasilajacej telefon", "DC/DC converter error"}, // 56
    {"IDS_39", "Nieudane wysłanie SMS-a", "Failed to send  SMS"}, // 58
    {"IDS_29", "Problem z wysłaniem 3 SMS-ów pod rząd", "Problem with sending SMS three in a row"}, // 59
    {"IDS_33", "Nieudane połączenie głosowe", "Failed voice"}, // 60
    {"IDS_118", "E-mail wysłany", "E-mail sent"}, // 61
    {"IDS_119", "Błąd wysłania e-mail", "Error sending an e-mail"}, // 62
    {"IDS_208", "Odebranie połączenia alarmowego", "Alarm call answered"}, // 64
    {"IDS_120", "Zakończenie powiadomienia poprzez #", "End notification via #"}, // 65
    {"IDS_18", "Połaczenie z zewnątrz", "Incoming call"}, // 66
    {"IDS_199", "Połączenie przychodzące odebrane", "Incoming call answered"}, // 67
    {"IDS_200", "Połączenie przychodzące odrzucone", "Incoming call cancelled"}, // 68
    {"IDS_204", "Oddzwonienie zwrotne na numer", "Callback"}, // 69
    {"IDS_9095", "", ""}, // 70
    {"IDS_131", "Utrata połaczenia z modemem", "Loss of connection with the modem"}, // 71
    {"IDS_166", "Powrót połączenia z modemem", "Return connection to the modem"}, // 72
    {"IDS_192", "Restart modemu", "Modem restart"}, // 73
    {"IDS_46", "Brak/błąd karty SIM", "No SIM card/SIM card error"}, // 74
    {"IDS_41", "Błąd kodu PIN", "PIN error"}, // 75
    {"IDS_62", "Blokada wysyłania SMSów", "SMS sending blocked"}, // 76
    {"IDS_63", "Blokada wysyłania awarii", "Failures sending blocked"}, // 77
    {"IDS_280", "Blokada wysyłania E-mail", "Block sending E-mail"}, // 78
    {"IDS_311", "Blokada dzwonienia", "Ring lock"}, // 79
    {"IDS_163", "Połączenie czujnik temperatury", "Temperature sensor connected"}, // 80
    {"IDS_312", "Przekroczenie progu temp. HiA", "Exceeding the HiA temp. threshold"}, // 81
    {"IDS_317", "Przekroczenie progu temp. LoA", "Exceeding the LoA temp. threshold"}, // 82
    {"IDS_320", "Przekroczenie progu temp. HiB", "Exceeding the HiB temp. threshold"}, // 83
    {"IDS_321", "Przekroczenie progu temp. LoB", "Exceeding the LoB temp. threshold"}, // 84
    {"IDS_228", "Temperatura", "Temperature"}, // 85
    {"IDS_322", "Alarm gradientu", "Gradient alarm"}, // 86
    {"IDS_907", "Wartość analogowa wysoka", "Analog value high"}, // 87
    {"IDS_906", "Wartość analogowa niska", "Analog value low"}, // 89
    {"IDS_908", "Alarm gradientu", "Gradient alarm"}, // 91
    {"IDS_909", "Wartość analogowa", "Analog value"}, // 92
    {"IDS_337", "Utworzenie kodu użytkownika", "New user"}, // 93
    {"IDS_338", "Usuniecie użytkownika/użytkowników", "Deleting a user / users"}, // 94
    {"IDS_339", "Zmiana kodu użytkownika", "Change user code"}, // 95
    {"IDS_340", "Trzy błędne hasła", "Three incorrect password"}, // 96
    {"IDS_324", "Nieudane połącznie z serwerem", "Failed connection to the server"}, // 97
    {"IDS_820", "Nieudane wysłanie 3 pakietów", "3 pockets sending error"}, // 98
    {"IDS_821", "Udane połączenie z serwerem", "Server connection established"}, // 99
    {"IDS_822", "Utrata połączenia z serwerem", "Server connection failure"}, // 100
    {"IDS_326", "Słaba bateria pilota", "Remote control poor battery"}, // 101
    {"IDS_327", "Panik z pilota", "Panic from remote control"}, // 102
    {"IDS_333", "Naciśnięcie pilota (A)", "Pressing the remote control (A)"}, // 103
    {"IDS_334", "Naciśnięcie pilota (B)", "Pressing the remote control (B)"}, // 104
    {"IDS_335", "Naciśnięcie pilota (C)", "Pressing the remote control (C)"}, // 105
    {"IDS_349", "Naciśnięcie pilota (D)", "Pressing the remote control (D)"}, // 106
    {"IDS_246", "Naciśnięcie pilota (E)", "Pressing remote control (E)"}, // 107
    {"IDS_351", "Wyzwolenie przycisku domofonu", "Releasing the doorphone button"}, // 108
    {"IDS_356", "Utrata połączenia z urządzeniem Brisa", "Loss of connection with Brisa device"}, // 109
    {"IDS_361", "Powrót połączenia z urządzeniem Brisa", "Return connection with the Brisa device"}, // 110
    {"IDS_364", "Słaba  bateria urządzenia Brisa", "Poor Brisa battery"}, // 111
    {"IDS_365", "Bateria urządzenia Brisa ok", "Brisa battery ok"}, // 112
    {"IDS_369", "Utrata połączenia z modułem", "Loss of connection with the module"}, // 113
    {"IDS_370", "Powrót połączenia z modułem", "Return connection with the module"}, // 114
    {"IDS_379", "Wyłacznik sabotażowy otwarty", "Tamper switch open"}, // 115
    {"IDS_380", "Wyłacznik sabotażowy zamknięty", "Tamper switch closed"}, // 116
    {"IDS_383", "Błąd skryptu LP", "LP script error"}, // 117
    {"IDS_132", "Logowanie IP", "IP login"}, // 119
    {"IDS_138", "3 błędne próby logowania", "3 incorrect login attempts"}, // 120
    {"IDS_153", "Wylogowanie aplikacji mobilnej", "Logged out from  mobile application"}, // 121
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
    {"IDS_66", "Linia numer:", "Line number"},
    {"IDS_72", "SMS-em", "SMS"},
    {"IDS_403", "z panela DXT", "from the DXT panel"},
    {"IDS_404", "z panela IP", "from the IP panel"},
    {"IDS_264", "wejściem", "by zone"},
    {"IDS_238", " sygnałem CLIP", " CLIP signal "},
    {"IDS_402", "kodem DTMF", "DTMF code"},
    {"IDS_405", "timerem", "by timer"},
    {"IDS_409", "wyjście nr:%i", "output number:% i"},
    {"IDS_78", "numer:", "number:"},
    {"IDS_83", "CLIP nieudany", "CLIP failed"},
    {"IDS_84", "CLIP udany", "CLIP successful"},
    {"IDS_85", "SMS nieudany", "SMS failed"},
    {"IDS_86", "SMS wysłany", "SMS sent"},
    {"IDS_76", "lokalne", "local"},
    {"IDS_273", "zdalnie poprzez SMS", "Remotely via SMS"},
    {"IDS_77", "zdalne", "remotely"},
    {"IDS_901", "początek", "begin"},
    {"IDS_902", "koniec", "end"},
    {"IDS_430", "poziom %i dbm", "level % dbm"},
    {"IDS_102", "powrót", "back"},
    {"IDS_103", "utrata", "lose"},
    {"IDS_823", "początek", "begin"},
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
    {"IDS_99", "sprawny", "operational"},
    {"IDS_464a", "kod błędu:", "error code:"},
    {"IDS_111", "Nieznany", "Unknown"},
    {"IDS_9090", "włączona", "on"},
    {"IDS_9091", "skasowana", "cancelled"},
    {"IDS_431", "czujnik %i", "sensor %i"},
    {"IDS_432", "czujnik %i ", "sensor %i "},
    {"IDS_433", "brak czujnika", "no sensor"},
    {"IDS_435", "głowny", "main"},
    {"IDS_436", "zapasowy", "reserve"},
    // The English table has no text of its own for these two.
    {"IDS_265", "wifi/lan", ""},
    {"IDS_275", "%i [dbm]", ""},
    {"IDS_437", "pilot ", "remote "},
    {"IDS_434", "linia:%i", "line:%i"},
    {"IDS_268", "zły kod", "wrong code"},
    {"IDS_270", "brak uprawnień", "no permission"},
    {"IDS_274", "użytkownik:%i", "user:%i"},
    {"IDS_272", "kod główny ", "main code"},
    // Source of a module slot outside the module table (followed by the slot).
    {"DM_EVENT_MODULE", "moduł ", "module "},

    // Arming and disarming, by method.
    {"IDS_67", "Zdalnie SMS-em", "Remotely by SMS"},
    {"IDS_390a", "strefa:%i ", "partition:%i "},
    {"IDS_392", "nr:%i strefa:%i ", "nr:%i partition:%i "},
    {"IDS_230", "Zdalnie kodem DTMF", "Remotely by DTMF"},
    {"IDS_342", "kodem użytkownika", "user code"},
    {"IDS_347", "szybkie", "quick"},
    {"IDS_399", "timer:%i strefa:%i ", "timer:%i partition:%i "},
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

// Gives the caller every row of the table at once. The array is constexpr with static storage, so
// the span stays valid for the whole run and callers may keep it. Rows come back in source order,
// which is code order for the event names followed by the column texts.
std::span<const MessageText> eventTexts()
{
    // The array converts to a span sized from its own length, so a row added above is picked up
    // here with no count to change. There is no terminator row.
    return kTexts;
}

} // namespace dm
