// Filling numbers and words into message texts without printf. Message texts
// may come from a loaded language file, so a text is never a format string:
// only the handful of conversions our texts use are understood, each must
// match the kind of its argument, and a text that asks for anything else (or
// for a different number of values) is refused.
#pragma once

#include "core/text/Texts.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dm {

class FormatArg {
public:
    enum class Kind { Integer, Real, Text };

    FormatArg(int v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(long v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(long long v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
    FormatArg(double v) : kind_(Kind::Real), real_(v) {}
    FormatArg(float v) : kind_(Kind::Real), real_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}

    Kind kind() const { return kind_; }
    long long integer() const { return integer_; }
    double real() const { return real_; }
    std::string_view text() const { return text_; }

private:
    Kind kind_;
    long long integer_ = 0;
    double real_ = 0;
    std::string_view text_;
};

// Accepted conversions:
//   %i %d       integer in decimal; "% i" / "% d" put a blank before a
//               non-negative value, as the English texts expect
//   %u          integer as unsigned 32-bit, the way the panel's C code prints it
//   %.1f %1.1f  real with one decimal, always with a point
//   %s          text
//   %%          a percent sign (takes no argument)
// Returns nullopt when the text holds any other conversion (%n, %x, %5s, a
// lone % at the end, …), a conversion whose kind differs from its argument,
// or a number of conversions different from the number of arguments.
std::optional<std::string> tryFormatText(std::string_view text, std::span<const FormatArg> args);
std::optional<std::string> tryFormatText(std::string_view text, std::initializer_list<FormatArg> args);

// `text` rendered with `args`; when it is refused, `builtin` (the program's own
// text for the same key) rendered instead. Should that be refused too, the
// built-in text is returned as it stands.
std::string formatText(std::string_view text, std::string_view builtin, std::initializer_list<FormatArg> args);
std::string formatText(std::string_view text, std::string_view builtin, std::span<const FormatArg> args);

// The text of `key` in `lang` (tr(): the language table first), rendered
// with `args`; the built-in text stands in for a loaded text that is refused.
std::string formatKey(std::string_view key, Lang lang, std::initializer_list<FormatArg> args);

// A real with one decimal ("21.3", "-999.0", "nan", "inf"), independent of
// the process locale.
std::string formatFixed1(double value);

} // namespace dm
