// Throughput of the codecs on a 40440-byte configuration image.
#include "core/config/ConfigFile.h"
#include "core/config/Configuration.h"
#include "core/base/Crc16.h"
#include "core/protocol/LinkLz.h"
#include "core/base/VmpcCrypt.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A plausible image: named inputs and outputs, a logic script, the rest zero.
dm::Configuration& sampleConfig()
{
    // Built once, on the first call, and shared by every benchmark in this file; BM_PackUnpack
    // packs this same object again on each of its iterations.
    static dm::Configuration c = [] {
        dm::Configuration cfg;
        // A fixed seed, so every run packs the same bytes.
        std::mt19937 rng(1);
        for (int i = 0; i < 32; ++i) {
            // Input i is the 122-byte slice at i × 122 in the INPUT section, so the third input (i
            // = 2) starts at byte 244; the 32 slices cover the first 3904 bytes.
            auto rec = cfg.records()[dm::Sec::INPUT].subspan(static_cast<std::size_t>(i) * 122, 122);
            const std::string name = "Wejscie " + std::to_string(i + 1);
            // Only the characters are copied, with no terminating zero.
            std::memcpy(rec.data(), name.data(), name.size());
            rec[21] = 16;
            rec[23] = 1;
            rec[26] = 0xF4;
            rec[27] = 0x01;
        }
        for (int i = 0; i < 24; ++i) {
            auto rec = cfg.records()[dm::Sec::OUT].subspan(static_cast<std::size_t>(i) * 200, 200);
            const std::string name = "Wyjscie " + std::to_string(i + 1);
            std::memcpy(rec.data(), name.data(), name.size());
            // Byte 40 of each 200-byte output takes a random value, so the outputs are not all
            // alike.
            rec[40] = static_cast<uint8_t>(rng());
        }
        const std::string script = "if (IN1 && !IN2) { OUT1 = 1; } else { OUT1 = 0; }\n";
        auto logic = cfg.records()[dm::Sec::LOGTXT];
        // Only whole copies are written, and the test is strict: with a 120-byte area and a
        // 50-byte script, copies land at 0 and 50, and the one at 100 is skipped since it would
        // end at 150.
        for (std::size_t at = 0; at + script.size() < logic.size(); at += script.size())
            std::memcpy(logic.data() + at, script.data(), script.size());
        // Packed after the records are filled, so the database that image() reads comes from them.
        cfg.packConfiguration();
        return cfg;
    }();
    return c;
}

std::vector<uint8_t> image()
{
    // The bytes go into a new vector, so BM_VmpcCrypt gets a writable copy and the shared
    // configuration is not touched.
    const auto& b = sampleConfig().database().bytes();
    return {b.begin(), b.end()};
}

void BM_Crc16(benchmark::State& state)
{
    const auto img = image();
    for (auto _ : state)
        benchmark::DoNotOptimize(dm::crc16Xmodem(img));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.size()));
}
BENCHMARK(BM_Crc16);

void BM_VmpcCrypt(benchmark::State& state)
{
    auto img = image();
    const auto c = dm::FileCrypto::builtin();
    for (auto _ : state) {
        // Each pass runs the cipher over the previous pass's result; the size never changes, so
        // the byte count below holds.
        dm::VmpcCrypt(img, c.key, c.iv);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.size()));
}
BENCHMARK(BM_VmpcCrypt);

void BM_LzCompress(benchmark::State& state)
{
    const auto img = image();
    // Room for input that does not compress: for the 40440-byte image that is 40440 + 5055 + 32 =
    // 45527 bytes.
    std::vector<uint8_t> out(img.size() + img.size() / 8 + 32);
    std::size_t n = 0;
    for (auto _ : state) {
        n = dm::lzCompress(img, out);
        benchmark::DoNotOptimize(n);
    }
    // Uses the size from the last iteration; an image of 40440 bytes packed to 4044 would show a
    // ratio of 10.
    state.counters["ratio"] = static_cast<double>(img.size()) / static_cast<double>(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.size()));
}
BENCHMARK(BM_LzCompress);

// Worst case: nothing to find, every byte a literal.
void BM_LzCompressRandom(benchmark::State& state)
{
    std::vector<uint8_t> img(dm::kConfigDatabaseSize);
    std::mt19937 rng(5);
    for (auto& b : img)
        b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> out(img.size() + img.size() / 8 + 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(dm::lzCompress(img, out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.size()));
}
BENCHMARK(BM_LzCompressRandom);

void BM_LzDecompress(benchmark::State& state)
{
    const auto img = image();
    std::vector<uint8_t> packed(img.size() + img.size() / 8 + 32);
    // Compressed once, outside the timed loop, and cut to the returned length so decompression
    // reads only the packed stream.
    packed.resize(dm::lzCompress(img, packed));
    std::vector<uint8_t> out(img.size());
    for (auto _ : state) {
        auto r = dm::lzDecompress(packed, out);
        benchmark::DoNotOptimize(r);
    }
    // Measured against the image produced, as the link sees it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.size()));
}
BENCHMARK(BM_LzDecompress);

void BM_PackUnpack(benchmark::State& state)
{
    dm::Configuration& c = sampleConfig();
    for (auto _ : state) {
        c.packConfiguration();
        benchmark::DoNotOptimize(c.unpackConfiguration());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dm::kConfigDatabaseSize));
}
BENCHMARK(BM_PackUnpack);

void BM_FileSaveImageAndLoad(benchmark::State& state)
{
    dm::Configuration& c = sampleConfig();
    const auto crypto = dm::FileCrypto::builtin();
    for (auto _ : state) {
        const auto file = dm::buildConfigurationFile(c, crypto);
        dm::Configuration target;
        benchmark::DoNotOptimize(dm::loadConfigurationBytes(target, file, crypto));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dm::kRpnFileSize));
}
BENCHMARK(BM_FileSaveImageAndLoad);

} // namespace
