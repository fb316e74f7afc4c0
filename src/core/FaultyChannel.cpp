/*
 * Wraps another byte channel and disturbs only writes, deciding each byte's fate by seeded random
 * draws: drop, corrupt (XOR with a value from 1 to 255) or delay. A write can also fail once a set
 * byte count is reached. Kept bytes pass to the inner channel in runs, split at each delay. Reads,
 * purges and flushes pass straight through.
 */
#include "FaultyChannel.h"

#include <chrono>
#include <thread>
#include <vector>

namespace dm {

FaultyChannel::FaultyChannel(ByteChannel& inner, const FaultPlan& plan)
    : inner_(inner)
    , plan_(plan)
    , rng_(plan.seed)
    , sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

bool FaultyChannel::hit(uint32_t ppm)
{
    // Draws from 0 to 999999, so 250000 ppm hits about one byte in four. A zero chance takes no
    // draw at all, so a disabled fault leaves the seeded sequence of the other faults unchanged.
    return ppm > 0 && std::uniform_int_distribution<uint32_t>(0, 999999)(rng_) < ppm;
}

bool FaultyChannel::writeBytes(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> out;
    out.reserve(bytes.size());
    auto flush = [&] {
        const bool ok = out.empty() || inner_.writeBytes(out);
        out.clear();
        return ok;
    };
    for (uint8_t b : bytes) {
        // The count includes dropped bytes and carries across calls. Bytes kept before the cut
        // still reach the inner channel, but the call reports failure.
        if (plan_.cutAfterBytes >= 0 && static_cast<int64_t>(counts_.written) >= plan_.cutAfterBytes) {
            flush();
            return false;
        }
        ++counts_.written;
        if (hit(plan_.dropPpm)) {
            ++counts_.dropped;
            continue;
        }
        if (hit(plan_.corruptPpm)) {
            ++counts_.corrupted;
            b ^= static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng_));
        }
        if (hit(plan_.delayPpm)) {
            ++counts_.delayed;
            if (!flush())
                return false;
            sleep_(plan_.delayMs);
        }
        out.push_back(b);
    }
    return flush();
}

} // namespace dm
