#include "core/text/Texts.h"


namespace dm {
namespace {

// Texts of configuration files and the database.
constexpr MessageText kFileTexts[] = {
    {"IDS_4", "Błąd", "Error"},
    {"IDS_136", "Plik konfiguracji (*.rpn)|*.rpn", "Configuration file (*.rpn)|*.rpn"},
    {"IDS_141", "Błąd odczytu pliku !", "File read error!"},
    {"IDS_144", "Plik zapisany, Nazwa: ", "File saved, Name: "},
    {"IDS_242", " bajtów", " bytes"},
    {"IDS_292", "Błąd:Plik utworzony nowszą wersją programu DravalonManager!!!", "Error: the file was created by a newer version of DravalonManager!!!"},
    {"IDS_538", "To nie jest plik z ustawieniami centrali!", "This is not a file with the control panel settings!"},
    {"IDS_556", "Błąd konwersji do bazy", "Error converting to database"},
    {"IDS_570", " rozmiar:", " size:"},
    {"IDS_576", "Wykonano konwersję pliku ustawień do nowej wersji. ", "The settings file has been converted to the new version. "},
    {"IDS_598", "Błąd zapisu konfiguracji do pliku. ", "Error writing configuration to file. "},
    {"DM_FILE_CRC", "Błędna suma kontrolna pliku ustawień", "Configuration file checksum error"},
    {"DM_FILE_LENGTH", "%i bajtów, oczekiwano %i", "%i bytes, expected %i"},
    {"DM_FILE_NOT_REGULAR", "to nie jest zwykły plik", "not a regular file"},
    {"DM_FILE_SIZE_FIELD", "pole rozmiaru bazy %i, dopuszczalne najwyżej %i", "database size field %i, at most %i allowed"},
    {"DM_FILE_OLD_DIRECTORY", "stary format %i z uszkodzonym spisem sekcji", "old format %i with a damaged section directory"},
    {"DM_FILE_DIRECTORY", "uszkodzony spis sekcji", "damaged section directory"},
    {"DM_FILE_CRC_UNVERIFIED", "Plik nie ma sumy kontrolnej, którą można sprawdzić.", "The file carries no checksum that could be verified."},
    {"DM_FILE_CRC_PARTIAL", "Suma kontrolna obejmuje tylko %i z %i bajtów bazy.", "The checksum covers only %i of %i bytes of the database."},
    {"DM_FILE_SCREEN_UNCHECKED", "Obraz ekranów (5520 bajtów) nie jest objęty żadną kontrolą.", "The screen image (5520 bytes) is not covered by any check."},
    {"DM_PACK_FAILED", "Błąd konwersji struktur do bazy danych !", "Error converting the settings to the database!"},
};

// Texts of the command-line tool about where its secrets come from.
constexpr MessageText kCommandLineTexts[] = {
    {"DM_CLI_SECRET_ARGUMENT", "uwaga: hasło lub klucz podane w wierszu poleceń (%s) widzą inni użytkownicy (ps) i zostają w historii powłoki; użyj --password-file/--key-file albo DRAVALON_PASSWORD/DRAVALON_KEY", "warning: secrets given on the command line (%s) can be seen by other users (ps) and stay in the shell history; use --password-file/--key-file or DRAVALON_PASSWORD/DRAVALON_KEY"},
    {"DM_CLI_SECRET_FILE_UNREADABLE", "nie można odczytać pliku %s: %s", "cannot read the file %s: %s"},
    {"DM_CLI_SECRET_FILE_EMPTY", "plik %s nie zawiera hasła ani klucza (pierwszy wiersz jest pusty)", "the file %s holds no password or key (its first line is empty)"},
    {"DM_CLI_SECRET_FILE_SHARED", "uwaga: plik %s mogą czytać inni użytkownicy; ogranicz dostęp poleceniem chmod 600", "warning: other users can read the file %s; make it private with chmod 600"},
};

} // namespace

std::span<const std::span<const MessageText>> builtinTables()
{
    // Each unit keeps the texts it uses in a table of its own.
    static const std::span<const MessageText> tables[] = {kFileTexts, kCommandLineTexts, linkTexts(), statusTexts(), eventTexts(), shellTexts(), viewTexts(), defaultsTexts()};
    return tables;
}

std::string_view builtinText(std::string_view key, Lang lang)
{
    for (const auto& table : builtinTables()) {
        for (const auto& e : table) {
            if (e.key != key)
                continue;
            if (lang == Lang::Polish || e.en.empty())
                return e.pl;
            return e.en;
        }
    }
    return {};
}

} // namespace dm
