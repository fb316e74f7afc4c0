// Little-endian field access on byte buffers. Every binary layout of the panel
// and of the files is little-endian; we never overlay structs on the buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dm {

inline uint16_t getU16(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

inline uint32_t getU32(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8)
         | (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

inline void putU16(std::span<uint8_t> b, std::size_t off, uint16_t v)
{
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void putU32(std::span<uint8_t> b, std::size_t off, uint32_t v)
{
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
    b[off + 2] = static_cast<uint8_t>(v >> 16);
    b[off + 3] = static_cast<uint8_t>(v >> 24);
}

} // namespace dm
