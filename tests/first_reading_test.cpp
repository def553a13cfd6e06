// A clock chosen before the library has read anything dated: the clock the
// base reads itself (DelaygateLocalClock), a delay of two days armed on it,
// then the base restored. The two clocks agree, so the end moves by
// nothing, whatever the date. Each case runs in a child process of its
// own, so that each meets a library that has read nothing yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "delaygate/delaygate.h"
#include "fake_clock.h"

namespace {

constexpr int32_t kTwoDays = 2 * 8640000;

// Exit status 0 when the delay ends exactly two days after it was armed;
// otherwise a code that says which check failed.
[[noreturn]] void ArmOnTheChosenClockThenRestore(int32_t day) {
    fakeclock::SetDay(day);
    fakeclock::Set(fakeclock::At(15, 0, 0));
    (void)DelaygateUseClock(DelaygateLocalClock);
    if (DelaygateTimerLong(DelaygateSlot(3), kTwoDays, 0, 0) != DELAYGATE_STATUS_RUNNING) {
        std::_Exit(2);
    }
    (void)DelaygateUseClock(nullptr);
    if (DelaygateRemaining(3) != kTwoDays) {
        std::_Exit(3);
    }
    fakeclock::SetDay(day + 2);
    fakeclock::Set(fakeclock::At(14, 59, 59, 99));
    if (DelaygateLong(3, kTwoDays, 0, 0) != DELAYGATE_STATUS_RUNNING) {
        std::_Exit(4);
    }
    fakeclock::Set(fakeclock::At(15, 0, 0));
    std::_Exit(DelaygateLong(3, kTwoDays, 0, 0) == DELAYGATE_STATUS_OVER ? 0 : 5);
}

TEST(FirstReading, AClockChosenBeforeAnyReadingDatesAsTheBaseDoes) {
    for (const int32_t day : {0, 1, 5, 13, 16, 22, 31, 32, 1000}) {
        EXPECT_EXIT(ArmOnTheChosenClockThenRestore(day), ::testing::ExitedWithCode(0), "")
            << "day " << day << ": exit 2 did not arm, 3 moved the time left, 4 ended early, 5 not at its end";
    }
}

} // namespace
