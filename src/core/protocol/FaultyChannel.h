// A byte channel that misbehaves on purpose: it passes reads through and, on
// the way out, drops, corrupts or holds back bytes at seeded random points or
// at planned places, or cuts the line after a number of bytes. Used by the
// robustness tests, the benchmarks and the virtual panel's fault injection.
#pragma once

#include "core/protocol/ByteChannel.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace dm {

// One fault at a chosen place, so that a test can hit exactly the byte it
// means: a byte of the n-th block written (a write of 64 bytes or more, as an
// XMODEM block goes out in one write), or the n-th write of a single control
// byte (an ACK, a NAK, an EOT, a 'C').
struct PlannedFault {
    enum class Kind { Drop, Corrupt, Delay };
    Kind kind = Kind::Drop;
    int controlByte = -1; // -1: a block; else the value of the single byte written
    int occurrence = 0;   // which of them, counted from 0
    int offset = 0;       // byte within the block (0 is its header)
};

struct FaultPlan {
    uint32_t seed = 1;
    // Chances per byte written, in parts per million.
    uint32_t dropPpm = 0;
    uint32_t corruptPpm = 0;
    uint32_t delayPpm = 0;
    int delayMs = 0;              // pause before a delayed byte
    int64_t cutAfterBytes = -1;   // writes fail from this byte on (-1: never)
    std::vector<PlannedFault> planned;

    bool any() const
    {
        return dropPpm > 0 || corruptPpm > 0 || delayPpm > 0 || cutAfterBytes >= 0 || !planned.empty();
    }
};

class FaultyChannel : public ByteChannel {
public:
    FaultyChannel(ByteChannel& inner, const FaultPlan& plan);

    int readByte(int timeoutMs) override { return inner_.readByte(timeoutMs); }
    bool writeBytes(std::span<const uint8_t> bytes) override;
    void purgeInput() override { inner_.purgeInput(); }
    void flushOutput() override { inner_.flushOutput(); }
    void setAbortFlag(const std::atomic<bool>* abort) override { inner_.setAbortFlag(abort); }
    void wake() override { inner_.wake(); }

    // How pauses are taken; tests scale them with their clock.
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }

    struct Counts {
        uint64_t written = 0, dropped = 0, corrupted = 0, delayed = 0;
        uint64_t blocks = 0; // writes of 64 bytes or more
    };
    const Counts& counts() const { return counts_; }

    // Waits are multiplied by the inner channel's scale.
    double timeScale() const override { return inner_.timeScale(); }

private:
    bool hit(uint32_t ppm);
    // The planned fault for byte `index` of this write, if any.
    const PlannedFault* plannedAt(std::span<const uint8_t> bytes, std::size_t index) const;

    ByteChannel& inner_;
    FaultPlan plan_;
    std::mt19937 rng_;
    std::function<void(int)> sleep_;
    Counts counts_;
    std::vector<int> controlCounts_ = std::vector<int>(256, 0);
};

} // namespace dm
