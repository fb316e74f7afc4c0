/*
 * Reads a tab-separated language file into a LanguageTable and answers key lookups from it.
 * parseLanguageTable runs a LanguageTableParser over the contents. TextLines yields numbered
 * lines; blank and comment lines are skipped, and each other line is checked as UTF-8. The first
 * such line is taken as the header and the rest as rows, which are appended to entries_ while
 * index_ maps each key to its position. Any recorded problem leaves result.table null, so a caller
 * gets either a whole table or a list of problems. loadLanguageFile puts a bounded read in front
 * of the parse, and languageFileCandidates lists the paths to try.
 */
#include "core/text/Localisation.h"

#include "core/base/AtomicFile.h"
#include "core/text/TextCodec.h"

namespace dm {

const LanguageTable::Entry* LanguageTable::find(std::string_view key) const
{
    const auto it = index_.find(key);
    // index_ holds positions into entries_, and the table is const once the parser hands it out,
    // so the returned pointer lives as long as the table.
    return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::string_view> LanguageTable::text(std::string_view key, Lang lang) const
{
    const Entry* e = find(key);
    if (!e)
        return std::nullopt;
    // A key stored with an empty text yields an empty view, not nullopt, which keeps "no key"
    // apart from "no text in this language".
    return std::string_view(e->text(lang));
}

struct LanguageTableParser {
    LanguageFileResult result;
    LanguageTable table;

    void problem(int line, std::string message) { result.problems.push_back({line, std::move(message)}); }

    static std::vector<std::string_view> split(std::string_view line)
    {
        std::vector<std::string_view> cells;
        for (;;) {
            const auto tab = line.find('\t');
            cells.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos)
                return cells;
            line.remove_prefix(tab + 1);
        }
    }

    static bool validKey(std::string_view key)
    {
        if (key.empty())
            return false;
        for (const char c : key) {
            // Plain ASCII ranges, so any byte of a multi-byte UTF-8 character makes the key
            // invalid.
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            if (!ok)
                return false;
        }
        return true;
    }

    // Undoes the escapes; false (with a message) on an unknown or cut-off one.
    static bool unescape(std::string_view cell, std::string& out, std::string& error)
    {
        out.clear();
        out.reserve(cell.size());
        for (std::size_t i = 0; i < cell.size(); ++i) {
            if (cell[i] != '\\') {
                out += cell[i];
                continue;
            }
            // A backslash as the last character has nothing to escape; checking before ++i keeps
            // the read inside the cell.
            if (i + 1 == cell.size()) {
                error = "a backslash ends the text (write \\\\ for a backslash)";
                return false;
            }
            // The pre-increment consumes the escape letter, and the loop's own ++i then moves past
            // it. The cell a\nb yields a, a line feed, then b.
            switch (cell[++i]) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case '\\': out += '\\'; break;
            default:
                error = std::string("unknown escape \\") + cell[i] + " (only \\t, \\n and \\\\ are allowed)";
                return false;
            }
        }
        return true;
    }

    void header(int lineNo, std::string_view line)
    {
        const auto cells = split(line);
        // A fifth header cell is accepted only when it reads "check", so a header ending in an
        // empty fifth cell is refused.
        const bool ok = (cells.size() == 4 || cells.size() == 5) && cells[0] == "key" && cells[1] == "pl"
                     && cells[2] == "en" && cells[3] == "sk" && (cells.size() == 4 || cells[4] == "check");
        if (!ok)
            problem(lineNo, "the header must be \"key<TAB>pl<TAB>en<TAB>sk\" (optionally <TAB>check)");
    }

    void row(int lineNo, std::string_view line)
    {
        const auto cells = split(line);
        if (cells.size() != 4 && cells.size() != 5) {
            problem(lineNo, "expected 4 or 5 tab-separated columns (key, pl, en, sk, check), found "
                                + std::to_string(cells.size()));
            return;
        }
        LanguageTable::Entry e;
        e.line = lineNo;
        e.key = std::string(cells[0]);
        // Every check runs even after one fails, so one row can report several problems, but only
        // a row whose good flag stays true reaches the table.
        bool good = true;
        if (!validKey(cells[0])) {
            problem(lineNo, "malformed key \"" + e.key + "\" (letters, digits and _ only)");
            good = false;
        }
        // Cell i+1 fills texts[i], so pl, en and sk land at indices 0, 1 and 2, matching
        // Entry::text's lang - 1.
        static constexpr const char* kColumn[3] = {"pl", "en", "sk"};
        for (std::size_t i = 0; i < 3; ++i) {
            std::string error;
            if (!unescape(cells[i + 1], e.texts[i], error)) {
                problem(lineNo, std::string(kColumn[i]) + " text: " + error);
                good = false;
            }
        }
        if (cells.size() == 5) {
            // An empty fifth cell is accepted and leaves reviewSlovak false.
            if (cells[4] == "?")
                e.reviewSlovak = true;
            else if (!cells[4].empty()) {
                problem(lineNo, "the check column holds \"?\" or nothing");
                good = false;
            }
        }
        if (!good)
            return;
        const auto [it, inserted] = table.index_.emplace(e.key, table.entries_.size());
        if (!inserted) {
            problem(lineNo, "duplicate key " + e.key + " (first on line "
                                + std::to_string(table.entries_[it->second].line) + ")");
            return;
        }
        table.entries_.push_back(std::move(e));
    }

    void parse(std::string_view contents)
    {
        // Drops a UTF-8 byte order mark so it does not become part of the header's first cell.
        if (contents.substr(0, 3) == "\xEF\xBB\xBF")
            contents.remove_prefix(3);
        bool haveHeader = false;
        TextLines lines(contents);
        std::string_view line;
        while (lines.next(line)) {
            const int lineNo = lines.number();
            // The comment test runs before the UTF-8 check, so bytes inside a comment line are
            // never checked.
            if (line.empty() || line.front() == '#')
                continue;
            const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
            // A line that does not come back from utf8FromBytes unchanged is reported and then
            // neither becomes the header nor a row.
            if (utf8FromBytes(bytes) != line) {
                problem(lineNo, "not valid UTF-8");
                continue;
            }
            // A wrong header is reported, but the rows after it are still parsed, so their
            // problems are listed too.
            if (!haveHeader) {
                haveHeader = true;
                header(lineNo, line);
                continue;
            }
            row(lineNo, line);
        }
        if (!haveHeader)
            problem(lines.number(), "no header line: the file holds no table");
        // The table moves into the result only when no problem was recorded; otherwise its rows
        // are dropped together with the parser.
        if (result.problems.empty())
            result.table = std::make_shared<const LanguageTable>(std::move(table));
    }
};

LanguageFileResult parseLanguageTable(std::string_view contents)
{
    LanguageTableParser p;
    p.parse(contents);
    return std::move(p.result);
}

LanguageFileResult loadLanguageFile(const std::filesystem::path& path)
{
    // Far more than every text of the program in three languages.
    constexpr std::size_t kLimit = 8u << 20;
    std::string error;
    bool truncated = false;
    const auto bytes = readFileBounded(path, kLimit, error, &truncated);
    LanguageFileResult r;
    if (!error.empty())
        r.problems.push_back({0, "cannot read the file: " + error});
    else if (truncated)
        r.problems.push_back({0, "the file is larger than " + std::to_string(kLimit >> 20) + " MiB"});
    else
        r = parseLanguageTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return r;
}

std::vector<std::filesystem::path> languageFileCandidates(std::string_view envDataDir, std::string_view exeDir)
{
    std::vector<std::filesystem::path> paths;
    // Duplicates are found by comparing the path objects, so the same directory reached through
    // two different spellings is added twice.
    const auto add = [&paths](const std::filesystem::path& dataDir) {
        const auto p = dataDir / kLanguageFileName;
        for (const auto& q : paths) {
            if (q == p)
                return;
        }
        paths.push_back(p);
    };
    // The order of the adds sets the try order: the environment's directory, then the executable's
    // data subdirectory, then the compiled-in source directory.
    if (!envDataDir.empty())
        add(std::filesystem::path(envDataDir));
    if (!exeDir.empty())
        add(std::filesystem::path(exeDir) / "data");
    if (!sourceDataDir().empty())
        add(std::filesystem::path(sourceDataDir()));
    return paths;
}

std::string_view sourceDataDir()
{
#ifdef DM_SOURCE_DATA_DIR
    // DM_SOURCE_DATA_DIR is fixed at build time; without it the function returns an empty view and
    // languageFileCandidates skips it.
    return DM_SOURCE_DATA_DIR;
#else
    return {};
#endif
}

// The inverse of unescape: unescaping the result gives back the input. A tab becomes the two
// characters backslash and t.
std::string escapeLanguageText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace dm
