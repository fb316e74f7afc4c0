// Build-time tool: reads the language file, refuses a damaged one with every
// problem by line (so a broken file stops the build), and writes one part of
// it as a sorted C++ table of built-in texts.
//
//   dm_text_generator STRINGS.tsv core|window NAMESPACE FUNCTION OUT.cpp
//
// The line "#@ window" splits the file: the rows above it are core's, the
// rows below it are the window's only (its menus, dialogs and views).
#include "core/base/AtomicFile.h"
#include "core/text/Localisation.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kWindowMarker = "#@ window";

// The text as a C++ string literal; UTF-8 stays as it is (the file is checked
// valid), quotes, backslashes and control characters are escaped.
std::string literal(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char oct[5];
            std::snprintf(oct, sizeof oct, "\\%03o", u);
            out += oct;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Lines of the marker (1-based), counted the way the parser counts lines.
std::vector<int> markerLines(std::string_view contents)
{
    std::vector<int> lines;
    dm::TextLines text(contents);
    std::string_view line;
    while (text.next(line))
        if (line.substr(0, kWindowMarker.size()) == kWindowMarker)
            lines.push_back(text.number());
    return lines;
}

int fail(const std::string& where, int line, const std::string& message)
{
    std::fprintf(stderr, "%s:%d: error: %s\n", where.c_str(), line, message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s STRINGS.tsv core|window NAMESPACE FUNCTION OUT.cpp\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    const std::string_view part = argv[2];
    const std::string ns = argv[3];
    const std::string function = argv[4];
    const std::string output = argv[5];
    if (part != "core" && part != "window") {
        std::fprintf(stderr, "%s: the part is core or window, not %s\n", argv[0], argv[2]);
        return 2;
    }

    const auto loaded = dm::loadLanguageFile(input);
    for (const auto& p : loaded.problems)
        fail(input, p.line, p.message);
    if (!loaded.table)
        return 1;

    std::ifstream in(input, std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto markers = markerLines(contents);
    if (markers.size() != 1)
        return fail(input, markers.empty() ? 0 : markers[1],
                    "the file needs exactly one line starting with \"" + std::string(kWindowMarker) + "\"");
    const int split = markers.front();

    std::vector<const dm::LanguageTable::Entry*> rows;
    for (const auto& e : loaded.table->entries()) {
        if ((part == "core") == (e.line < split))
            rows.push_back(&e);
    }
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->key < b->key; });

    std::ostringstream cpp;
    cpp << "// Generated from " << std::string_view(input).substr(input.rfind('/') + 1)
        << " (the " << part << " part) by dm_text_generator. Do not edit: edit the language file.\n"
        << "#include \"core/text/Texts.h\"\n\n"
        << "#include <algorithm>\n#include <array>\n\n"
        << "namespace " << ns << " {\nnamespace {\n\n"
        << "constexpr std::array<dm::BuiltinText, " << rows.size() << "> kTexts{{\n";
    for (const auto* e : rows) {
        cpp << "    {" << literal(e->key) << ", " << literal(e->texts[0]) << ", " << literal(e->texts[1]) << ", "
            << literal(e->texts[2]) << "},\n";
    }
    cpp << "}};\n"
        << "static_assert(std::ranges::adjacent_find(kTexts, std::ranges::greater_equal{}, &dm::BuiltinText::key)"
           " == kTexts.end());\n\n"
        << "} // namespace\n\n"
        << "dm::BuiltinTable " << function << "()\n{\n    return kTexts;\n}\n\n"
        << "} // namespace " << ns << "\n";

    const std::string text = cpp.str();
    const std::string error = dm::writeFileAtomically(
        output, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), dm::FileWriteOptions{.ownerOnly = false});
    if (!error.empty())
        return fail(output, 0, "cannot write: " + error);
    return 0;
}
