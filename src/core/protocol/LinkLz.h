// The link's LZ codec: a byte-oriented LZ77 coder with a 1024-byte window.
// The panel decompresses what lzCompress produces (configuration write) and
// sends images that lzDecompress must take apart (configuration read), so the
// stream format and the compressor's choices are fixed by the firmware.
//
// Stream: groups of one flag byte and up to 8 items. Flag bit k (bit 0 first)
// tells item k: 0 = literal byte, 1 = match of two bytes
//   A = ((length - 3) << 2) | (offset >> 8),  B = offset & 0xFF,
// length 3..66, offset 1..1023 back from the current output position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dm {

inline constexpr std::size_t kLzMinMatch = 3;
inline constexpr std::size_t kLzMaxMatch = 66;
inline constexpr std::size_t kLzWindow = 1024;

// Compresses `input` into `output`. Returns the compressed length, or 0 when
// the output would not fit: a new group is refused once the output has reached
// (capacity - 17) bytes, which leaves room for one full group.
std::size_t lzCompress(std::span<const uint8_t> input, std::span<uint8_t> output);

enum class LzStatus {
    Ok,
    MatchBeforeStart, // offset reaches before the first output byte (or is 0)
    InputTruncated,   // a match item is cut by the end of the input
    OutputOverflow,   // a literal or a copy would pass the output capacity
};

struct LzResult {
    LzStatus status = LzStatus::Ok;
    std::size_t length = 0; // bytes written to the output (valid when Ok)
    bool ok() const { return status == LzStatus::Ok; }
};

// Decompresses exactly the bytes of `input` (the caller bounds it by what
// really arrived) into `output`, never reading or writing past either span.
LzResult lzDecompress(std::span<const uint8_t> input, std::span<uint8_t> output);

const char* lzStatusText(LzStatus status);

} // namespace dm
