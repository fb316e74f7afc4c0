// Small builders for test images.
#pragma once

#include "core/config/ConfigFile.h"
#include "core/config/Configuration.h"

#include <cstdint>
#include <random>
#include <vector>

namespace dm::test {

inline std::vector<uint8_t> randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Fills every record with pseudo-random bytes (seeded, so failures repeat).
inline void fillRecords(WorkingRecords& r, unsigned seed)
{
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < kSectionCount; ++i)
        for (auto& b : r[static_cast<Sec>(i)])
            b = static_cast<uint8_t>(rng());
    for (auto& b : r.keyfobs())
        b = static_cast<uint8_t>(rng());
    for (auto& b : r.ntpHost())
        b = static_cast<uint8_t>(rng());
}

inline void fillScreen(std::span<uint8_t> s, unsigned seed)
{
    std::mt19937 rng(seed);
    for (auto& b : s)
        b = static_cast<uint8_t>(rng());
}

// A configuration with random records, screen and board ID, packed.
inline Configuration packedConfig(unsigned seed)
{
    Configuration c;
    fillRecords(c.records(), seed);
    fillScreen(c.screen(), seed + 1);
    const char id[] = "0123456789ABCDEF";
    std::copy(id, id + 16, c.boardId().begin());
    c.panelVersions() = {23, 10, 0};
    c.resetDatabase();
    c.packConfiguration();
    return c;
}

// The file image of a database as given (no pack, no CRC fix-up).
inline std::vector<uint8_t> rpnOf(const ConfigDatabase& d, std::span<const uint8_t> screen, const BoardId& id,
                                  const FileCrypto& crypto = FileCrypto::builtin())
{
    Configuration c;
    c.database() = d;
    c.setScreen(screen);
    c.boardId() = id;
    return buildConfigurationFile(c, crypto);
}

} // namespace dm::test
