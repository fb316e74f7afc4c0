// The progress of an operation over several transfers and waits.
#include "core/base/OperationProgress.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dm;

TEST(OperationProgress, RisesOverTheStagesAndEndsAtAHundred)
{
    OperationProgress p;
    std::atomic<int> transfer{100}; // what the previous transfer left behind
    p.begin();
    EXPECT_EQ(p.percent(), 0);
    p.transfer(0, 10, transfer);
    EXPECT_EQ(transfer.load(), 0); // a stale 100 is not taken for this stage's
    EXPECT_EQ(p.percent(), 0);
    transfer = 50;
    EXPECT_EQ(p.percent(), 5);
    transfer = 100;
    EXPECT_EQ(p.percent(), 10);
    p.transfer(10, 80, transfer);
    transfer = 100;
    EXPECT_EQ(p.percent(), 90);
    // A transfer that ends short of its 100 (a compressed reply) and a wait:
    p.transfer(90, 5, transfer);
    transfer = 20;
    EXPECT_EQ(p.percent(), 91);
    p.waiting(95, 10, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(p.percent(), 99); // full only when the operation has ended
    p.finish();
    EXPECT_EQ(p.percent(), 100);

    // The next operation starts from nothing again; a stage that reads lower
    // than what was shown does not make the bar go back.
    p.begin();
    EXPECT_EQ(p.percent(), 0);
    p.transfer(0, 50, transfer);
    transfer = 80;
    EXPECT_EQ(p.percent(), 40);
    p.transfer(20, 10, transfer);
    EXPECT_EQ(p.percent(), 40);
}
