// Rendering a full event store (1500 records) into the grid's texts and into
// the CSV export.
#include "core/events/Events.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <memory>
#include <random>

namespace {

// A plausible log: arming by named users, line alarms, temperatures,
// humidity, IP logins, module troubles, script errors, free texts.
const dm::EventStore& fullStore()
{
    // Built once, on the first call, held through a static unique_ptr and shared by both
    // benchmarks.
    static const auto store = [] {
        auto s = std::make_unique<dm::EventStore>();
        std::mt19937 rng(7);
        const uint8_t codes[] = {1, 2, 3, 4, 7, 20, 26, 31, 37, 40, 81, 85, 88, 97, 101, 113, 117, 118, 119, 126};
        for (int i = 0; i < dm::kMaxEvents; ++i) {
            // Record i starts i × kEventRecordSize bytes into the flat record array.
            uint8_t* r = s->records.data() + static_cast<std::size_t>(i) * dm::kEventRecordSize;
            const uint8_t code = codes[rng() % std::size(codes)];
            // The first eight bytes: a 0, 23, then values in 1–12, 1–28, 0–23, 0–59 and 0–59, and
            // last the event code.
            const uint8_t date[] = {0, 23, static_cast<uint8_t>(1 + rng() % 12), static_cast<uint8_t>(1 + rng() % 28),
                                    static_cast<uint8_t>(rng() % 24), static_cast<uint8_t>(rng() % 60),
                                    static_cast<uint8_t>(rng() % 60), code};
            std::memcpy(r, date, sizeof date);
            // Defaults for bytes 9 and 10; the branches below overwrite them for some codes.
            r[9] = static_cast<uint8_t>(rng() % 8);
            r[10] = static_cast<uint8_t>(rng() % 4);
            if (code == 3 || code == 4) {
                r[9] = 3;
                const char name[] = "Zażółć Gęślą, \"Jaźń\"";
                std::memcpy(r + 12, name, sizeof name - 1);
            } else if (code == 81 || code == 85 || code == 126) {
                // A value from 18.0 to 27.9 in steps of 0.1, as rng() % 100 gives 0 to 99; its bit
                // pattern goes into bytes 10 to 13, lowest byte first.
                const uint32_t f = std::bit_cast<uint32_t>(18.0f + static_cast<float>(rng() % 100) / 10.0f);
                for (int k = 0; k < 4; ++k)
                    r[10 + k] = static_cast<uint8_t>(f >> (8 * k));
            } else if (code == 118) {
                const char text[] = "Brama garażowa otwarta, wejście nr 3";
                // The text starts at byte 9, over the values written to bytes 9 and 10 above.
                std::memcpy(r + 9, text, sizeof text - 1);
            } else if (code == 119) {
                r[11] = 10, r[12] = 1, r[13] = 168, r[14] = 192;
            }
        }
        // Set after every record is written, so it replaces the 0 the first record's opening byte
        // received.
        s->records[0] = 0xFF;
        s->count = dm::kMaxEvents;
        return s;
    }();
    return *store;
}

void BM_DecodeAndRender1500(benchmark::State& state)
{
    const auto& store = fullStore();
    // The argument is cast straight to dm::Lang, so the benchmark runs once for each value
    // registered with Arg.
    const auto lang = static_cast<dm::Lang>(state.range(0));
    for (auto _ : state) {
        auto rows = store.rows(lang);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * dm::kMaxEvents);
}
BENCHMARK(BM_DecodeAndRender1500)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DecodeRenderAndCsv1500(benchmark::State& state)
{
    const auto& store = fullStore();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Both the rows and the CSV are built on each pass; csv_bytes reports the size from the
        // last pass.
        const auto rows = store.rows(dm::Lang::Polish);
        const std::string csv = dm::eventsCsv(rows, dm::Lang::Polish);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    state.SetItemsProcessed(state.iterations() * dm::kMaxEvents);
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DecodeRenderAndCsv1500)->Unit(benchmark::kMillisecond);

} // namespace
