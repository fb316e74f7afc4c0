// A byte channel that misbehaves on purpose: it passes reads through and, on
// the way out, drops, corrupts or holds back bytes at seeded random points,
// or cuts the line after a number of bytes. Used by the robustness tests and
// by the virtual panel's fault injection.
#pragma once

#include "ByteChannel.h"

#include <cstdint>
#include <functional>
#include <random>

namespace dm {

struct FaultPlan {
    uint32_t seed = 1;
    // Chances per byte written, in parts per million.
    uint32_t dropPpm = 0;
    uint32_t corruptPpm = 0;
    uint32_t delayPpm = 0;
    int delayMs = 0;              // pause before a delayed byte
    int64_t cutAfterBytes = -1;   // writes fail from this byte on (-1: never)
};

class FaultyChannel : public ByteChannel {
public:
    FaultyChannel(ByteChannel& inner, const FaultPlan& plan);

    int readByte(int timeoutMs) override { return inner_.readByte(timeoutMs); }
    bool writeBytes(std::span<const uint8_t> bytes) override;
    void purgeInput() override { inner_.purgeInput(); }
    void flushOutput() override { inner_.flushOutput(); }

    // How pauses are taken; tests scale them with their clock.
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }

    struct Counts {
        uint64_t written = 0, dropped = 0, corrupted = 0, delayed = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    bool hit(uint32_t ppm);

    ByteChannel& inner_;
    FaultPlan plan_;
    std::mt19937 rng_;
    std::function<void(int)> sleep_;
    Counts counts_;
};

} // namespace dm
