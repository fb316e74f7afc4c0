// Text conversions between the program (UTF-8 everywhere) and the panel's
// records, which hold text in fixed-size byte fields either as UTF-8 or as
// Windows-1250. A field is not guaranteed to be NUL-terminated when the text
// fills it, so every reader here is bounded by the field size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Longest prefix of at most maxBytes bytes that ends on a code-point
// boundary. A multi-byte sequence is never split; a malformed run counts as
// one unit and is dropped whole if it does not fit.
std::string utf8CutToBytes(std::string_view utf8, std::size_t maxBytes);

// Decodes bytes as UTF-8. Every ill-formed subsequence (stray continuation,
// overlong form, surrogate, value above U+10FFFF, truncated sequence) becomes
// one U+FFFD, so the result is always valid UTF-8.
std::string utf8FromBytes(std::span<const uint8_t> bytes);

// Windows-1250. The five byte values the code page leaves undefined (0x81,
// 0x83, 0x88, 0x90, 0x98) map to the C1 control of the same value, so any
// byte string survives decode followed by encode unchanged.
std::string cp1250Decode(std::span<const uint8_t> bytes);
// Characters without a Windows-1250 byte, and each ill-formed UTF-8
// subsequence, become '?'.
std::vector<uint8_t> cp1250Encode(std::string_view utf8);
// False when cp1250Encode would lose anything (unmappable or ill-formed input).
bool cp1250CanEncode(std::string_view utf8);

// Replaces Polish letters by their base letter before a text is stored as
// plain 8-bit. Č -> C is kept for compatibility with stored data; č is not
// mapped. Everything else, including ill-formed bytes, passes unchanged.
std::string transliteratePolish(std::string_view utf8);

// Bytes of a fixed field up to the first NUL, or the whole field.
std::string_view fieldBytes(std::span<const uint8_t> field);
std::string readUtf8Field(std::span<const uint8_t> field);
std::string readCp1250Field(std::span<const uint8_t> field);

enum class Terminator {
    Required, // the field always ends the text with a NUL
    Optional, // the text may fill the field completely
};

// Writes the text, cut to fit (UTF-8: on a code-point boundary), and clears
// the rest of the field to zero. Returns true when nothing had to be cut;
// false also when a required terminator does not fit (empty field).
bool writeUtf8Field(std::span<uint8_t> field, std::string_view utf8, Terminator t);
bool writeCp1250Field(std::span<uint8_t> field, std::string_view utf8, Terminator t);

} // namespace dm
