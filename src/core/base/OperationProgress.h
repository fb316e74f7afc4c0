// Progress of one operation with the panel (a configuration read or write,
// an event read, the module check), which may take several transfers and
// waits. The task thread moves it from stage to stage; the window reads one
// percentage that only ever rises and reaches 100 only when the operation
// has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace dm {

class OperationProgress {
public:
    // Writer side (the task's thread).
    void begin();
    // The share [basePct, basePct + spanPct] of the operation follows a
    // transfer's own percentage (`transfer`, reset to 0 here).
    void transfer(double basePct, double spanPct, std::atomic<int>& transfer);
    // The share follows the time spent waiting, reaching its end after
    // `expectedMs` (a wait that may end sooner, such as a result word).
    void waiting(double basePct, double spanPct, int expectedMs);
    // The operation has ended (done or failed): 100.
    void finish();

    // Reader side (any thread): 0–99 while the operation runs, 100 once it
    // has finished; never lower than a value returned before for the same
    // operation.
    int percent() const;

private:
    using Clock = std::chrono::steady_clock;
    enum Kind : uint8_t { Idle, Transfer, Waiting, Done };
    struct Stage {
        Kind kind = Idle;
        uint16_t basePermille = 0;
        uint16_t spanPermille = 0;
        uint32_t expectedMs = 0;
    };
    static uint64_t pack(const Stage& s);
    static Stage unpack(uint64_t v);
    void set(const Stage& s);

    std::atomic<uint64_t> stage_{0};
    std::atomic<int64_t> stageStartNs_{0};
    std::atomic<std::atomic<int>*> transfer_{nullptr};
    std::atomic<uint32_t> generation_{0};
    // Highest percentage handed out for the current generation.
    mutable std::atomic<uint64_t> shown_{0};
};

} // namespace dm
