// Polls allocate nothing, on the real clock, in every kind of poll.
#include <gtest/gtest.h>

#include "delaygate/delay_slots.h"

extern "C" unsigned long delaygate_test_allocations(void);

namespace {

TEST(PollAllocation, NoKindOfPollTouchesTheHeap) {
    Delaygate(0, 1); // first use: the C library may set up its time zone
    const unsigned long before = delaygate_test_allocations();
    for (int i = 0; i < 20000; ++i) {
        Delaygate(i % 100, 1 + i % 7);  // arms, runs, runs out
        Delaygate(i % 100, 0);          // cancel
        Delaygate(100 + i, 5);          // out of range
        Delaygate(i % 100, -1);         // unusable delay
        (void)ClockHundredths(ReadClock());
    }
    EXPECT_EQ(delaygate_test_allocations(), before);
}

} // namespace
