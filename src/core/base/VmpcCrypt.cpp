/*
 * XORs the buffer in place with a key stream from an identity permutation that is stirred first by
 * the key, then by the IV. The same call with the same key and IV restores the bytes.
 */
#include "core/base/VmpcCrypt.h"

namespace dm {

void VmpcCrypt(std::span<uint8_t> buffer, const VmpcKey& key, const VmpcIv& iv)
{
    if (buffer.empty())
        return;

    uint8_t P[256];
    for (int i = 0; i < 256; ++i)
        P[i] = static_cast<uint8_t>(i);
    uint8_t s = 0;

    // 768 rounds pass over the permutation three times, with the key repeating every 16 bytes.
    for (int m = 0; m < 768; ++m) {
        const uint8_t n = static_cast<uint8_t>(m);
        s = P[static_cast<uint8_t>(s + P[n] + key[m % 16])];
        const uint8_t t = P[n];
        P[n] = P[s];
        P[s] = t;
    }
    for (int m = 0; m < 768; ++m) {
        const uint8_t n = static_cast<uint8_t>(m);
        s = P[static_cast<uint8_t>(s + P[n] + iv[m % 8])];
        const uint8_t t = P[n];
        P[n] = P[s];
        P[s] = t;
    }

    uint8_t n = 0;
    for (uint8_t& b : buffer) {
        s = P[static_cast<uint8_t>(s + P[n])];
        b ^= P[static_cast<uint8_t>(P[P[s]] + 1)];
        const uint8_t t = P[n];
        P[n] = P[s];
        P[s] = t;
        ++n;
    }
}

} // namespace dm
