/*
 * Tests the text codec: cutting UTF-8 to a byte limit at code point boundaries, and decoding bytes
 * to UTF-8 with one U+FFFD for each ill-formed unit. It also covers converting between UTF-8 and
 * Windows-1250, checked against glibc's iconv, folding Polish letters to ASCII, and reading and
 * writing fixed-size byte fields with NUL padding and an optional terminator. The helpers make
 * inputs without going through the code under test: utf8Of encodes code points by hand and Iconv
 * wraps glibc's converter. isValidUtf8 is the one exception, since it uses the decoder itself, so
 * the cut and round-trip checks depend on the decode test holding.
 */
#include "core/text/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dm::Terminator;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// Copies the bytes one for one, with no decoding.
std::string strOf(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Valid UTF-8 is exactly what the decoder leaves unchanged.
bool isValidUtf8(std::string_view s)
{
    // The decoder replaces every ill-formed unit, so its output equals its input only when the
    // input was well-formed.
    return dm::utf8FromBytes(bytesOf(s)) == s;
}

// Encodes by the standard UTF-8 bit layout with no range checks, so it would also encode a
// surrogate. Callers leave those out. Example: U+20AC gives 0xE0|2, 0x80|0x02 and 0x80|0x2C, that
// is E2 82 AC. Values 0x80 to 0xFF take two bytes, which is how the undefined code page bytes are
// expected to come out.
std::string utf8Of(char32_t cp)
{
    std::string s;
    // The cast keeps only the low 8 bits. Each branch masks and ORs the value so those bits are
    // the intended byte.
    auto put = [&s](char32_t v) { s.push_back(static_cast<char>(static_cast<uint8_t>(v))); };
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
    return s;
}

// The bytes the decode test expects iconv to refuse, five in all. Decoding must map each to the
// code point of the same value, and encoding must map that code point back to the byte.
constexpr std::array<uint8_t, 5> kUndefinedCp1250 = {0x81, 0x83, 0x88, 0x90, 0x98};

bool isUndefinedCp1250(unsigned b)
{
    return std::find(kUndefinedCp1250.begin(), kUndefinedCp1250.end(), b) != kUndefinedCp1250.end();
}

// glibc's converter as an independent reference for the code page.
class Iconv {
public:
    Iconv(const char* to, const char* from)
    {
        // On failure iconv_open returns (iconv_t)-1, which ok() checks. The destructor closes only
        // a descriptor that opened.
        cd_ = iconv_open(to, from);
    }
    ~Iconv()
    {
        if (ok())
            iconv_close(cd_);
    }
    // Copying is deleted so that the descriptor is closed exactly once.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input, or returns nullopt when iconv refuses it.
    std::optional<std::string> convert(std::string_view in)
    {
        // Resets the conversion state so that each call starts fresh.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a non-const char**, hence the mutable copy.
        std::string src(in);
        // 64 bytes is enough for the one byte or one code point that the tests convert. Longer
        // output would make iconv fail, and the result would be nullopt.
        std::array<char, 64> buf{};
        char* ip = src.data();
        std::size_t il = src.size();
        char* op = buf.data();
        std::size_t ol = buf.size();
        // A -1 return covers illegal and unmappable input, and il != 0 catches any input left
        // unconverted.
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
            return std::nullopt;
        // ol has counted down from the buffer size, so buf.size() - ol is the number of bytes
        // written.
        return std::string(buf.data(), buf.size() - ol);
    }

private:
    iconv_t cd_;
};

// Opens the converter under either of glibc's names for the code page.
std::unique_ptr<Iconv> openCp1250(bool toCp1250)
{
    // The first name that opens is used. nullptr means neither opened, and the tests then fail
    // through their ASSERT.
    for (const char* name : {"WINDOWS-1250", "CP1250"}) {
        auto c = toCp1250 ? std::make_unique<Iconv>(name, "UTF-8") : std::make_unique<Iconv>("UTF-8", name);
        if (c->ok())
            return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

struct CutCase {
    std::string_view in;
    std::size_t max;
    std::string_view expected;
};

TEST(TextCodecUtf8Cut, CutsOnlyAtCodePointBoundaries)
{
    // Each case lists the limit in bytes and the longest prefix that fits without splitting a code
    // point.
    const CutCase cases[] = {
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"\xC5\x82", 0, ""},                        // ł
        {"a\xC5\x82", 2, "a"},
        {"a\xC5\x82", 3, "a\xC5\x82"},
        {"a\xE2\x82\xAC", 2, "a"},                  // €
        {"a\xE2\x82\xAC", 3, "a"},
        {"a\xE2\x82\xAC", 4, "a\xE2\x82\xAC"},
        {"a\xF0\x9F\x98\x80" "b", 2, "a"},          // 😀
        {"a\xF0\x9F\x98\x80" "b", 4, "a"},
        {"a\xF0\x9F\x98\x80" "b", 5, "a\xF0\x9F\x98\x80"},
        {"Wejście garażowe 12", 20, "Wejście garażowe 1"},
        {"Wejście garażowe 12", 14, "Wejście gara"}, // limit inside ż
        // Ill-formed input: a truncated sequence at the end of the view must
        // not be completed by reading further, and is dropped as one unit.
        {"a\xF0\x9F", 2, "a"},
        {"ab\xE2\x82" "c", 3, "ab"},
        {"a\x80\x80" "b", 2, "a\x80"},
    };
    for (const auto& c : cases) {
        // Exact-size heap copy so a read past the view trips the sanitizer.
        const std::vector<char> buf(c.in.begin(), c.in.end());
        EXPECT_EQ(dm::utf8CutToBytes({buf.data(), buf.size()}, c.max), c.expected)
            << "input '" << c.in << "' max " << c.max;
    }
}

// Runs every limit from 0 to one past the text length. The cut must fit the limit, be a prefix of
// the text and be valid UTF-8.
TEST(TextCodecUtf8Cut, EveryLimitGivesLongestValidPrefix)
{
    const std::string text = "Zażółć €😀 x";
    for (std::size_t max = 0; max <= text.size() + 1; ++max) {
        const std::string cut = dm::utf8CutToBytes(text, max);
        ASSERT_LE(cut.size(), max);
        ASSERT_EQ(text.compare(0, cut.size(), cut), 0) << max;
        ASSERT_TRUE(isValidUtf8(cut)) << max;
        // Longest: the next byte must start a code point that does not fit.
        if (cut.size() < text.size()) {
            // next becomes the end of the code point after the cut: start one byte past it and
            // skip continuation bytes. For "Zażółć" with max 3, the cut is "Za", ż spans bytes 2
            // and 3, and next = 4 > 3, so nothing more would have fit.
            std::size_t next = cut.size() + 1;
            while (next < text.size() && (static_cast<uint8_t>(text[next]) & 0xC0) == 0x80)
                ++next;
            EXPECT_GT(next, max) << "a further code point would have fit at " << max;
        }
    }
}

// ---------------------------------------------------------------------------

TEST(TextCodecUtf8Decode, ReplacesEachIllFormedUnitWithOneReplacementChar)
{
    // U+FFFD encoded in UTF-8.
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string_view in;
        std::string expected;
    } cases[] = {
        {"abc", "abc"},
        {std::string_view("a\0b", 3), std::string("a\0b", 3)},
        {"\xC5\x82\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC5\x82\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // U+D7FF, last before surrogates
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\x80", R},                                // stray continuation
        {"a\xBF" "b", "a" + R + "b"},
        {"\xC0\xAF", R + R},                        // overlong '/'
        {"\xC1\xBF", R + R},
        {"\xE0\x80\xAF", R + R + R},                // overlong 3-byte
        {"\xF0\x8F\xBF\xBF", R + R + R + R},        // overlong 4-byte
        {"\xED\xA0\x80", R + R + R},                // surrogate U+D800
        {"\xED\xBF\xBF", R + R + R},                // surrogate U+DFFF
        {"\xF4\x90\x80\x80", R + R + R + R},        // above U+10FFFF
        {"\xF5\x80", R + R},
        {"\xFE\xFF", R + R},
        {"a\xE2\x82", "a" + R},                     // truncated at end: one unit
        {"\xF0\x9F\x98", R},
        {"\xE2\x82z", R + "z"},                     // next char not swallowed
        {"\xC5\xC5\x82", R + "\xC5\x82"},
    };
    for (const auto& c : cases) {
        const std::string out = dm::utf8FromBytes(bytesOf(c.in));
        EXPECT_EQ(out, c.expected) << "input '" << c.in << "'";
    }
}

// ---------------------------------------------------------------------------

TEST(TextCodecCp1250, DecodeMatchesIconvForEveryByte)
{
    // Each byte is decoded on its own. Where iconv accepts it, the results must match. Where iconv
    // refuses it, the byte must be in kUndefinedCp1250 and decode to the code point of equal
    // value. Exactly five such bytes are expected.
    const auto ref = openCp1250(false);
    ASSERT_NE(ref, nullptr) << "glibc iconv has no Windows-1250 converter";
    int undefined = 0;
    for (unsigned b = 0; b < 256; ++b) {
        const Bytes in{static_cast<uint8_t>(b)};
        const std::string ours = dm::cp1250Decode(in);
        const auto expected = ref->convert(strOf(in));
        if (expected) {
            EXPECT_EQ(ours, *expected) << "byte " << b;
        } else {
            ++undefined;
            EXPECT_TRUE(isUndefinedCp1250(b)) << "byte " << b;
            EXPECT_EQ(ours, utf8Of(b)) << "undefined byte " << b << " must become its C1 control";
        }
    }
    EXPECT_EQ(undefined, 5);
}

TEST(TextCodecCp1250, EncodeMatchesIconvForEveryCodePoint)
{
    const auto ref = openCp1250(true);
    ASSERT_NE(ref, nullptr) << "glibc iconv has no Windows-1250 converter";
    // Every BMP code point except the surrogates, for which utf8Of would produce ill-formed UTF-8.
    std::vector<char32_t> cps;
    for (char32_t cp = 0; cp < 0x10000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            cps.push_back(cp);
    // Beyond the BMP, including values whose low 16 bits equal a mapped
    // character (U+120AC vs €), which a narrowing lookup would accept.
    cps.insert(cps.end(), {0x10000, 0x10041, 0x10141, 0x120AC, 0x1F600, 0x10FFFF});

    // Three outcomes per code point. If iconv encodes it, both the bytes and cp1250CanEncode must
    // agree. If its value is an undefined byte, it must encode to that byte, the inverse of
    // decoding. Anything else gives '?' and is reported as not encodable.
    for (char32_t cp : cps) {
        const std::string s = utf8Of(cp);
        const Bytes ours = dm::cp1250Encode(s);
        const auto expected = ref->convert(s);
        if (expected) {
            ASSERT_EQ(ours, bytesOf(*expected)) << "U+" << std::hex << static_cast<uint32_t>(cp);
            ASSERT_TRUE(dm::cp1250CanEncode(s)) << "U+" << std::hex << static_cast<uint32_t>(cp);
        } else if (isUndefinedCp1250(cp)) {
            ASSERT_EQ(ours, Bytes{static_cast<uint8_t>(cp)});
            ASSERT_TRUE(dm::cp1250CanEncode(s));
        } else {
            ASSERT_EQ(ours, Bytes{'?'}) << "U+" << std::hex << static_cast<uint32_t>(cp);
            ASSERT_FALSE(dm::cp1250CanEncode(s)) << "U+" << std::hex << static_cast<uint32_t>(cp);
        }
    }
}

TEST(TextCodecCp1250, AnyByteStringRoundTrips)
{
    // All 256 bytes followed by the same bytes in reverse, 512 in total. The round trip holds only
    // if decoding maps every byte, the undefined ones included, and encoding inverts that exactly.
    Bytes all;
    for (unsigned b = 0; b < 256; ++b)
        all.push_back(static_cast<uint8_t>(b));
    all.insert(all.end(), all.rbegin(), all.rend());

    const std::string text = dm::cp1250Decode(all);
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_TRUE(dm::cp1250CanEncode(text));
    EXPECT_EQ(dm::cp1250Encode(text), all);
}

TEST(TextCodecCp1250, PolishTextRoundTrips)
{
    const std::string text = "Zażółć gęślą jaźń ĆŚ";
    EXPECT_TRUE(dm::cp1250CanEncode(text));
    const Bytes encoded = dm::cp1250Encode(text);
    // 20 characters, spaces included, give 20 bytes, since every Polish letter here is in the code
    // page.
    EXPECT_EQ(encoded.size(), 20u); // one byte per character
    EXPECT_EQ(dm::cp1250Decode(encoded), text);
}

TEST(TextCodecCp1250, UnmappableAndIllFormedBecomeQuestionMark)
{
    const struct {
        std::string_view in;
        std::string_view expected;
        bool canEncode;
    } cases[] = {
        {"", "", true},
        {"\xE2\x82\xAC", "\x80", true},          // € is in the code page
        {"日", "?", false},
        {"a日b", "a?b", false},
        {"\xF0\x9F\x98\x80", "?", false},        // one '?' per character, not per byte
        {"x\xE2\x82", "x?", false},              // truncated sequence
        {"\xC0\xAF", "??", false},               // overlong
        {"\xED\xA0\x80", "???", false},          // surrogate
        {"ł\x80", "\xB3?", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strOf(dm::cp1250Encode(c.in)), c.expected) << "input '" << c.in << "'";
        EXPECT_EQ(dm::cp1250CanEncode(c.in), c.canEncode) << "input '" << c.in << "'";
    }
}

// ---------------------------------------------------------------------------

TEST(TextCodecTransliterate, MapsPolishLettersOnly)
{
    // Only the Polish letters in the rows below change. Everything else, ill-formed bytes too, is
    // copied as it stands.
    const struct {
        std::string_view in;
        std::string_view expected;
    } cases[] = {
        {"", ""},
        {"ąćęłńóśźż", "acelnoszz"},
        {"ĄĆČĘŁŃÓŚŹŻ", "ACCELNOSZZ"},
        {"Zażółć gęślą jaźń", "Zazolc gesla jazn"},
        // Not in the table: č, other Latin diacritics, symbols, emoji.
        {"č ř é ü ß € 😀 Ж", "č ř é ü ß € 😀 Ж"},
        // Ill-formed bytes are copied, and never merged with a neighbour.
        {"a\xC5", "a\xC5"},
        {"\xC5\x82\xC5", "l\xC5"},
        {"\xC5" "a\xC5\x82", "\xC5" "al"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm::transliteratePolish(c.in), c.expected) << "input '" << c.in << "'";
}

// ---------------------------------------------------------------------------

TEST(TextCodecField, ReadStopsAtNulOrFieldEnd)
{
    // Vectors are exactly the field size: a read past the end trips ASan.
    const Bytes full = {'A', 'B', 'C'};
    // fieldBytes returns the raw bytes up to the first NUL or the end of the field. The read
    // functions then decode them as UTF-8 or as Windows-1250.
    EXPECT_EQ(dm::fieldBytes(full), "ABC");
    EXPECT_EQ(dm::readUtf8Field(full), "ABC");
    EXPECT_EQ(dm::readCp1250Field(full), "ABC");

    const Bytes fullCp1250 = {0xA3, 0xF3, 'd', 0x9F};
    EXPECT_EQ(dm::readCp1250Field(fullCp1250), "Łódź");

    // A foreign writer cut a sequence at the field end.
    const Bytes cutUtf8 = {'a', 0xC5};
    EXPECT_EQ(dm::readUtf8Field(cutUtf8), "a\xEF\xBF\xBD");

    // Everything after the first NUL is ignored, so the 0xFF never reaches either decoder.
    const Bytes withNul = {'a', 'b', 0, 'c', 0xFF};
    EXPECT_EQ(dm::fieldBytes(withNul), "ab");
    EXPECT_EQ(dm::readUtf8Field(withNul), "ab");
    EXPECT_EQ(dm::readCp1250Field(withNul), "ab");

    const Bytes leadingNul = {0, 'x'};
    EXPECT_EQ(dm::readUtf8Field(leadingNul), "");
    EXPECT_EQ(dm::readUtf8Field(Bytes{}), "");
    EXPECT_EQ(dm::readCp1250Field(Bytes{}), "");
}

// complete is true only when the whole text was stored and, for Terminator::Required, a NUL still
// fit after it.
struct WriteCase {
    std::size_t size;
    std::string_view text;
    Terminator term;
    std::string_view expected; // the whole field
    bool complete;
};

// Fields start dirty so the zero padding is checked, not assumed.
Bytes dirtyField(std::size_t size)
{
    // 0xAA filler makes any byte that a write failed to clear or pad show up in the comparison.
    return Bytes(size, 0xAA);
}

TEST(TextCodecField, WriteUtf8CutsOnBoundaryAndPads)
{
    using namespace std::string_view_literals;
    // Required keeps the last byte for the NUL, so a 4-byte field holds 3 text bytes, while
    // Optional may fill it. "ab" plus ł under Required leaves room for 3 bytes; ł needs 2, so it
    // is dropped and both remaining bytes are zeroed. A field of size 0 cannot be complete under
    // Required, even for an empty text.
    const WriteCase cases[] = {
        {4, "abc", Terminator::Required, "abc\0"sv, true},
        {4, "abcd", Terminator::Required, "abc\0"sv, false},
        {4, "abcd", Terminator::Optional, "abcd"sv, true},
        {4, "abcde", Terminator::Optional, "abcd"sv, false},
        {4, "ab\xC5\x82", Terminator::Required, "ab\0\0"sv, false},
        {4, "ab\xC5\x82", Terminator::Optional, "ab\xC5\x82"sv, true},
        {6, "a", Terminator::Required, "a\0\0\0\0\0"sv, true},
        {6, "", Terminator::Optional, "\0\0\0\0\0\0"sv, true},
        {21, "Wejście garażowe 12", Terminator::Required, "Wejście garażowe 1\0"sv, false},
        {15, "Wejście garażowe 12", Terminator::Required, "Wejście gara\0\0"sv, false}, // not half a ż
        {0, "", Terminator::Optional, ""sv, true},
        {0, "", Terminator::Required, ""sv, false}, // no room for the terminator
    };
    for (const auto& c : cases) {
        Bytes field = dirtyField(c.size);
        const bool complete = dm::writeUtf8Field(field, c.text, c.term);
        EXPECT_EQ(strOf(field), c.expected) << "'" << c.text << "' into " << c.size;
        EXPECT_EQ(complete, c.complete) << "'" << c.text << "' into " << c.size;
        // Any complete write must read back as the original text.
        if (c.complete) {
            EXPECT_EQ(dm::readUtf8Field(field), c.text);
        }
    }
}

TEST(TextCodecField, WriteCp1250EncodesCutsAndPads)
{
    using namespace std::string_view_literals;
    // The text is encoded first and then cut to the field. An unmappable character becomes '?' and
    // does not make the write incomplete.
    const WriteCase cases[] = {
        {4, "Łódź", Terminator::Optional, "\xA3\xF3" "d\x9F"sv, true},
        {4, "Łódź", Terminator::Required, "\xA3\xF3" "d\0"sv, false},
        {6, "Łódź", Terminator::Required, "\xA3\xF3" "d\x9F\0\0"sv, true},
        {3, "a日", Terminator::Required, "a?\0"sv, true}, // replaced, not cut
        {2, "€€€", Terminator::Optional, "\x80\x80"sv, false},
        {0, "", Terminator::Required, ""sv, false},
    };
    for (const auto& c : cases) {
        Bytes field = dirtyField(c.size);
        const bool complete = dm::writeCp1250Field(field, c.text, c.term);
        EXPECT_EQ(strOf(field), c.expected) << "'" << c.text << "' into " << c.size;
        EXPECT_EQ(complete, c.complete) << "'" << c.text << "' into " << c.size;
    }

    // A shorter text over a longer one leaves no trace of the old one.
    Bytes field(8);
    ASSERT_TRUE(dm::writeCp1250Field(field, "Gdańsk", Terminator::Required));
    ASSERT_TRUE(dm::writeCp1250Field(field, "Łódź", Terminator::Required));
    EXPECT_EQ(field, (Bytes{0xA3, 0xF3, 'd', 0x9F, 0, 0, 0, 0}));
    EXPECT_EQ(dm::readCp1250Field(field), "Łódź");
}

} // namespace
