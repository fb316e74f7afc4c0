// Comma-separated text as spreadsheets read it: UTF-8 without a byte-order
// mark, CRLF line ends, and a cell quoted when it holds a comma, a double
// quote, CR or LF (inner quotes doubled). Cells are written as they stand;
// panel texts such as user names may hold any of those characters.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

using CsvRow = std::vector<std::string>;

// One cell, quoted when it has to be.
std::string csvCell(std::string_view cell);

// Appends one line: the cells separated by commas, then CRLF.
void appendCsvRow(std::string& out, std::span<const std::string> cells);
void appendCsvRow(std::string& out, std::initializer_list<std::string_view> cells);

// Reads CSV text back into rows. Accepts CRLF or LF line ends; a final line
// end is optional. Returns nullopt for text that is not well-formed: an
// unterminated quoted cell, a quote inside an unquoted cell, or anything but a
// comma or line end after a closing quote.
std::optional<std::vector<CsvRow>> parseCsv(std::string_view text);

} // namespace dm
