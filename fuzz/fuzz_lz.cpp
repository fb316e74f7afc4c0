// Decompressor fed with anything: it must never read or write out of bounds,
// and whatever it accepts must survive a compress/decompress round trip.
#include "core/protocol/LinkLz.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks a capacity, so small and exact capacities are hit too.
    if (size == 0)
        return 0;
    const std::size_t capacity = data[0] == 0 ? 40440 : data[0] * 16u;
    std::vector<uint8_t> out(capacity);
    const dm::LzResult r = dm::lzDecompress({data + 1, size - 1}, out);
    if (!r.ok() || r.length == 0)
        return 0;
    if (r.length > capacity)
        std::abort();

    std::vector<uint8_t> packed(r.length + r.length / 8 + 32);
    const std::size_t n = dm::lzCompress({out.data(), r.length}, packed);
    if (n == 0)
        std::abort(); // the buffer above always suffices
    std::vector<uint8_t> back(r.length);
    const dm::LzResult again = dm::lzDecompress({packed.data(), n}, back);
    if (!again.ok() || again.length != r.length || std::memcmp(back.data(), out.data(), r.length) != 0)
        std::abort();
    return 0;
}
