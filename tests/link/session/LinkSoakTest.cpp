// The communication task against the virtual panel with bytes dropped and
// damaged in both directions at 1 in 1000: a short run of the fault-rate
// benchmark (bench/bench_link_faults.cpp runs it at length).
#include "support/LinkSoak.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::test;

TEST(LinkSoak, MixedOperationsAtOneFaultInAThousandBytes)
{
    const SoakOp ops[] = {SoakOp::IdentifyStatus, SoakOp::ReadConfig, SoakOp::ReadEvents, SoakOp::WriteConfig};
    int ok = 0, retried = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        SoakOptions o;
        o.faultPpm = 1000;
        o.seed = 7000 + i;
        o.events = 100;
        const SoakOp op = ops[i % 4];
        SCOPED_TRACE(std::string(soakOpName(op)) + ", seed " + std::to_string(o.seed));
        const SoakResult r = runSoak(op, o);
        EXPECT_FALSE(r.wrongData);
        EXPECT_FALSE(r.hung);
        ok += r.ok && !r.wrongData;
        retried += r.retries > 0;
        std::printf("%-16s seed %u: %s, %.2f s, %d retries\n", soakOpName(op), o.seed, r.ok ? "ok" : "FAILED", r.seconds,
                    r.retries);
    }
    // At this rate most operations meet a fault; nearly all get through.
    EXPECT_GE(ok, 30);
    EXPECT_GT(retried + ok, 0);
}
