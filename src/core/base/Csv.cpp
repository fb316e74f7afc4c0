/*
 * Writes and reads comma-separated text. csvCell quotes a cell only when it holds a comma, quote,
 * CR or LF, and every row ends in CRLF. parseCsv is strict and returns nullopt on an unterminated
 * quote, on text after a closing quote, or on a quote inside an unquoted cell.
 */
#include "core/base/Csv.h"

namespace dm {

std::string csvCell(std::string_view cell)
{
    // Inner quotes are doubled, so a"b becomes "a""b"; any other cell is copied unchanged.
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(cell);
    std::string out;
    out.reserve(cell.size() + 4);
    out += '"';
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

template <typename Cells>
void appendRow(std::string& out, const Cells& cells)
{
    bool first = true;
    for (const auto& c : cells) {
        if (!first)
            out += ',';
        first = false;
        out += csvCell(c);
    }
    out += "\r\n";
}

} // namespace

void appendCsvRow(std::string& out, std::span<const std::string> cells)
{
    appendRow(out, cells);
}

void appendCsvRow(std::string& out, std::initializer_list<std::string_view> cells)
{
    appendRow(out, cells);
}

std::optional<std::vector<CsvRow>> parseCsv(std::string_view text)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // A lone CR is not a line end and stays in the cell; only LF or CRLF ends a line.
    auto endsLine = [&](std::size_t at) { return at < n && (text[at] == '\n' || (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n')); };
    auto skipLineEnd = [&](std::size_t at) { return text[at] == '\r' ? at + 2 : at + 1; };
    while (i < n) {
        // One cell starts at i.
        cell.clear();
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt; // unterminated
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i++];
            }
            // For example, "ab"c is refused.
            if (i < n && text[i] != ',' && !endsLine(i))
                return std::nullopt; // text after the closing quote
        } else {
            // An empty line gives a row with one empty cell.
            while (i < n && text[i] != ',' && !endsLine(i)) {
                if (text[i] == '"')
                    return std::nullopt;
                cell += text[i++];
            }
        }
        row.push_back(cell);
        if (i >= n)
            break;
        if (text[i] == ',') {
            ++i;
            // For "a," this gives the row {"a",""}; without it, the loop would end at i == n and
            // the last cell would be lost.
            if (i == n) // a trailing comma ends in an empty cell
                row.emplace_back();
            continue;
        }
        i = skipLineEnd(i);
        rows.push_back(std::move(row));
        row.clear();
    }
    // A last line with no line end still becomes a row. A text ending in a line end adds no empty
    // row, and an empty text gives no rows.
    if (!row.empty())
        rows.push_back(std::move(row));
    return rows;
}

} // namespace dm
