// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
// Used for the configuration database and for every transfer block of the link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dm {

uint16_t crc16Xmodem(std::span<const uint8_t> data, uint16_t crc = 0);

// The database flavour: a length of zero or less gives 0. The length is signed
// because callers derive it from a size field read from a file.
uint16_t configCrc16(const uint8_t* data, long length);

} // namespace dm
