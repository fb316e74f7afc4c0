/*
 * Implements the link's LZ coder. lzCompress walks the input once, proposing match candidates from
 * a hash table of recent positions; lzDecompress replays the flag groups, checking every item
 * against both spans.
 */
#include "core/protocol/LinkLz.h"

#include <array>
#include <cstring>

namespace dm {

std::size_t lzCompress(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const std::size_t n = input.size();
    const std::size_t cap = output.size();
    if (n == 0 || cap < 17)
        return 0;

    std::array<uint16_t, 1024> table{};
    const uint8_t* in = input.data();
    uint8_t* out = output.data();
    // A group takes at most 17 bytes (flag byte plus eight two-byte matches); with capacity 100 a
    // group may start at output 82 but not at 83.
    const std::size_t groupLimit = cap - 17;
    // Positions at or below this one may start a match (p <= n - 66).
    const bool anyMatches = n >= kLzMaxMatch;
    const std::size_t lastMatchPos = anyMatches ? n - kLzMaxMatch : 0;

    std::size_t p = 0;
    std::size_t o = 0;
    std::size_t flagPos = 0;
    unsigned item = 8;

    while (p < n) {
        if (item == 8) {
            if (o >= groupLimit)
                return 0;
            flagPos = o;
            out[o++] = 0;
            item = 0;
        }

        bool matched = false;
        if (anyMatches && p <= lastMatchPos) {
            const uint32_t k = (uint32_t(in[p]) << 16) | (uint32_t(in[p + 1]) << 8) | in[p + 2];
            // The hash keeps 10 bits and its slot remembers the last position that hashed there;
            // the distance is taken modulo 1024, so an old or colliding slot only proposes a
            // candidate that the comparison below accepts or rejects.
            uint32_t h = k + (k >> 9);
            h = (h + (h >> 5)) & 0x3FF;
            const uint16_t p16 = static_cast<uint16_t>(p);
            const std::size_t d = static_cast<uint16_t>(p16 - table[h]) & 0x3FF;
            table[h] = p16;
            // d <= p keeps the candidate inside the input; three bytes must agree because
            // kLzMinMatch is the shortest length the stream can encode.
            if (d != 0 && d <= p && in[p - d] == in[p] && in[p - d + 1] == in[p + 1]
                && in[p - d + 2] == in[p + 2]) {
                std::size_t len = kLzMinMatch;
                while (len < kLzMaxMatch && in[p - d + len] == in[p + len])
                    ++len;
                out[flagPos] = static_cast<uint8_t>(out[flagPos] | (1u << item));
                // Example: length 10, offset 300 gives A = (7 << 2) | 1 = 29 and B = 300 & 0xFF =
                // 44.
                out[o++] = static_cast<uint8_t>(((len - kLzMinMatch) << 2) | (d >> 8));
                out[o++] = static_cast<uint8_t>(d & 0xFF);
                p += len;
                matched = true;
            }
        }
        if (!matched)
            out[o++] = in[p++];
        ++item;
    }
    return o;
}

LzResult lzDecompress(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const uint8_t* in = input.data();
    const std::size_t n = input.size();
    uint8_t* out = output.data();
    const std::size_t cap = output.size();
    std::size_t i = 0;
    std::size_t o = 0;

    while (i < n) {
        const unsigned flags = in[i++];
        // The i < n test ends the last group early, so unused flag bits after the final item are
        // ignored.
        for (unsigned bit = 0; bit < 8 && i < n; ++bit) {
            if (flags & (1u << bit)) {
                if (n - i < 2)
                    return {LzStatus::InputTruncated, o};
                const unsigned a = in[i];
                const unsigned b = in[i + 1];
                i += 2;
                // The same example read back: A 29, B 44 give length 7 + 3 = 10 and offset (1 <<
                // 8) | 44 = 300.
                const std::size_t len = (a >> 2) + kLzMinMatch;
                const std::size_t off = ((a & 3u) << 8) | b;
                if (off == 0 || off > o)
                    return {LzStatus::MatchBeforeStart, o};
                if (len > cap - o)
                    return {LzStatus::OutputOverflow, o};
                // Byte by byte: a match may overlap the bytes it produces.
                for (std::size_t j = 0; j < len; ++j, ++o)
                    out[o] = out[o - off];
            } else {
                if (o >= cap)
                    return {LzStatus::OutputOverflow, o};
                out[o++] = in[i++];
            }
        }
    }
    return {LzStatus::Ok, o};
}

const char* lzStatusText(LzStatus status)
{
    switch (status) {
    case LzStatus::Ok: return "ok";
    case LzStatus::MatchBeforeStart: return "match reaches before the start of the output";
    case LzStatus::InputTruncated: return "compressed stream ends inside an item";
    case LzStatus::OutputOverflow: return "decompressed data exceeds the capacity";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

} // namespace dm
