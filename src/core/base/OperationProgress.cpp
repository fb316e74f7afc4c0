/*
 * Turns stages set by the task thread into one rising percentage that any thread may read. Each
 * stage is packed into one 64-bit atomic, so a reader never pairs one stage's kind with another's
 * range. percent() maps the stage's share to 0–99 and ratchets it through shown_, which is keyed
 * by the generation that begin() bumps.
 */
#include "core/base/OperationProgress.h"

#include <algorithm>
#include <cmath>

namespace dm {

namespace {
// Tenths of a percent, rounded and held to 0–1000: 37.26 gives 373, and -5 gives 0.
uint16_t permille(double pct)
{
    return static_cast<uint16_t>(std::clamp(std::lround(pct * 10.0), 0L, 1000L));
}
} // namespace

uint64_t OperationProgress::pack(const Stage& s)
{
    // Bits 0–7 hold the kind, 8–23 the base, 24–39 the span, and 40–63 the expected wait.
    return static_cast<uint64_t>(s.kind) | static_cast<uint64_t>(s.basePermille) << 8
         | static_cast<uint64_t>(s.spanPermille) << 24 | static_cast<uint64_t>(s.expectedMs) << 40;
}

OperationProgress::Stage OperationProgress::unpack(uint64_t v)
{
    Stage s;
    s.kind = static_cast<Kind>(v & 0xFF);
    s.basePermille = static_cast<uint16_t>((v >> 8) & 0xFFFF);
    s.spanPermille = static_cast<uint16_t>((v >> 24) & 0xFFFF);
    s.expectedMs = static_cast<uint32_t>(v >> 40);
    return s;
}

void OperationProgress::set(const Stage& s)
{
    // The start time is stored before the stage, so a reader that sees a new Waiting stage
    // measures from that stage's start.
    stageStartNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    stage_ = pack(s);
}

void OperationProgress::begin()
{
    ++generation_;
    transfer_ = nullptr;
    set(Stage{});
}

void OperationProgress::transfer(double basePct, double spanPct, std::atomic<int>& t)
{
    // Reset before the stage is published: a reader that sees the new stage
    // never combines it with the previous transfer's 100.
    t = 0;
    transfer_ = &t;
    set(Stage{Transfer, permille(basePct), permille(spanPct), 0});
}

// expectedMs is raised to at least 1, so percent() never divides by zero.
void OperationProgress::waiting(double basePct, double spanPct, int expectedMs)
{
    set(Stage{Waiting, permille(basePct), permille(spanPct), static_cast<uint32_t>(std::max(expectedMs, 1))});
}

void OperationProgress::finish() { set(Stage{Done, 1000, 0, 0}); }

int OperationProgress::percent() const
{
    const uint32_t gen = generation_.load();
    const Stage s = unpack(stage_.load());
    double fraction = 0.0; // of the stage's span
    switch (s.kind) {
    case Idle: break;
    case Done: return 100;
    case Transfer: {
        const std::atomic<int>* t = transfer_.load();
        // Only the counter's address is kept, so the caller's atomic must outlive the Transfer
        // stage.
        fraction = t ? std::clamp(t->load(), 0, 100) / 100.0 : 0.0;
        break;
    }
    case Waiting: {
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        const double ms = static_cast<double>(now - stageStartNs_.load()) / 1e6;
        fraction = std::clamp(ms / s.expectedMs, 0.0, 1.0);
        break;
    }
    }
    // Example: base 300, span 400 and a transfer at 50 give 500 permille, which is 50 %. The
    // result stays at or below 99 until finish().
    const double permilleNow = s.basePermille + s.spanPermille * fraction;
    const int pct = std::clamp(static_cast<int>(permilleNow / 10.0), 0, 99);
    // Never lower than what this operation has shown (the stages may be read
    // half-way through a change); the generation keeps operations apart.
    uint64_t seen = shown_.load();
    for (;;) {
        const uint32_t seenGen = static_cast<uint32_t>(seen >> 32);
        const int seenPct = static_cast<int>(seen & 0xFFFFFFFF);
        if (seenGen == gen && seenPct >= pct)
            return seenPct;
        const uint64_t want = static_cast<uint64_t>(gen) << 32 | static_cast<uint32_t>(pct);
        // A failed exchange reloads seen and tests it again, so another reader's higher value for
        // the same generation wins.
        if (shown_.compare_exchange_weak(seen, want))
            return pct;
    }
}

} // namespace dm
