// XMODEM blocks per second through the in-memory channel pair: the cost of
// the transfer layer itself, without any device underneath.
#include "core/protocol/MemoryChannel.h"
#include "core/protocol/Xmodem.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

// The payload is a fixed byte pattern and the receive buffer is exactly its length, so the
// receiver has no spare room.
void BM_XmodemInMemory(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::vector<uint8_t> payload(length, 0x5A);
    std::vector<uint8_t> buffer(length);
    int64_t blocks = 0;
    for (auto _ : state) {
        // Each iteration gets a fresh channel pair and endpoints, so no bytes carry over from the
        // previous transfer, and their setup cost is part of the measured time.
        auto [a, b] = dm::makeMemoryChannelPair();
        dm::Xmodem sender(*a), receiver(*b);
        // The receiver runs on its own thread because both ends wait on each other. The join
        // before the next iteration keeps the buffer and channels alive while that thread uses
        // them.
        std::thread t([&] { receiver.xmodemReceive(buffer); });
        const int sent = sender.xmodemSend(payload);
        t.join();
        // Adds the value returned by xmodemSend, integer-divided by the block size chosen for this
        // payload length.
        blocks += sent / static_cast<int>(dm::xmodemBlockSize(length));
    }
    // kIsRate divides the total by the elapsed time to give blocks per second. UseRealTime makes
    // that wall time, since the work is spread over two threads.
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_XmodemInMemory)->Arg(64)->Arg(1000)->Arg(40440)->Arg(96000)->UseRealTime();

void BM_FastBlockInMemory(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::vector<uint8_t> payload(length, 0x5A);
    std::vector<uint8_t> buffer(length);
    for (auto _ : state) {
        auto [a, b] = dm::makeMemoryChannelPair();
        dm::Xmodem sender(*a), receiver(*b);
        // The sender's sleep hook becomes a no-op, so any waits inside fastBlockSend take no time.
        sender.setSleep([](int) {});
        std::thread t([&] { receiver.fastBlockReceive(buffer); });
        sender.fastBlockSend(payload);
        t.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_FastBlockInMemory)->Arg(40440)->UseRealTime();

} // namespace
