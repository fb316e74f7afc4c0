/*
 * Fills typed arguments into message texts with a small scanner instead of printf. tryFormatText
 * walks the text and matches each percent sign against a fixed set of conversions. It consumes
 * arguments in order and refuses the whole text on any mismatch. formatText falls back from a
 * loaded text to the built-in one, and formatKey feeds it tr() and builtinText() for a key.
 */
#include "core/text/SafeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace dm {

std::string formatFixed1(double value)
{
    // to_chars ignores the locale (Qt sets LC_NUMERIC from the environment,
    // which would turn the point into a comma under printf).
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    char buf[400]; // the longest double in fixed notation is 309 digits plus sign and decimals
    // Precision 1 rounds to one decimal, so 21.34 gives "21.3". Infinities give "inf" or "-inf".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return std::string(buf, res.ptr);
}

std::optional<std::string> tryFormatText(std::string_view text, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '%') {
            out += ch;
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        // "%%" emits one percent sign and takes no argument; adding 1 here plus the loop's ++i
        // skips both characters.
        if (rest.starts_with('%')) {
            out += '%';
            i += 1;
            continue;
        }
        bool blank = false;
        std::size_t len = 0; // characters after the '%'
        FormatArg::Kind kind;
        char conv = 0;
        // A lone % at the end leaves rest empty, so no branch matches and the text is refused.
        if (rest.starts_with(".1f")) {
            len = 3, kind = FormatArg::Kind::Real, conv = 'f';
        } else if (rest.starts_with("1.1f")) {
            len = 4, kind = FormatArg::Kind::Real, conv = 'f';
        } else if (rest.starts_with("s")) {
            len = 1, kind = FormatArg::Kind::Text, conv = 's';
        } else if (rest.starts_with("i") || rest.starts_with("d") || rest.starts_with("u")) {
            len = 1, kind = FormatArg::Kind::Integer, conv = rest[0];
        } else if (rest.starts_with(" i") || rest.starts_with(" d")) {
            len = 2, kind = FormatArg::Kind::Integer, conv = rest[1], blank = true;
        } else {
            return std::nullopt;
        }
        // Kinds must match exactly: an integer passed where the text says %.1f refuses the text
        // rather than being converted.
        if (next >= args.size() || args[next].kind() != kind)
            return std::nullopt;
        const FormatArg& a = args[next++];
        switch (conv) {
        case 'f':
            out += formatFixed1(a.real());
            break;
        case 's':
            out += a.text();
            break;
        case 'u':
            // The cast wraps negatives, so -1 prints as 4294967295.
            out += std::to_string(static_cast<uint32_t>(a.integer()));
            break;
        default:
            // The blank is added only for non-negative values: "% d" with 5 gives " 5", and with
            // -5 gives "-5".
            if (blank && a.integer() >= 0)
                out += ' ';
            out += std::to_string(a.integer());
            break;
        }
        i += len;
    }
    // Leftover arguments also refuse the text, so "%s" given two arguments fails.
    if (next != args.size())
        return std::nullopt;
    return out;
}

std::optional<std::string> tryFormatText(std::string_view text, std::initializer_list<FormatArg> args)
{
    return tryFormatText(text, std::span<const FormatArg>(args.begin(), args.size()));
}

std::string formatText(std::string_view text, std::string_view builtin, std::span<const FormatArg> args)
{
    if (auto s = tryFormatText(text, args))
        return std::move(*s);
    if (auto s = tryFormatText(builtin, args))
        return std::move(*s);
    // With both texts refused, the built-in text comes back with its conversions unfilled.
    return std::string(builtin);
}

std::string formatText(std::string_view text, std::string_view builtin, std::initializer_list<FormatArg> args)
{
    return formatText(text, builtin, std::span<const FormatArg>(args.begin(), args.size()));
}

std::string formatKey(std::string_view key, Lang lang, std::initializer_list<FormatArg> args)
{
    return formatText(tr(key, lang), builtinText(key, lang), args);
}

} // namespace dm
