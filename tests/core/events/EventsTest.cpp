// Event records: decoding into the grid's texts, the store's rows, and the
// safe formatter the texts go through.
#include "core/events/Events.h"
#include "core/text/Localisation.h"
#include "core/text/SafeFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string_view>

using namespace dm;

namespace {

// A record built field by field; the date defaults to 2023.04.07 09:05:00.
struct Rec {
    // Bytes 0 to 6 are the marker and the date, with the year as two digits so that 23 reads as
    // 2023. Every byte after them starts at zero.
    std::array<uint8_t, kEventRecordSize> b{0, 23, 4, 7, 9, 5, 0};

    // Byte 7 is the event code, and a, bb, c and d set bytes 9 to 12.
    explicit Rec(uint8_t code) { b[7] = code; }
    Rec& a(uint8_t v) { b[9] = v; return *this; }
    Rec& bb(uint8_t v) { b[10] = v; return *this; }
    Rec& c(uint8_t v) { b[11] = v; return *this; }
    Rec& d(uint8_t v) { b[12] = v; return *this; }
    // 0xFF in byte 0 is the marker that replaces the date column with the beginning-of-events
    // text.
    Rec& marker() { b[0] = 0xFF; return *this; }
    Rec& date(uint8_t y, uint8_t mo, uint8_t day, uint8_t h, uint8_t mi, uint8_t s)
    {
        b[1] = y, b[2] = mo, b[3] = day, b[4] = h, b[5] = mi, b[6] = s;
        return *this;
    }
    // Writes the float little-endian over bytes 10 to 13, the same bytes that bb, c and d set, so
    // a later call to those setters overwrites part of the float.
    Rec& f(float v)
    {
        const uint32_t u = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            b[10 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
        return *this;
    }
    // Copies no further than the record's end and adds no terminator. Bytes past the text keep
    // what they held, which is zero unless set.
    Rec& bytesAt(std::size_t off, std::string_view s)
    {
        std::memcpy(b.data() + off, s.data(), std::min(s.size(), b.size() - off));
        return *this;
    }
    // Decodes in Polish unless a case names another language.
    std::optional<DecodedEvent> decode(Lang lang = Lang::Polish) const { return decodeEvent(b, lang); }
};

struct Case {
    const char* what;
    Rec rec;
    Lang lang;
    std::string name, source, details;
};

// Written at byte 12, the name fills bytes 12 to 63, so the decoder must stop at the field's end
// rather than at a NUL.
const std::string kName52(52, 'N'); // a user name filling its field, no NUL

} // namespace

TEST(Events, DecodesTheCasesThatMatter)
{
    // A quiet NaN, used as a humidity reading that is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"line alarm", Rec(1).a(4), Lang::Polish, "Alarm z linii", "Linia numer: 5", ""},
        {"arming by user Jan", Rec(3).a(3).bytesAt(12, "Jan"), Lang::Polish, "Załączenie czuwania",
         "kodem użytkownika", "Jan strefa:1 pełne"},
        {"arming by user, 52-byte name without NUL, night", Rec(3).a(3).bb(1).c(1).bytesAt(12, kName52), Lang::Polish,
         "Załączenie czuwania", "kodem użytkownika", kName52 + " strefa:2 nocne"},
        {"disarming by line: no kind appended", Rec(4).a(1).bb(1).d(2), Lang::Polish,
         "Wyłączenie czuwania /skasowanie alarmu", "Linia numer:", "nr:3 strefa:2 "},
        {"arming by an unknown method: kind only", Rec(3).a(9), Lang::Polish, "Załączenie czuwania", "", "pełne"},
        {"arming by remote", Rec(3).a(7), Lang::Polish, "Załączenie czuwania", "pilot 1", "strefa:1 pełne"},
        {"arming by timer", Rec(3).a(6).bb(1).d(3), Lang::Polish, "Załączenie czuwania", "timerem",
         "timer:4 strefa:2 pełne"},
        {"remote output on", Rec(20).a(4).bb(2), Lang::Polish, "Zdalne załączenie wyjścia", "z panela IP", "wyjście nr:3"},
        {"transmission test A=4", Rec(26).a(4), Lang::Polish, "Test transmisji", "A=4", ""},
        {"transmission test A=5", Rec(26).a(5), Lang::Polish, "Test transmisji", "A=5", ""},
        {"transmission test A=6", Rec(26).a(6), Lang::Polish, "Test transmisji", "", ""},
        {"GSM level, A not plus one", Rec(31).a(17), Lang::Polish, "Niski poziom sieci", "poziom 17 dBm", ""},
        {"restart, unknown reason", Rec(37).a(9), Lang::Polish, "Restart centrali", "Przyczyna:9", ""},
        {"code 52 has a neutral name", Rec(52), Lang::Polish, "Zdarzenie 52", "", ""},
        {"code 10: listed, no name yet", Rec(10).a(1), Lang::Polish, "", "Linia numer: 2", ""},
        {"temperature, no sensor", Rec(81).f(-999.0f), Lang::Polish, "Przekroczenie progu temp. HiA", "czujnik 1 ",
         "brak czujnika"},
        {"temperature 21.3", Rec(81).a(2).f(21.3f), Lang::Polish, "Przekroczenie progu temp. HiA", "czujnik 3 ",
         "21.3°C"},
        {"fixed name of code 88", Rec(88).f(4.3f), Lang::Polish, "Wartość analogowa wysoka B", "4.3", ""},
        {"humidity 254.9", Rec(126).f(254.9f), Lang::Polish, "Wilgotność Hi(a)", "czujnik 1 ", "brak czujnika"},
        {"humidity 45.9", Rec(126).f(45.9f), Lang::Polish, "Wilgotność Hi(a)", "czujnik 1 ", "45%"},
        {"humidity NaN", Rec(127).f(nan), Lang::Polish, "Wilgotność Lo(a)", "czujnik 1 ", "brak czujnika"},
        {"humidity -5", Rec(128).f(-5.0f), Lang::Polish, "Wilgotność Hi(b)", "czujnik 1 ", "brak czujnika"},
        {"humidity 1e9", Rec(130).f(1e9f), Lang::Polish, "Wilgotność", "czujnik 1 ", "brak czujnika"},
        {"humidity infinite", Rec(130).f(std::numeric_limits<float>::infinity()), Lang::Polish, "Wilgotność",
         "czujnik 1 ", "brak czujnika"},
        {"remote A=0 is not plus one", Rec(101), Lang::Polish, "Słaba bateria pilota", "pilot 0", ""},
        {"Brisa A=0 is plus one", Rec(109), Lang::Polish, "Utrata połączenia z urządzeniem Brisa", "numer:1", ""},
        {"module slot 0", Rec(113), Lang::Polish, "Utrata połączenia z modułem", "Panel dotykowy DXT:1", ""},
        {"module slot 13 is empty", Rec(114).a(13), Lang::Polish, "Powrót połączenia z modułem", "", ""},
        {"module slot 200", Rec(113).a(200), Lang::Polish, "Utrata połączenia z modułem", "moduł 200", ""},
        {"script error 18", Rec(117).a(18).bb(7), Lang::Polish, "Błąd skryptu LP", "linia:7", "runtime"},
        {"script error 19", Rec(117).a(19).bb(7), Lang::Polish, "Błąd skryptu LP", "?", "?"},
        {"free text is text, not a format", Rec(118).bytesAt(9, "%s%n%x wejście"), Lang::Polish, "%s%n%x wejście", "", ""},
        {"free text bounded at offset 63", Rec(118).bytesAt(9, std::string(55, 'x')), Lang::Polish,
         std::string(55, 'x'), "", ""},
        {"free text with bad UTF-8", Rec(118).bytesAt(9, "ab\xC5"), Lang::Polish, "ab\xEF\xBF\xBD", "", ""},
        {"IP login, main code", Rec(119).bytesAt(11, "\x0A\x01\xA8\xC0"), Lang::Polish, "Logowanie IP", "kod główny ",
         "IP:192.168.1.10"},
        {"IP login, user 5", Rec(119).bb(5).bytesAt(11, "\x0A\x01\xA8\xC0"), Lang::Polish, "Logowanie IP",
         "użytkownik:5", "IP:192.168.1.10"},
        {"IP login, wrong code wins over the user", Rec(119).a(3).bb(5), Lang::Polish, "Logowanie IP", "zły kod",
         "IP:0.0.0.0"},
        {"jamming level", Rec(122).a(17), Lang::Polish, "Zagłuszanie systemu Brisa", "17 [dBm]", ""},

        {"EN line alarm", Rec(1).a(4), Lang::English, "Alarm from line", "Line number: 5", ""},
        {"EN output number", Rec(20).a(4).bb(2), Lang::English, "Output switched on remotely", "from the IP panel",
         "output no.: 3"},
        {"EN level text", Rec(31).a(17), Lang::English, "Low network level", "level 17 dBm", ""},
        {"EN arming by SMS: zones are zones", Rec(3).bb(1), Lang::English, "Armed", "Remotely by SMS", "zone:2 full"},
        {"EN name of code 90", Rec(90).f(1.0f), Lang::English, "Analog value low B", "1.0", ""},
        {"EN module slot 200", Rec(116).a(200), Lang::English, "Tamper switch closed", "module 200", ""},
        {"EN code 52", Rec(52), Lang::English, "Event 52", "", ""},
        {"EN humidity", Rec(129).a(1).f(45.9f), Lang::English, "Humidity Lo(b)", "sensor 2 ", "45%"},
    };
    // The trace names the failing case, since one table covers many codes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every code in the table is listed, so decoding must give a value before the texts are
        // compared.
        const auto e = c.rec.decode(c.lang);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->source, c.source);
        EXPECT_EQ(e->details, c.details);
    }
}

TEST(Events, DateColumn)
{
    // Year 23 is printed as 2023, with the other fields in two digits, the same in both languages.
    EXPECT_EQ(Rec(1).decode()->date, "2023.04.07 09:05:00");
    EXPECT_EQ(Rec(1).decode(Lang::English)->date, "2023.04.07 09:05:00");
    // A marker wins over a valid date; the rest of the record decodes as usual.
    const auto m = Rec(1).marker().a(2).decode();
    EXPECT_EQ(m->date, "Początek zdarzeń");
    EXPECT_EQ(m->source, "Linia numer: 3");
    EXPECT_EQ(Rec(1).marker().decode(Lang::English)->date, "Beginning of events");
    // An unset clock, whatever the other bytes hold.
    EXPECT_EQ(Rec(1).date(0, 4, 7, 9, 5, 0).decode()->date, "Nieustawiony czas");
    // A year byte of 0 or 0xFF marks an unset clock, whether the other fields are in range or far
    // out of it.
    EXPECT_EQ(Rec(1).date(0xFF, 99, 99, 99, 99, 99).decode()->date, "Nieustawiony czas");
    EXPECT_EQ(Rec(1).date(0xFF, 1, 1, 0, 0, 0).decode(Lang::English)->date, "Clock not set");
    // An impossible date is printed as it stands.
    EXPECT_EQ(Rec(1).date(254, 13, 0, 99, 255, 60).decode()->date, "2254.13.00 99:255:60");
}

TEST(Events, NameTable)
{
    // 126 entries: codes 0 to 130 make 131, less the five unlisted ones.
    const auto table = eventNameTable();
    ASSERT_EQ(table.size(), 126u);
    const std::set<int> unlisted = {0, 57, 63, 123, 124};
    // All 256 code bytes are checked, and a code has a name entry exactly when decoding it gives a
    // value.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const bool listed = code <= 130 && !unlisted.contains(code);
        const EventName* e = findEventName(static_cast<uint8_t>(code));
        ASSERT_EQ(e != nullptr, listed);
        EXPECT_EQ(Rec(static_cast<uint8_t>(code)).decode().has_value(), listed);
        // Only keyed entries are checked against the text tables; entries of other kinds are
        // skipped.
        if (!e || e->kind != EventName::Kind::Key)
            continue;
        // Every key has its texts (a misspelt key would leave the name empty).
        const bool noText = code == 10 || code == 70;
        // Codes 10 and 70 are the only keyed entries whose text is empty in all three languages;
        // every other key must have text in each of them.
        EXPECT_EQ(builtinText(e->key, Lang::Polish).empty(), noText) << e->key;
        EXPECT_EQ(builtinText(e->key, Lang::English).empty(), noText) << e->key;
        EXPECT_EQ(builtinText(e->key, Lang::Slovak).empty(), noText) << e->key;
    }
    // Code 88's name is checked in two languages.
    EXPECT_EQ(Rec(88).decode(Lang::Polish)->name, "Wartość analogowa wysoka B");
    EXPECT_EQ(Rec(88).decode(Lang::English)->name, "Analog value high B");
    EXPECT_EQ(ScriptErrorTexts.front(), "syntax error");
    EXPECT_EQ(ScriptErrorTexts.back(), "runtime");
}

TEST(Events, StoreRowsSkipUnlistedCodesAndClampTheCount)
{
    auto store = std::make_unique<EventStore>();
    // Codes 57, 0 and 200 are unlisted, so only the records at positions 1, 3 and 6 give rows, and
    // each record's a is set to its index.
    const uint8_t codes[] = {1, 57, 2, 0, 200, 3};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        std::memcpy(store->records.data() + i * kEventRecordSize, Rec(codes[i]).a(static_cast<uint8_t>(i)).b.data(),
                    kEventRecordSize);

    store->count = 6;
    auto rows = store->rows(Lang::Polish);
    ASSERT_EQ(rows.size(), 3u);
    // Row ids are the 1-based positions of their records, not running row numbers.
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 3); // the next listed record, in the row of its own position
    EXPECT_EQ(rows[1].event.name, "Koniec naruszenia linii nr.");
    EXPECT_EQ(rows[1].event.source, "Linia numer: 3");
    EXPECT_EQ(rows[2].id, 6);

    // The count limits which records are read: with 2, only the first record's row remains.
    store->count = 2;
    EXPECT_EQ(store->rows(Lang::Polish).size(), 1u);
    store->count = 0;
    EXPECT_TRUE(store->rows(Lang::Polish).empty());
    // A negative count gives no rows, like zero.
    store->count = -5;
    EXPECT_TRUE(store->rows(Lang::Polish).empty());

    // A count past the store renders the 1500 records it has, no more.
    for (int i = 0; i < kMaxEvents; ++i)
        std::memcpy(store->records.data() + static_cast<std::size_t>(i) * kEventRecordSize, Rec(85).f(20.5f).b.data(),
                    kEventRecordSize);
    // A count far beyond the store is capped at its 1500 records, and the last row still decodes,
    // 20.5 as 20.5°C.
    store->count = 100000;
    rows = store->rows(Lang::English);
    ASSERT_EQ(rows.size(), 1500u);
    EXPECT_EQ(rows.back().id, 1500);
    EXPECT_EQ(rows.back().event.details, "20.5°C");

    // assign takes at most the store's size and clears the rest.
    const std::vector<uint8_t> short_(kEventRecordSize, 0);
    // Given one record and a count of 3, assign keeps the count as given and zeroes record 2,
    // whose code byte held 85 before.
    store->assign(short_, 3);
    EXPECT_EQ(store->count, 3);
    EXPECT_EQ(store->records[kEventRecordSize + 7], 0);
}

// ---------------------------------------------------------------- formatter

TEST(SafeFormat, RendersTheConversionsOurTextsUse)
{
    struct Ok {
        std::string_view text;
        std::vector<FormatArg> args;
        std::string_view out;
    };
    // Conversions are matched to argument types. The space flag pads a positive number, so 3 gives
    // " 3" and -3 gives "-3". In "% dbm" the d ends the conversion and leaves "bm". %u prints -1
    // as 4294967295, and %% gives one percent sign.
    const Ok ok[] = {
        {"wyjście nr:%i", {3}, "wyjście nr:3"},
        {"output number:% i", {3}, "output number: 3"},
        {"output number:% i", {-3}, "output number:-3"},
        {"level % dbm", {17}, "level  17bm"},
        {"nr:%i strefa:%i ", {4, 2}, "nr:4 strefa:2 "},
        {"%s %i", {std::string_view("Linia numer:"), 5}, "Linia numer: 5"},
        {"%u%%", {45}, "45%"},
        {"%u", {-1}, "4294967295"},
        {"%1.1f°C", {21.3f}, "21.3°C"},
        {"%.1f", {-999.0}, "-999.0"},
        {"no conversions, 100%%", {}, "no conversions, 100%"},
    };
    for (const Ok& c : ok) {
        SCOPED_TRACE(c.text);
        const auto r = tryFormatText(c.text, c.args);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.out);
    }
}

TEST(SafeFormat, RefusesOtherConversionsAndMismatchedArguments)
{
    struct Bad {
        std::string_view text;
        std::vector<FormatArg> args;
    };
    // Each entry must be refused: a %n, %x, width on a string, length modifier, position or star
    // width, a lone trailing %, or any mismatch between conversions and arguments in type or
    // number.
    const Bad bad[] = {
        {"linia:%s", {7}},             // %s where a number comes
        {"linia:%i", {"siedem"}},      // a number where text comes
        {"%.1f", {21}},                // an integer for a real
        {"linia:%i%n", {7}},           // an extra %n
        {"linia:%i %x", {7}},          // an extra %x
        {"%x", {7}},
        {"%5s", {"a"}},
        {"%ls", {"a"}},
        {"%lli", {7}},
        {"%2$i", {7}},
        {"%*i", {7}},
        {"%i %i", {7}},                // fewer arguments than conversions
        {"linia:%i", {7, 8}},          // more
        {"linia:", {7}},
        {"kończy się %", {}},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(tryFormatText(c.text, c.args).has_value());
    }
    // A refused text gives way to the built-in one.
    EXPECT_EQ(formatText("strefa:%s%n", "strefa:%i ", {1}), "strefa:1 ");
    // The loaded text is used when its one conversion fits the one integer.
    EXPECT_EQ(formatText("partition:%i ", "strefa:%i ", {1}), "partition:1 ");
    // Both refused: the built-in text as it stands, never a format.
    EXPECT_EQ(formatText("%n", "linia:%i", {"x"}), "linia:%i");
}

TEST(SafeFormat, RealsIgnoreTheProcessLocale)
{
    // A window program's LC_NUMERIC follows the user's environment; in Polish
    // printf would write "21,3".
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string that setlocale returns may be overwritten by the next call, so the name is copied
    // before any locale is switched.
    const std::string saved = old ? old : "C";
    const char* comma = nullptr;
    // The first installed locale whose decimal point is a comma is kept; locale names are spelt
    // differently between systems, so several spellings are tried.
    for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) && std::string_view(std::localeconv()->decimal_point) == ",") {
            comma = name;
            break;
        }
    // The saved locale is restored before the test skips.
    if (!comma) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/install-deps.sh generates pl_PL.UTF-8)";
    }
    SCOPED_TRACE(comma);
    char printed[16];
    // printf under that locale writes a comma, which proves the locale is in force before the
    // formatter is checked.
    std::snprintf(printed, sizeof printed, "%.1f", 21.3);
    EXPECT_STREQ(printed, "21,3"); // the locale is in force
    // 21.25 is exact in binary, so it is a true tie, and it comes out as 21.2 with a point.
    EXPECT_EQ(formatFixed1(21.25), "21.2");
    EXPECT_EQ(*tryFormatText("%1.1f°C", {21.3f}), "21.3°C");
    EXPECT_EQ(Rec(81).f(21.3f).decode()->details, "21.3°C");
    // Restores the locale, so that later tests run under the one the process had before.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Every built-in text the event log fills in renders with its arguments, in
// every language (a slip in the language file would otherwise show the fallback or a
// wrong number).
TEST(SafeFormat, BuiltinEventFormatsAreAccepted)
{
    // Each key is paired with the arguments its event text receives, one or two integers.
    const std::pair<const char*, std::vector<FormatArg>> uses[] = {
        {"IDS_409", {1}}, {"IDS_430", {1}}, {"IDS_431", {1}}, {"IDS_432", {1}},   {"IDS_434", {1}},
        {"IDS_274", {1}}, {"IDS_275", {1}}, {"IDS_390a", {1}}, {"IDS_392", {1, 1}}, {"IDS_399", {1, 1}},
    };
    // Every pair must be accepted in all three languages.
    for (const auto& [key, args] : uses)
        for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(tryFormatText(builtinText(key, lang), args).has_value());
        }
}

// A loaded language table can hold anything; a text whose conversions do not
// fit is replaced by the built-in one, and an empty text stays empty.
TEST(SafeFormat, LoadedTextsAreNeverFormats)
{
    // The file is the header line, then one line per key holding tab-separated Polish, English and
    // Slovak texts.
    std::string file = std::string(kLanguageFileHeader) + "\n";
    // The Polish and English texts of IDS_409 carry %n and %x, so they must fall back; the Slovak
    // one fits and is used.
    file += "IDS_409\twyjście %n%i\toutput %x\tvýstup č.%i\n";
    // IDS_434's Polish text asks for a string where a number comes and falls back, while the
    // English one is used.
    file += "IDS_434\tlinia %s\tline %i!\triadok:%i\n";
    // IDS_252 has an empty Slovak text.
    file += "IDS_252\tWilgotność Hi(a)\tHumidity Hi(a)\t\n";
    const LanguageFileResult loaded = parseLanguageTable(file);
    ASSERT_TRUE(loaded.table) << (loaded.problems.empty() ? "" : loaded.problems[0].message);
    // Installing the table affects every later decode until the table is removed.
    installLanguageTable(loaded.table);

    // Code 20 with bb=2 shows output 3, using built-in texts for the refused Polish and English
    // and the loaded one for Slovak.
    EXPECT_EQ(Rec(20).bb(2).decode(Lang::Polish)->details, "wyjście nr:3");
    EXPECT_EQ(Rec(20).bb(2).decode(Lang::English)->details, "output no.: 3");
    EXPECT_EQ(Rec(20).bb(2).decode(Lang::Slovak)->details, "výstup č.3");
    EXPECT_EQ(Rec(117).a(0).bb(4).decode(Lang::Polish)->source, "linia:4");
    EXPECT_EQ(Rec(117).a(0).bb(4).decode(Lang::English)->source, "line 4!");
    // Humidity names fall back to the default language when a language has no text.
    EXPECT_EQ(Rec(126).decode(Lang::Slovak)->name, "Wilgotność Hi(a)");

    // Removes the loaded table, so that other tests see the built-in texts.
    installLanguageTable(nullptr);
}
