// The steady time base, on the real clock: the table's readings step by
// one hundredth, and a delay lasts its time by a steady clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "delaygate/delaygate.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(SteadyClock, ReadingsStepByOneHundredth) {
    // The time left of a long delay counts the table's readings down.
    // Sample for half a second; on a loaded machine some steps are longer,
    // and the finest step seen shows the resolution.
    ASSERT_EQ(Delaygate(0, 360000), -1);
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    int32_t previous = DelaygateRemaining(0);
    int32_t finest = 360000;
    int distinct = 0;
    while (Clock::now() < end) {
        const int32_t left = DelaygateRemaining(0);
        if (left != previous) {
            finest = previous - left < finest ? previous - left : finest;
            ++distinct;
            previous = left;
        }
    }
    Delaygate(0, 0);
    EXPECT_EQ(finest, 1) << "over " << distinct << " distinct readings";
}

TEST(SteadyClock, DelayOfTwentyHundredthsEndsAfterTwoTenthsOfASecond) {
    const auto armed = Clock::now();
    ASSERT_EQ(Delaygate(1, 20), -1);
    while (Delaygate(1, 20) != 0) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - armed).count();
    // Readings are truncated to the hundredth: at least 19 hundredths. The
    // upper margin is for a loaded machine.
    EXPECT_GE(seconds, 0.19);
    EXPECT_LE(seconds, 1.0);
}

} // namespace
