/*
 * Tests the language table: parsing a tab-separated file of keyed texts in Polish, English and
 * Slovak, reporting every problem with its line, installing one table for the whole process, and
 * the lookups tr and trFallback, which consult the installed table before the built-in texts.
 * Tests that change the installed table go through the InstalledTable guard, so each one leaves
 * behind the table it found. One test swaps the table while other threads look texts up, and
 * expects every result to be one of the possible texts. The later tests read the shipped data file
 * (DM_STRINGS_FILE) and the source tree (DM_SOURCE_DIR). They check that translations keep the
 * printf conversions and edge blanks of the Polish text, that the built-in core table equals the
 * file above the "#@ window" marker, and that every key used outside the window is built into
 * core.
 */
#include "core/text/Localisation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace dm;
namespace fs = std::filesystem;

namespace {

// Puts back whatever table was installed when the test started.
class InstalledTable {
public:
    // The current table is saved before the new one goes in, so restoring works even when the
    // argument is nullptr.
    explicit InstalledTable(std::shared_ptr<const LanguageTable> t) : saved_(installedLanguageTable())
    {
        installLanguageTable(std::move(t));
    }
    // The destructor also runs when an ASSERT leaves the test body early, so later tests still
    // start with the original table.
    ~InstalledTable() { installLanguageTable(saved_); }

private:
    std::shared_ptr<const LanguageTable> saved_;
};

// Every reported problem becomes a non-fatal failure naming its line. The table is still returned,
// and is null when parsing failed, so callers can ASSERT on it.
std::shared_ptr<const LanguageTable> parseOk(std::string_view text)
{
    auto r = parseLanguageTable(text);
    for (const auto& p : r.problems)
        ADD_FAILURE() << "line " << p.line << ": " << p.message;
    return r.table;
}

// The column order is fixed: the "columns swapped" case below shows that pl, sk, en is rejected.
// The check column is optional; rows with only four cells parse.
const std::string kHeader = "key\tpl\ten\tsk\tcheck\n";

} // namespace

TEST(LanguageTable, ReadsTextsEscapesCommentsAndTheReviewMark)
{
    const auto t = parseOk("\xEF\xBB\xBF# comment\n"
                           "\n"
                           + kHeader
                           + "# texts\n"
                             "IDS_1\tAlarm z linii\tAlarm from line\tPoplach z linky\n"
                             "IDS_2\t bajtów\t bytes \t bajtov \t?\n"
                             "IDS_3\ta\\tb\\nc\\\\d\\\\t\tx\t\t\r\n"
                             "IDS_4\tŹródło\tSource\tZdroj\t\n");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 4u);
    // Entries keep file order, and line is the 1-based line of the file, not the index among
    // entries.
    EXPECT_EQ(t->entries()[0].line, 5);
    EXPECT_EQ(*t->text("IDS_1", Lang::Slovak), "Poplach z linky");
    // Blanks at either end belong to the text.
    EXPECT_EQ(*t->text("IDS_2", Lang::Polish), " bajtów");
    EXPECT_EQ(*t->text("IDS_2", Lang::English), " bytes ");
    // A "?" in the check column sets reviewSlovak. A missing column leaves it false.
    EXPECT_TRUE(t->find("IDS_2")->reviewSlovak);
    EXPECT_FALSE(t->find("IDS_1")->reviewSlovak);
    // Escapes, and "\\t" is a backslash followed by t, not a tab.
    EXPECT_EQ(*t->text("IDS_3", Lang::Polish), "a\tb\nc\\d\\t");
    // An empty cell gives an empty string, not nullopt, and the trailing "\r" is not part of it.
    // text returns nullopt only for a key the table lacks.
    EXPECT_EQ(*t->text("IDS_3", Lang::Slovak), "");
    EXPECT_EQ(*t->text("IDS_4", Lang::Polish), "Źródło");
    EXPECT_FALSE(t->text("IDS_5", Lang::Polish).has_value());

    // Escaping gives back the cell as written.
    EXPECT_EQ(escapeLanguageText("a\tb\nc\\d\\t"), "a\\tb\\nc\\\\d\\\\t");
}

TEST(LanguageTable, DamagedFileIsRejectedWithEveryProblemByLine)
{
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* message;
    };
    // A valid four-cell row that the cases put before or after their defect.
    const std::string ok = "IDS_1\ta\tb\tc\n";
    const Case cases[] = {
        {"three columns", kHeader + ok + "IDS_2\ta\tb\n", 3, "found 3"},
        {"six columns", kHeader + "IDS_2\ta\tb\tc\t?\tx\n", 2, "found 6"},
        {"duplicate key", kHeader + ok + "# x\nIDS_1\td\te\tf\n", 4, "duplicate key IDS_1 (first on line 2)"},
        {"unknown escape", kHeader + "IDS_2\ta\\x\tb\tc\n", 2, "pl text: unknown escape \\x"},
        {"backslash at the end", kHeader + "IDS_2\ta\tb\tc\\\n", 2, "sk text: a backslash ends the text"},
        {"malformed key", kHeader + "IDS 2\ta\tb\tc\n", 2, "malformed key"},
        {"empty key", kHeader + "\ta\tb\tc\n", 2, "malformed key"},
        {"check column", kHeader + "IDS_2\ta\tb\tc\tyes\n", 2, "\"?\" or nothing"},
        {"invalid UTF-8", kHeader + "IDS_2\ta\xC3(\tb\tc\n", 2, "not valid UTF-8"},
        {"columns swapped", "key\tpl\tsk\ten\n" + ok, 1, "the header must be"},
        {"no header", "# only a comment\n", 1, "no header line"},
        {"empty file", "", 0, "no header line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parseLanguageTable(c.text);
        EXPECT_FALSE(r.table);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].line, c.line);
        EXPECT_NE(r.problems[0].message.find(c.message), std::string::npos) << r.problems[0].message;
    }

    // Every problem is listed, not only the first.
    const auto r = parseLanguageTable(kHeader + "IDS_1\ta\n" + ok + "IDS_1\ta\tb\tc\n" + "IDS_3\t\\q\tb\tc\n");
    EXPECT_FALSE(r.table);
    ASSERT_EQ(r.problems.size(), 3u);
    EXPECT_EQ(r.problems[0].line, 2);
    EXPECT_EQ(r.problems[1].line, 4);
    EXPECT_EQ(r.problems[2].line, 5);
}

TEST(LanguageTable, PlainLookupFallbackLookupAndBuiltIns)
{
    // A front end's own built-in texts, consulted after core's.
    static constexpr BuiltinText kMore[] = {
        {"DM_MORE_EMPTY_SK", "PL-more", "EN-more", ""},
        {"DM_MORE_TEXT", "PL-more", "EN-more", "SK-more"},
        {"IDS_141", "PL-shadowed", "EN-shadowed", "SK-shadowed"},
    };
    // Only the built-in texts, in every language.
    {
        // With nothing installed, tr searches core's built-in texts and then the extra array, so
        // core's IDS_141 hides the kMore row of that key. Without the array, DM_MORE_TEXT is
        // unknown. For an empty Slovak text, tr gives "" while trFallback takes the Polish one.
        InstalledTable none(nullptr);
        EXPECT_EQ(tr("IDS_141", Lang::Polish), "Błąd odczytu pliku !");
        EXPECT_EQ(tr("IDS_141", Lang::Slovak), "Chyba čítania súboru!");
        EXPECT_EQ(tr("IDS_576", Lang::English), "The settings file has been converted to the new version. ");
        EXPECT_EQ(trFallback("IDS_141", Lang::Slovak), "Chyba čítania súboru!");
        EXPECT_EQ(tr("IDS_141", Lang::Slovak, kMore), "Chyba čítania súboru!");
        EXPECT_EQ(tr("DM_MORE_TEXT", Lang::Slovak, kMore), "SK-more");
        EXPECT_EQ(tr("DM_MORE_TEXT", Lang::Slovak), "");
        EXPECT_EQ(tr("DM_MORE_EMPTY_SK", Lang::Slovak, kMore), "");
        EXPECT_EQ(trFallback("DM_MORE_EMPTY_SK", Lang::Slovak, kMore), "PL-more");
        EXPECT_EQ(tr("NO_SUCH_KEY", Lang::English, kMore), "");
    }

    // From here until the test ends this table is installed. IDS_4 has only a Polish text, and
    // DM_ONLY_IN_FILE exists in no built-in table.
    InstalledTable table(parseOk(kHeader
                                 + "IDS_141\tPL-141\tEN-141\tSK-141\n"
                                   "IDS_4\tPL-4\t\t\n"
                                   "DM_ONLY_IN_FILE\tPL-new\tEN-new\tSK-new\n"));
    // Each row gives the expected result of both lookups for one key and language.
    const struct {
        const char* key;
        Lang lang;
        const char* plain;
        const char* fallback;
    } cases[] = {
        {"IDS_141", Lang::Polish, "PL-141", "PL-141"},
        {"IDS_141", Lang::English, "EN-141", "EN-141"},
        {"IDS_141", Lang::Slovak, "SK-141", "SK-141"},
        // In the file without a text in the language: the plain lookup is
        // empty, the other one takes the Polish text.
        {"IDS_4", Lang::Slovak, "", "PL-4"},
        {"IDS_4", Lang::English, "", "PL-4"},
        {"IDS_4", Lang::Polish, "PL-4", "PL-4"},
        {"DM_ONLY_IN_FILE", Lang::Slovak, "SK-new", "SK-new"},
        // Not in the file: the built-in text.
        {"IDS_133", Lang::Polish, "Konfiguracja odczytana", "Konfiguracja odczytana"},
        {"IDS_133", Lang::Slovak, "Konfigurácia načítaná", "Konfigurácia načítaná"},
        {"NO_SUCH_KEY", Lang::Slovak, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(static_cast<int>(c.lang)));
        EXPECT_EQ(tr(c.key, c.lang), c.plain);
        EXPECT_EQ(trFallback(c.key, c.lang), c.fallback);
    }
    // The installed file comes before every built-in table.
    EXPECT_EQ(tr("IDS_141", Lang::Slovak, kMore), "SK-141");
    // A key the file lacks falls through to the extra built-in array, even with a table installed.
    EXPECT_EQ(tr("DM_MORE_TEXT", Lang::English, kMore), "EN-more");
}

// Two readers look up IDS_141 in Slovak while the main thread cycles through a, b and no table.
// Each answer must be "A", "B" or core's built-in Slovak text, which is what tr gives with nothing
// installed. Any other value counts as bad.
TEST(LanguageTable, LookupsWhileTheTableIsReplaced)
{
    const auto a = parseOk(kHeader + "IDS_141\tA\tA\tA\n");
    const auto b = parseOk(kHeader + "IDS_141\tB\tB\tB\n");
    InstalledTable restore(a);
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 20000; ++n) {
                const auto t = tr("IDS_141", Lang::Slovak);
                if (t != "A" && t != "B" && t != "Chyba čítania súboru!")
                    ++bad;
            }
        });
    }
    // 3000 swaps, 1000 of each state. The last one, i = 2999, installs nullptr, and the guard then
    // restores the saved table.
    for (int i = 0; i < 3000; ++i)
        installLanguageTable(i % 3 == 0 ? a : i % 3 == 1 ? b : nullptr);
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(LanguageTable, FileOnDiskAndWhereTheFrontEndsLook)
{
    // The directory name carries the process id, so concurrent runs of the suite do not share
    // files.
    const fs::path dir = fs::temp_directory_path() / ("dm-lang-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path good = dir / "good.tsv";
    const fs::path bad = dir / "bad.tsv";
    // Binary mode keeps "\n" as written, so line numbers in the file match those in the strings.
    std::ofstream(good, std::ios::binary) << kHeader << "IDS_141\ta\tb\tc\n";
    std::ofstream(bad, std::ios::binary) << kHeader << "IDS_141\ta\tb\tc\n" << "IDS_142\ta\tb\n";

    auto r = loadLanguageFile(good);
    ASSERT_TRUE(r.table);
    EXPECT_EQ(*r.table->text("IDS_141", Lang::Slovak), "c");
    r = loadLanguageFile(bad);
    EXPECT_FALSE(r.table);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 3);
    r = loadLanguageFile(dir / "missing.tsv");
    EXPECT_FALSE(r.table);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 0);
    fs::remove_all(dir);

    // $DRAVALON_DATA, then <executable dir>/data, then the source tree.
    const auto paths = languageFileCandidates("/opt/dm-data", "/usr/lib/dm");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], fs::path("/opt/dm-data/lang/strings.tsv"));
    EXPECT_EQ(paths[1], fs::path("/usr/lib/dm/data/lang/strings.tsv"));
    EXPECT_EQ(paths[2], fs::path(sourceDataDir()) / "lang/strings.tsv");
    // With an empty data directory and an empty executable directory, only the source-tree
    // candidate remains.
    EXPECT_EQ(languageFileCandidates("", "").size(), 1u);
}

// --- The shipped data file --------------------------------------------------

namespace {

// The printf conversions of a text, as written ("%i", "%1.1f", "% d"), in
// order; "%%" is no conversion.
std::vector<std::string> conversions(std::string_view s)
{
    // The scan jumps to each '%' and skips "%%" as a pair. It then reads over flag, width,
    // precision and length characters from the set and takes the next character as the conversion
    // letter. For "%1.1f", j stops at 'f' and the piece is j - i + 1 = 5 bytes long. A spec cut
    // off by the end of the text is kept without a letter.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && std::string_view("-+ #0123456789.*hlLqjzt").find(s[j]) != std::string_view::npos)
            ++j;
        out.emplace_back(s.substr(i, j < s.size() ? j - i + 1 : j - i));
        // i moves to the letter, and the loop's ++i then steps past it.
        i = j;
    }
    return out;
}

bool isBlank(char c)
{
    // Only space, tab and newline count, the blanks that can show at the ends of a text that is
    // joined to others.
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

TEST(LanguageTable, ConversionsAreFoundAsWritten)
{
    EXPECT_EQ(conversions("nr:%i strefa:%i "), (std::vector<std::string>{"%i", "%i"}));
    EXPECT_EQ(conversions("%1.1f°C %u%% % d"), (std::vector<std::string>{"%1.1f", "%u", "% d"}));
    EXPECT_TRUE(conversions("100%% ok").empty());
}

// If the Polish text is empty, the other two must be empty as well. Otherwise both translations
// must be non-empty, hold the same conversions in the same order as the Polish one, and start and
// end with a blank exactly where it does.
TEST(LanguageTable, DataFileTextsAgreeAcrossLanguages)
{
    const auto r = loadLanguageFile(DM_STRINGS_FILE);
    for (const auto& p : r.problems)
        ADD_FAILURE() << DM_STRINGS_FILE << ":" << p.line << ": " << p.message;
    ASSERT_TRUE(r.table);
    for (const auto& row : r.table->entries()) {
        SCOPED_TRACE(row.key + " (line " + std::to_string(row.line) + ")");
        const std::string& pl = row.text(Lang::Polish);
        const std::string& en = row.text(Lang::English);
        const std::string& sk = row.text(Lang::Slovak);
        if (pl.empty()) {
            EXPECT_TRUE(en.empty() && sk.empty());
            continue;
        }
        // ASSERT rather than EXPECT, because front() and back() below must not be called on an
        // empty string.
        ASSERT_FALSE(en.empty()) << "no English text";
        ASSERT_FALSE(sk.empty()) << "no Slovak text";
        EXPECT_EQ(conversions(en), conversions(pl)) << '"' << en << '"';
        EXPECT_EQ(conversions(sk), conversions(pl)) << '"' << sk << '"';
        // The texts are joined to others: the blanks at the ends must stay.
        EXPECT_EQ(isBlank(sk.front()), isBlank(pl.front()));
        EXPECT_EQ(isBlank(sk.back()), isBlank(pl.back()));
    }
}

// --- The built-in texts, made from the data file by the build ---------------

namespace {

// The line of the file where the window's own texts begin.
int windowPartLine()
{
    // Returns the 1-based number of the first line starting with "#@ window", or 0 when there is
    // none or the file cannot be opened. Because the marker starts with '#', the parser reads it
    // as a comment.
    std::ifstream in(DM_STRINGS_FILE, std::ios::binary);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.starts_with("#@ window"))
            return n;
    }
    return 0;
}

} // namespace

// A row on or above the marker line must be in coreTexts with the same text in every language. Any
// row below it must be absent. Equal counts mean core holds nothing else. greater_equal finds any
// neighbouring pair that is equal or descending, so the keys must be strictly ascending, with no
// duplicate.
TEST(BuiltinTexts, CoreTableIsTheDataFileAboveTheWindowPart)
{
    const auto r = loadLanguageFile(DM_STRINGS_FILE);
    ASSERT_TRUE(r.table);
    const int split = windowPartLine();
    ASSERT_GT(split, 0) << "no \"#@ window\" line in " << DM_STRINGS_FILE;

    const BuiltinTable core = coreTexts();
    std::size_t aboveSplit = 0;
    for (const auto& row : r.table->entries()) {
        SCOPED_TRACE(row.key + " (line " + std::to_string(row.line) + ")");
        const BuiltinText* e = findBuiltin(core, row.key);
        if (row.line > split) {
            EXPECT_FALSE(e) << "a window text built into core";
            continue;
        }
        ++aboveSplit;
        ASSERT_TRUE(e) << "missing from the built-in texts";
        for (const Lang lang : {Lang::Polish, Lang::English, Lang::Slovak})
            EXPECT_EQ(e->text(lang), row.text(lang));
    }
    EXPECT_EQ(core.size(), aboveSplit);
    EXPECT_TRUE(std::ranges::adjacent_find(core, std::ranges::greater_equal{}, &BuiltinText::key) == core.end())
        << "not sorted by key";
}

// Every lookup of a missing key gives an empty string, whether it goes to the built-in table alone
// or through tr and trFallback, with no table installed.
TEST(BuiltinTexts, MissingKeysGiveEmptyTexts)
{
    InstalledTable none(nullptr);
    const BuiltinTable core = coreTexts();
    ASSERT_FALSE(core.empty());
    // The ends of the table and a key with neighbours are found.
    for (const std::string_view key : {core.front().key, core.back().key, std::string_view("IDS_141")}) {
        ASSERT_TRUE(findBuiltin(core, key)) << key;
        EXPECT_EQ(findBuiltin(core, key)->key, key);
    }
    // Around them, nothing.
    for (const std::string_view key : {"", "A", "~", "IDS_", "IDS_1410", "ids_141", "IDS_141 "}) {
        SCOPED_TRACE(std::string(key));
        EXPECT_FALSE(findBuiltin(core, key));
        EXPECT_FALSE(findBuiltin({}, key));
        for (const Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
            EXPECT_EQ(builtinText(key, lang), "");
            EXPECT_EQ(tr(key, lang), "");
            EXPECT_EQ(trFallback(key, lang), "");
        }
    }
}

// Every key that core, the link, the command line or the virtual panel asks
// for must be built into core: the window's part is linked into the window only.
TEST(BuiltinTexts, KeysOutsideTheWindowAreBuiltIntoCore)
{
    const auto r = loadLanguageFile(DM_STRINGS_FILE);
    ASSERT_TRUE(r.table);
    // The pattern matches double-quoted literals starting with IDS_ or DM_, and group 1 is the key
    // without its quotes. Matches that are not keys of the file are skipped.
    const std::regex keyLiteral(R"re("((IDS|DM)_[A-Za-z0-9_]+)")re");
    std::size_t keys = 0;
    for (const char* dir : {"core", "link", "cli", "sim"}) {
        for (const auto& f : fs::recursive_directory_iterator(fs::path(DM_SOURCE_DIR) / "src" / dir)) {
            if (!f.is_regular_file() || (f.path().extension() != ".cpp" && f.path().extension() != ".h"))
                continue;
            std::ifstream in(f.path(), std::ios::binary);
            const std::string code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (std::sregex_iterator m(code.begin(), code.end(), keyLiteral), end; m != end; ++m) {
                const std::string key = (*m)[1];
                if (!r.table->find(key))
                    continue; // not a text key
                ++keys;
                EXPECT_TRUE(findBuiltin(coreTexts(), key)) << key << " in " << f.path() << " is below \"#@ window\"";
            }
        }
    }
    // Requiring more than 300 keys keeps the test from passing when the scan finds no sources, for
    // example under a wrong DM_SOURCE_DIR.
    EXPECT_GT(keys, 300u);
}

TEST(LanguageTable, EachLanguageReadsInItsOwnLetters)
{
    const auto r = loadLanguageFile(DM_STRINGS_FILE);
    ASSERT_TRUE(r.table);
    // Letters only Polish has (Slovak shares ó).
    const std::vector<std::string_view> polishOnly = {"ą", "ć", "ę", "ł", "ń", "ś", "ź", "ż",
                                                      "Ą", "Ć", "Ę", "Ł", "Ń", "Ś", "Ź", "Ż"};
    const auto hasAny = [](std::string_view text, const std::vector<std::string_view>& letters) {
        return std::any_of(letters.begin(), letters.end(),
                           [&](std::string_view l) { return text.find(l) != std::string_view::npos; });
    };
    // Polish uses ó too, so English is checked against every Polish letter, while Slovak is
    // checked only against the letters it does not share.
    std::vector<std::string_view> polishLetters = polishOnly;
    polishLetters.insert(polishLetters.end(), {"ó", "Ó"});
    for (const auto& row : r.table->entries()) {
        SCOPED_TRACE(row.key + " (line " + std::to_string(row.line) + ")");
        // A Polish text left in the English column.
        EXPECT_FALSE(hasAny(row.text(Lang::English), polishLetters)) << row.text(Lang::English);
        EXPECT_FALSE(hasAny(row.text(Lang::Slovak), polishOnly)) << row.text(Lang::Slovak);
    }

    // The language menu names each language in that language, whatever the window's.
    for (const Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
        // Each language's menu name must come out the same in every column of the table.
        EXPECT_EQ(*r.table->text("DM_UI_POLISH", lang), "Polski");
        EXPECT_EQ(*r.table->text("DM_UI_ENGLISH", lang), "English");
        EXPECT_EQ(*r.table->text("DM_UI_SLOVAK", lang), "Slovenčina");
    }
}
