// What the heap sees of polls on the real clock. Each test wants the
// process to itself (ctest runs every test in its own), since the first
// local-time conversion of the process is what they look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <ctime>

#include "delaygate/delaygate.h"

extern "C" unsigned long delaygate_test_allocations(void);

namespace {

unsigned long AllocationsOf(void (*run)()) {
    const unsigned long before = delaygate_test_allocations();
    run();
    return delaygate_test_allocations() - before;
}

void EveryKindOfPoll() {
    for (int i = 0; i < 20000; ++i) {
        Delaygate(i % 100, 1 + i % 7); // arms, runs, runs out
        Delaygate(i % 100, 0);         // cancel
        Delaygate(100 + i, 5);         // out of range
        Delaygate(i % 100, -1);        // unusable delay
        DelaygateEvery(i % 100, 1 + i % 5); // periodic
        (void)ClockHundredths(ReadClock());
    }
}

#ifdef DELAYGATE_TEST_STEADY_BASE
TEST(PollAllocation, NoPollAllocatesNotEvenTheFirst) {
    // The steady base converts no local time: nothing to load.
    setenv("TZ", "Europe/Berlin", 1);
    EXPECT_EQ(AllocationsOf([] {
                  Delaygate(0, 1);
                  DelaygateEvery(1, 5);
                  (void)DelaygateNextDue();
              }),
              0U)
        << "the first polls";
    (void)ReadClock(); // ReadClock is still the local time of day: warm it up
    EXPECT_EQ(AllocationsOf(EveryKindOfPoll), 0U) << "polls after the first";
}
#else
TEST(PollAllocation, OnlyTheFirstPollAllocatesForTheCLibrarysZoneSetUp) {
    // The first local-time conversion loads the zone: the C library
    // allocates then, inside the very first poll.
    setenv("TZ", "Europe/Berlin", 1);
    const unsigned long first = AllocationsOf([] { Delaygate(0, 1); });
    std::cout << "the first poll allocated " << first << " times\n";
    EXPECT_GT(first, 0U) << "the first poll loads the zone (if this fails, the header and README "
                            "say more than is true)";
    EXPECT_EQ(AllocationsOf(EveryKindOfPoll), 0U) << "polls after the first";
}
#endif

TEST(PollAllocation, ReadClockAtStartUpTakesTheAllocationsOutOfTheLoop) {
    setenv("TZ", "Europe/Berlin", 1);
    const unsigned long startUp = AllocationsOf([] { (void)ReadClock(); });
    std::cout << "ReadClock() at start-up allocated " << startUp << " times\n";
    EXPECT_EQ(AllocationsOf([] { Delaygate(0, 1); }), 0U) << "the first poll";
    EXPECT_EQ(AllocationsOf(EveryKindOfPoll), 0U) << "every poll after it";
}

} // namespace
