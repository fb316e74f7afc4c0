// The language table: the texts of the message keys in Polish, English and
// Slovak, read from data/lang/strings.tsv. The build makes the built-in texts
// from the same file (text/Texts.h); the front ends load it once at start-up
// and install it, so that tr() and trFallback() look there first (a file
// edited after the build overrides) and use the built-in texts for keys the
// file lacks, or for everything when no good file was found.
//
// File format (UTF-8):
//   # comment lines start with '#'; blank lines are ignored
//   key<TAB>pl<TAB>en<TAB>sk[<TAB>?]       the first other line is this header
//   IDS_141<TAB>Błąd odczytu pliku !<TAB>File read error!<TAB>Chyba čítania súboru!
// Inside a text, \t, \n and \\ stand for a tab, a line feed and a backslash;
// other backslash sequences are errors. Texts keep their blanks as written.
// An empty text means the key has no text in that language. The optional
// fifth column holds "?" when the Slovak text still waits for a reviewer.
// The comment line "#@ window" splits the file for the build: the rows above
// it are core's built-in texts, the rows below it the window program's own.
//
// Any problem (wrong header or column count, duplicate or malformed key,
// unknown escape, invalid UTF-8) rejects the whole file: a half-read table
// would mix languages. Every problem is reported with its line number.
#pragma once

#include "core/text/Texts.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dm {

class LanguageTable {
public:
    struct Entry {
        std::string key;
        std::array<std::string, 3> texts; // indexed by language number - 1
        bool reviewSlovak = false;        // "?" in the fifth column
        int line = 0;                     // line in the file (1-based)

        const std::string& text(Lang lang) const { return texts[static_cast<std::size_t>(lang) - 1]; }
    };

    const Entry* find(std::string_view key) const;
    // The key's text in `lang`: nullopt when the table does not hold the key,
    // an empty view when it holds the key without a text in that language.
    std::optional<std::string_view> text(std::string_view key, Lang lang) const;

    // In file order.
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

private:
    friend struct LanguageTableParser;
    std::vector<Entry> entries_;
    // Hashes a std::string or a string_view alike, so a lookup copies no key.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

struct LanguageFileProblem {
    int line = 0; // 1-based; 0 for the file as a whole (unreadable, too large)
    std::string message;
};

struct LanguageFileResult {
    std::shared_ptr<const LanguageTable> table; // null when the file cannot be used
    std::vector<LanguageFileProblem> problems;  // empty exactly when table is set
};

// The header line a strings file starts with (the fifth column is optional).
inline constexpr std::string_view kLanguageFileHeader = "key\tpl\ten\tsk\tcheck";
// Where the file lies below a data directory.
inline constexpr std::string_view kLanguageFileName = "lang/strings.tsv";

LanguageFileResult parseLanguageTable(std::string_view contents);
LanguageFileResult loadLanguageFile(const std::filesystem::path& path);

// Replaces the table tr() consults; null goes back to the built-in texts.
// Safe to call while other threads look texts up (they keep the table they
// started with).
void installLanguageTable(std::shared_ptr<const LanguageTable> table);
std::shared_ptr<const LanguageTable> installedLanguageTable();

// The strings files a front end tries, in order: below the data directory
// named by DRAVALON_DATA (when set), below <executable dir>/data (when
// known), and below the source tree's data directory this build came from.
std::vector<std::filesystem::path> languageFileCandidates(std::string_view envDataDir, std::string_view exeDir);
// The source tree's data directory compiled in (empty when not set).
std::string_view sourceDataDir();

// The lines of a text one at a time, without their end (LF or CRLF),
// numbered from 1 as the file's problems are.
class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line)
    {
        if (rest_.empty())
            return false;
        ++number_;
        const auto nl = rest_.find('\n');
        line = rest_.substr(0, nl);
        rest_.remove_prefix(nl == std::string_view::npos ? rest_.size() : nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view rest_;
    int number_ = 0;
};

// A text written as a file cell: tab, line feed and backslash escaped.
std::string escapeLanguageText(std::string_view text);

} // namespace dm
