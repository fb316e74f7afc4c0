/*
 * Converts text between UTF-8 strings and the fixed byte fields of records, which hold UTF-8 or
 * Windows-1250. decodeOne is the only UTF-8 reader here: it yields one code point, or one
 * ill-formed unit, together with its byte length. Every loop in the file steps by that length, so
 * cutting, decoding, encoding and transliterating all agree on where units begin. Windows-1250
 * decoding indexes kCp1250High directly, and encoding binary-searches a copy of it that is sorted
 * at compile time. Field writers cut the text to the capacity left after an optional NUL, then
 * zero the rest of the field.
 */
#include "core/text/TextCodec.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Result of decodeOne. The default value (cp 0, length 1, invalid) is what a lead byte that can
// start no sequence returns, so the caller skips exactly that byte.
struct Decoded {
    char32_t cp = 0;
    std::size_t length = 1; // bytes consumed, at least 1
    bool valid = false;
};

// Decodes one code point from the start of `b` (which must not be empty).
// An ill-formed sequence consumes its maximal well-formed prefix, or one
// byte, so callers emit one replacement per broken unit.
Decoded decodeOne(std::span<const uint8_t> b)
{
    const uint8_t lead = b[0];
    if (lead < 0x80)
        return {lead, 1, true};

    std::size_t need = 0;
    char32_t cp = 0;
    // Only the first continuation byte gets a narrowed range. This alone excludes overlong forms,
    // surrogates and values above U+10FFFF, so the later bytes need only the usual 0x80..0xBF
    // check.
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0)
            lo = 0xA0; // overlong
        else if (lead == 0xED)
            hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0)
            lo = 0x90; // overlong
        else if (lead == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return {}; // continuation byte, C0/C1 or F5..FF
    }

    std::size_t i = 1;
    for (; i <= need; ++i) {
        // The input ends inside the sequence, so the lead and the continuations seen so far form
        // one unit of length i. Example: E2 82 at the end of the input gives length 2.
        if (i >= b.size())
            return {0, i, false};
        const uint8_t c = b[i];
        const uint8_t min = i == 1 ? lo : uint8_t{0x80};
        const uint8_t max = i == 1 ? hi : uint8_t{0xBF};
        // A bad continuation byte is not consumed, so it starts the next unit. Example: E0 80
        // fails at i = 1 because 0x80 is below 0xA0, and returns length 1; the caller then decodes
        // 0x80 alone as a second replacement.
        if (c < min || c > max)
            return {0, i, false};
        // Each continuation appends six payload bits below the bits taken from the lead.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // After the loop, i is need + 1, which is the full sequence length.
    return {cp, i, true};
}

// The span shares the string's memory, so it lives only as long as the source string.
std::span<const uint8_t> asBytes(std::string_view s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Callers pass either a decoded scalar, kReplacement, or a 16-bit table value, so cp never exceeds
// U+10FFFF. Example: U+00E9 is below 0x800 and encodes as C3 A9.
void appendUtf8(std::string& out, char32_t cp)
{
    // Each value is cut to its low 8 bits; the masks and shifts below keep every byte within that
    // range.
    auto put = [&out](char32_t v) { out.push_back(static_cast<char>(static_cast<uint8_t>(v))); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// Bytes 0x80..0xFF. Undefined positions hold their own value (a C1 control).
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

using EncodeEntry = std::pair<char16_t, uint8_t>;

// Pairs each table value with its byte and sorts the pairs by value, then by byte, which gives the
// reverse map that cp1250Byte searches. It runs at compile time, so std::sort must be usable in
// constant expressions.
constexpr std::array<EncodeEntry, 128> makeEncodeTable()
{
    std::array<EncodeEntry, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = {kCp1250High[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(t.begin(), t.end());
    return t;
}

constexpr auto kCp1250Encode = makeEncodeTable();

// Returns the byte for `cp`, or -1 when the code page has none.
int cp1250Byte(char32_t cp)
{
    // ASCII maps to itself and is not in the table.
    if (cp < 0x80)
        return static_cast<int>(cp);
    // Table values are 16-bit, so without this check the narrowing cast below would fold a larger
    // code point onto an unrelated entry.
    if (cp > 0xFFFF)
        return -1;
    const auto key = static_cast<char16_t>(cp);
    const auto it = std::lower_bound(kCp1250Encode.begin(), kCp1250Encode.end(), key,
                                     [](const EncodeEntry& e, char16_t k) { return e.first < k; });
    // lower_bound returns the first entry that is not below the key, so only an exact match counts
    // as found.
    if (it == kCp1250Encode.end() || it->first != key)
        return -1;
    return it->second;
}

// Returns NUL for any character that has no plain letter; the caller reads NUL as "copy
// unchanged".
char transliterated(char32_t cp)
{
    switch (cp) {
    case U'ą': return 'a';
    case U'ć': return 'c';
    case U'ę': return 'e';
    case U'ś': return 's';
    case U'ó': return 'o';
    case U'ń': return 'n';
    case U'ł': return 'l';
    case U'ź': return 'z';
    case U'ż': return 'z';
    case U'Ą': return 'A';
    case U'Ć': return 'C';
    case U'Č': return 'C';
    case U'Ę': return 'E';
    case U'Ś': return 'S';
    case U'Ó': return 'O';
    case U'Ń': return 'N';
    case U'Ł': return 'L';
    case U'Ż': return 'Z';
    case U'Ź': return 'Z';
    default: return '\0';
    }
}

// Space for text in a field once a required terminator is reserved.
std::size_t textCapacity(std::size_t fieldSize, Terminator t)
{
    // Example: a 16-byte field holds 15 text bytes when a NUL is required. An empty field holds no
    // text either way.
    if (t == Terminator::Required)
        return fieldSize == 0 ? 0 : fieldSize - 1;
    return fieldSize;
}

// Copies `text` (already cut to capacity) and zero-fills the rest, so stale
// bytes from an earlier, longer text never leak into the record.
void fillField(std::span<uint8_t> field, std::span<const uint8_t> text)
{
    // Precondition: text is no longer than field. Both writers ensure this through textCapacity.
    const auto end = std::copy(text.begin(), text.end(), field.begin());
    std::fill(end, field.end(), uint8_t{0});
}

} // namespace

// Input that fits is returned whole, even when it is ill-formed.
std::string utf8CutToBytes(std::string_view utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return std::string(utf8);
    const auto bytes = asBytes(utf8);
    std::size_t pos = 0;
    // pos stays below maxBytes, which here is below the input size, so decodeOne never receives an
    // empty span.
    while (pos < maxBytes) {
        const auto d = decodeOne(bytes.subspan(pos));
        // Example: "aż" is the bytes 61 C5 BC. With maxBytes 2 the first unit ends at 1 and the
        // next would end at 3, so the result is "a".
        if (pos + d.length > maxBytes)
            break;
        pos += d.length;
    }
    return std::string(utf8.substr(0, pos));
}

std::string utf8FromBytes(std::span<const uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto d = decodeOne(bytes.subspan(pos));
        appendUtf8(out, d.valid ? d.cp : kReplacement);
        // Each unit consumes at least one byte, so the loop always ends, and the output gets one
        // code point per unit.
        pos += d.length;
    }
    return out;
}

std::string cp1250Decode(std::span<const uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Every byte maps to exactly one code point, so decoding cannot fail. Bytes below 0x80 bypass
    // the table.
    for (uint8_t b : bytes)
        appendUtf8(out, b < 0x80 ? char32_t{b} : char32_t{kCp1250High[b - 0x80u]});
    return out;
}

std::vector<uint8_t> cp1250Encode(std::string_view utf8)
{
    const auto bytes = asBytes(utf8);
    std::vector<uint8_t> out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto d = decodeOne(bytes.subspan(pos));
        // One output byte is written per decoded unit, so an ill-formed run of several bytes
        // becomes a single '?'.
        const int b = d.valid ? cp1250Byte(d.cp) : -1;
        out.push_back(b < 0 ? uint8_t{'?'} : static_cast<uint8_t>(b));
        pos += d.length;
    }
    return out;
}

bool cp1250CanEncode(std::string_view utf8)
{
    const auto bytes = asBytes(utf8);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto d = decodeOne(bytes.subspan(pos));
        // Stops at the first unit that cp1250Encode would turn into '?'.
        if (!d.valid || cp1250Byte(d.cp) < 0)
            return false;
        pos += d.length;
    }
    return true;
}

std::string transliteratePolish(std::string_view utf8)
{
    const auto bytes = asBytes(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto d = decodeOne(bytes.subspan(pos));
        // Ill-formed units are never looked up. They, like unmapped characters, are copied byte
        // for byte from the input.
        const char plain = d.valid ? transliterated(d.cp) : '\0';
        if (plain != '\0')
            out.push_back(plain);
        else
            out.append(utf8.substr(pos, d.length));
        pos += d.length;
    }
    return out;
}

// The view points into field, so it must not outlive the record buffer. When there is no NUL it
// spans the whole field.
std::string_view fieldBytes(std::span<const uint8_t> field)
{
    const auto nul = std::find(field.begin(), field.end(), uint8_t{0});
    return {reinterpret_cast<const char*>(field.data()),
            static_cast<std::size_t>(nul - field.begin())};
}

std::string readUtf8Field(std::span<const uint8_t> field)
{
    return utf8FromBytes(asBytes(fieldBytes(field)));
}

std::string readCp1250Field(std::span<const uint8_t> field)
{
    return cp1250Decode(asBytes(fieldBytes(field)));
}

bool writeUtf8Field(std::span<uint8_t> field, std::string_view utf8, Terminator t)
{
    // The cut falls on a unit boundary, so a written field never ends in half a character.
    const std::string cut = utf8CutToBytes(utf8, textCapacity(field.size(), t));
    fillField(field, asBytes(cut));
    // With Required and an empty field, nothing is written and the call reports failure, even for
    // empty text.
    const bool terminatorFits = t == Terminator::Optional || !field.empty();
    return cut.size() == utf8.size() && terminatorFits;
}

bool writeCp1250Field(std::span<uint8_t> field, std::string_view utf8, Terminator t)
{
    const std::vector<uint8_t> encoded = cp1250Encode(utf8);
    // Each encoded character is one byte, so a plain byte cut never splits a character. Success is
    // judged against the encoded length, so input whose ill-formed parts became '?' still counts
    // as written whole.
    const std::size_t n = std::min(encoded.size(), textCapacity(field.size(), t));
    fillField(field, std::span<const uint8_t>(encoded).first(n));
    const bool terminatorFits = t == Terminator::Optional || !field.empty();
    return n == encoded.size() && terminatorFits;
}

} // namespace dm
