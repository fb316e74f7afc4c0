// The communication task against the virtual panel with bytes dropped and
// damaged at random in both directions, in memory and unpaced, every wait
// of both sides scaled down together. For each fault rate, a run of mixed
// operations (identify + status, configuration read, event read,
// configuration write, in turn); each is counted as done, failed, done with
// wrong data, or hung, and timed.
//
//   dm_bench_link_faults [runs per rate] [time scale] [rate ...]
//   (defaults: 1000 runs, scale 0.1, rates 1/10000 and 1/1000)
#include "support/LinkSoak.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace dm;
using namespace dm::test;

namespace {

struct Tally {
    int runs = 0, ok = 0, failed = 0, wrong = 0, hung = 0, retried = 0;
    double seconds = 0;
};

void row(const char* rate, const char* op, const Tally& t, double scale)
{
    // Mean time in the protocol's own time: real time divided by the scale.
    std::printf("%-8s %-16s %5d %5d %6d %10d %5d %7d %8.2f %7.3f %%\n", rate, op, t.runs, t.ok, t.failed, t.wrong, t.hung,
                t.retried, t.runs ? t.seconds / t.runs / scale : 0.0, t.runs ? 100.0 * t.ok / t.runs : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const double scale = argc > 2 ? std::atof(argv[2]) : 0.1;
    std::vector<uint32_t> rates;
    for (int i = 3; i < argc; ++i)
        rates.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
    if (rates.empty())
        rates = {100, 1000};

    const SoakOp ops[] = {SoakOp::IdentifyStatus, SoakOp::ReadConfig, SoakOp::ReadEvents, SoakOp::WriteConfig};
    std::printf("in memory, unpaced, waits scaled by %.2f; %d runs per rate; faults each way, half dropped, half damaged\n",
                scale, runs);
    std::printf("%-8s %-16s %5s %5s %6s %10s %5s %7s %8s %9s\n", "rate", "operation", "runs", "ok", "failed", "wrong-data",
                "hangs", "retried", "mean s", "ok");
    for (uint32_t ppm : rates) {
        const std::string rate = ppm == 0 ? std::string("none") : "1/" + std::to_string(1000000 / ppm);
        std::map<SoakOp, Tally> tally;
        for (int i = 0; i < runs; ++i) {
            const SoakOp op = ops[i % 4];
            SoakOptions o;
            o.faultPpm = ppm;
            o.seed = static_cast<uint32_t>(1 + i + 100000 * ppm);
            o.timeScale = scale;
            const SoakResult r = runSoak(op, o);
            Tally& t = tally[op];
            ++t.runs;
            t.ok += r.ok && !r.wrongData;
            t.failed += !r.ok && !r.wrongData && !r.hung;
            t.wrong += r.wrongData;
            t.hung += r.hung;
            t.retried += r.retries > 0;
            t.seconds += r.seconds;
            if (!r.ok || r.wrongData || r.hung)
                std::fprintf(stderr, "run %d (%s, seed %u): %s%s%s after %.2f s, %d retries\n", i, soakOpName(op), o.seed,
                             r.ok ? "" : "failed", r.wrongData ? " WRONG DATA" : "", r.hung ? " HUNG" : "", r.seconds,
                             r.retries);
        }
        Tally all;
        for (const SoakOp op : ops) {
            const Tally& t = tally[op];
            row(rate.c_str(), soakOpName(op), t, scale);
            all.runs += t.runs;
            all.ok += t.ok;
            all.failed += t.failed;
            all.wrong += t.wrong;
            all.hung += t.hung;
            all.retried += t.retried;
            all.seconds += t.seconds;
        }
        row(rate.c_str(), "all", all, scale);
    }
    return 0;
}
