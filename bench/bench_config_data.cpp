// The configuration as data: a whole configuration exported to JSON and
// imported again, and the fields that differ between two configurations.
#include "cli/ConfigJson.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

dm::Configuration factory()
{
    dm::Configuration c;
    dm::FactoryOptions o;
    // Every byte newConfiguration asks for at random is 3, so each call to factory() gets the same
    // random bytes.
    o.randomBytes = [](std::span<uint8_t> b) { std::fill(b.begin(), b.end(), uint8_t{3}); };
    dm::newConfiguration(c, o);
    return c;
}

// The factory configuration with every input and output named and a few
// hundred other fields changed, as a site's configuration would be.
const dm::Configuration& site()
{
    // Built once, on the first call; BM_ExportImport calls site() on every iteration, so only the
    // first call pays for the build.
    static const dm::Configuration c = [] {
        dm::Configuration cfg = factory();
        std::mt19937 rng(5);
        int n = 0;
        // Each field whose key ends in ".name" gets "Site 1", "Site 2" and so on in visiting
        // order; of the other U8 and U16 fields about one in eight (rng() % 8 == 0) gets a value
        // from min to max, e.g. min 0 and max 10 give rng() % 11, so 0 to 10. Name fields draw no
        // random numbers, since the else branch is not reached for them.
        dm::fields::forEachField([&](const dm::fields::FieldRef& f) {
            const dm::fields::FieldDef& d = *f.def;
            if (f.key.ends_with(".name"))
                dm::fields::setValue(cfg.records(), f, std::string("Site ") + std::to_string(++n));
            else if (rng() % 8 == 0 && (d.kind == dm::fields::Kind::U8 || d.kind == dm::fields::Kind::U16))
                dm::fields::setValue(cfg.records(), f, d.min + static_cast<int64_t>(rng() % static_cast<uint32_t>(d.max - d.min + 1)));
        });
        return cfg;
    }();
    return c;
}

void BM_Export(benchmark::State& state)
{
    const dm::Configuration& c = site();
    for (auto _ : state)
        benchmark::DoNotOptimize(dm::configjson::exportJson(c));
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state)
{
    // Exported once, before the loop, so only the import is timed.
    const std::string json = dm::configjson::exportJson(site());
    const dm::Configuration base = factory();
    for (auto _ : state) {
        // A fresh copy of the factory configuration on each pass, so every import starts from the
        // same base.
        dm::Configuration c = base;
        const auto r = dm::configjson::importJson(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), c,
                                                  dm::Lang::English);
        if (!r.ok())
            state.SkipWithError("import refused the export");
        benchmark::DoNotOptimize(c.records());
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_ExportImport(benchmark::State& state)
{
    const dm::Configuration base = factory();
    for (auto _ : state) {
        const std::string json = dm::configjson::exportJson(site());
        dm::Configuration c = base;
        dm::configjson::importJson(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), c, dm::Lang::English);
        benchmark::DoNotOptimize(c.records());
    }
}
BENCHMARK(BM_ExportImport)->Unit(benchmark::kMillisecond);

void BM_Diff(benchmark::State& state)
{
    const dm::Configuration a = factory();
    const dm::Configuration& b = site();
    std::size_t changes = 0;
    for (auto _ : state) {
        // factory() against site(); the "fields" counter is the number of differences found on the
        // last pass.
        const auto d = dm::fields::diffRecords(a.records(), b.records());
        changes = d.size();
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["fields"] = static_cast<double>(changes);
}
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond);

} // namespace
