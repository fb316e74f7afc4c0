/*
 * Computes the CRC one byte at a time from a 256-entry table that makeTable builds at compile
 * time; each entry is one byte shifted through eight polynomial steps.
 */
#include "core/base/Crc16.h"

#include <array>

namespace dm {
namespace {

constexpr std::array<uint16_t, 256> makeTable()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}

constexpr auto kTable = makeTable();

} // namespace

// With no reflection and no final XOR, passing an earlier result as crc continues one checksum
// across several spans.
uint16_t crc16Xmodem(std::span<const uint8_t> data, uint16_t crc)
{
    for (uint8_t b : data)
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

uint16_t configCrc16(const uint8_t* data, long length)
{
    if (length <= 0 || data == nullptr)
        return 0;
    return crc16Xmodem({data, static_cast<std::size_t>(length)});
}

} // namespace dm
