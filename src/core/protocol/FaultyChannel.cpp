/*
 * Wraps another channel and damages only what is written: each outgoing byte meets the line cut,
 * then a planned fault for its place, then the seeded random rates, and the bytes that survive go
 * to the inner channel in runs. Block and control-byte counters move at the end of a write, so a
 * planned fault is matched against the writes before it.
 */
#include "core/protocol/FaultyChannel.h"

#include <chrono>
#include <thread>
#include <vector>

namespace dm {

namespace {
// What a block write is: an XMODEM block is at least 64 data bytes.
constexpr std::size_t kBlockWrite = 64;
} // namespace

FaultyChannel::FaultyChannel(ByteChannel& inner, const FaultPlan& plan)
    : inner_(inner)
    , plan_(plan)
    , rng_(plan.seed)
    , sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

bool FaultyChannel::hit(uint32_t ppm)
{
    // The generator is drawn only for a nonzero rate, so turning on another rate shifts the random
    // faults of a seed; 1000 ppm hits about one byte in a thousand.
    return ppm > 0 && std::uniform_int_distribution<uint32_t>(0, 999999)(rng_) < ppm;
}

const PlannedFault* FaultyChannel::plannedAt(std::span<const uint8_t> bytes, std::size_t index) const
{
    const bool block = bytes.size() >= kBlockWrite;
    // Writes of 2 to 63 bytes never carry a planned fault.
    if (!block && bytes.size() != 1)
        return nullptr;
    for (const PlannedFault& f : plan_.planned) {
        if (block) {
            if (f.controlByte < 0 && f.occurrence == static_cast<int>(counts_.blocks)
                && f.offset == static_cast<int>(index))
                return &f;
        } else if (f.controlByte == bytes[0] && f.occurrence == controlCounts_[bytes[0]]) {
            return &f;
        }
    }
    return nullptr;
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
    bool ok = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        // With cutAfterBytes 10 the first ten bytes pass; the eleventh, and every later non-empty
        // write, fails after sending what was gathered.
        if (plan_.cutAfterBytes >= 0 && static_cast<int64_t>(counts_.written) >= plan_.cutAfterBytes) {
            flush();
            return false;
        }
        ++counts_.written;
        const PlannedFault* planned = plan_.planned.empty() ? nullptr : plannedAt(bytes, i);
        if ((planned && planned->kind == PlannedFault::Kind::Drop) || hit(plan_.dropPpm)) {
            ++counts_.dropped;
            continue;
        }
        if ((planned && planned->kind == PlannedFault::Kind::Corrupt) || hit(plan_.corruptPpm)) {
            ++counts_.corrupted;
            // A planned fault flips a fixed pattern, so the damage is the
            // same in every run.
            b ^= planned ? uint8_t{0x5A} : static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng_));
        }
        if ((planned && planned->kind == PlannedFault::Kind::Delay) || hit(plan_.delayPpm)) {
            ++counts_.delayed;
            // Bytes gathered so far go out before the pause, so the delayed byte reaches the inner
            // channel in a later write.
            if (!flush()) {
                ok = false;
                break;
            }
            sleep_(plan_.delayMs);
        }
        out.push_back(b);
    }
    if (bytes.size() >= kBlockWrite)
        ++counts_.blocks;
    else if (bytes.size() == 1)
        ++controlCounts_[bytes[0]];
    return flush() && ok;
}

} // namespace dm
