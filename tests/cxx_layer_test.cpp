// The C++ layer against the fake clock: rounding of any duration up to
// whole hundredths, Timer's after, every, remaining and cancel, one reading
// per pass through now(), and the numbered forms.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "delaygate/delaygate.hpp"
#include "fake_clock.h"

namespace {

using namespace std::chrono_literals;
using delaygate::hundredths;
using fakeclock::At;

static_assert(sizeof(delaygate::Timer) == 4, "4 bytes");
static_assert(std::is_nothrow_default_constructible_v<delaygate::Timer>, "noexcept");
static_assert(!std::is_copy_constructible_v<delaygate::Timer>, "a copy would duplicate a delay");
static_assert(!std::is_copy_assignable_v<delaygate::Timer>, "a copy would duplicate a delay");
static_assert(std::is_nothrow_move_constructible_v<delaygate::Timer>, "movable");

delaygate::Timer staticTimer; // idle, with no set-up call

int told = 0;
void Count(int32_t /*what*/, int32_t /*pos*/, int32_t /*hsec*/) { ++told; }

class CxxLayer : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t pos = 0; pos < 100; ++pos) {
            Delaygate(pos, 0);
        }
        fakeclock::Set(At(12, 0, 0));
        told = 0;
        previous_ = DelaygateOnMisuse(Count);
    }
    void TearDown() override { DelaygateOnMisuse(previous_); }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

TEST_F(CxxLayer, DurationsRoundUpToWholeHundredths) {
    struct Case {
        const char* what;
        hundredths armed; // the remaining time right after arming
        delaygate::Timer* timer;
    };
    delaygate::Timer timers[8];
    ASSERT_FALSE(timers[0].after(5ms));
    ASSERT_FALSE(timers[1].after(1001ms));
    ASSERT_FALSE(timers[2].after(10ms));
    ASSERT_FALSE(timers[3].after(1s));
    ASSERT_FALSE(timers[4].after(std::chrono::nanoseconds(1)));
    ASSERT_FALSE(timers[5].after(std::chrono::duration<double>(0.123)));
    ASSERT_FALSE(timers[6].after(12h));
    ASSERT_FALSE(timers[7].after(std::chrono::microseconds(10001)));
    const Case cases[] = {
        {"5 ms", hundredths(1), &timers[0]},      {"1001 ms", hundredths(101), &timers[1]},
        {"10 ms", hundredths(1), &timers[2]},     {"1 s", hundredths(100), &timers[3]},
        {"1 ns", hundredths(1), &timers[4]},      {"0.123 s", hundredths(13), &timers[5]},
        {"12 h", hundredths(4320000), &timers[6]}, {"10001 us", hundredths(2), &timers[7]},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.timer->remaining(), c.armed) << c.what;
    }
    EXPECT_EQ(told, 0);
}

TEST_F(CxxLayer, AfterIsTrueOnceThenArmsAgain) {
    delaygate::Timer timer;
    EXPECT_EQ(timer.remaining(), hundredths(0)) << "idle from the start";
    EXPECT_FALSE(timer.after(2500ms));
    fakeclock::Set(At(12, 0, 2, 49));
    EXPECT_FALSE(timer.after(2500ms));
    EXPECT_EQ(timer.remaining(), hundredths(1));
    fakeclock::Set(At(12, 0, 2, 50));
    EXPECT_TRUE(timer.after(2500ms));
    EXPECT_FALSE(timer.after(2500ms)) << "armed again";
    timer.cancel();
    EXPECT_EQ(timer.remaining(), hundredths(0));
    EXPECT_TRUE(timer.after(0ms)) << "a zero delay is over at once";
    EXPECT_TRUE(timer.after(-3s)) << "so is a negative one";
    EXPECT_EQ(timer.remaining(), hundredths(0)) << "and arms nothing";
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(timer.after(13h)) << "over half a day: misuse, never true";
    EXPECT_FALSE(timer.after(13h));
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(staticTimer.after(1s));
    staticTimer.cancel();
}

TEST_F(CxxLayer, EveryKeepsThePhaseAndRefusesPeriodsItCannotTime) {
    delaygate::Timer timer;
    fakeclock::Set(At(23, 59, 59, 0));
    EXPECT_FALSE(timer.every(400ms));
    fakeclock::Set(At(23, 59, 59, 41));
    EXPECT_TRUE(timer.every(400ms));
    EXPECT_EQ(timer.remaining(), hundredths(39)) << "on the phase";
    fakeclock::Set(At(0, 0, 0, 20));
    EXPECT_TRUE(timer.every(400ms)) << "ends at 23:59:59.80 and 00:00:00.20: one true";
    EXPECT_EQ(timer.remaining(), hundredths(40)) << "next on the phase, 00:00:00.60";
    EXPECT_FALSE(timer.every(400ms));
    EXPECT_EQ(told, 0);
    for (const std::chrono::milliseconds period : {0ms, -1ms, std::chrono::milliseconds(24h)}) {
        delaygate::Timer refused;
        EXPECT_FALSE(refused.every(period)) << period.count() << " ms";
        EXPECT_EQ(refused.remaining(), hundredths(0));
    }
    EXPECT_EQ(told, 3);
}

TEST_F(CxxLayer, NowGivesOneReadingForAPass) {
    fakeclock::Set(At(23, 59, 59, 90));
    const delaygate::instant pass = delaygate::now();
    EXPECT_EQ(pass.since_midnight(), hundredths(At(23, 59, 59, 90)));
    delaygate::Timer delay;
    delaygate::Timer period;
    fakeclock::TakeReadCount();
    EXPECT_FALSE(delay.after(1s, pass));
    EXPECT_FALSE(period.every(300ms, pass));
    const delaygate::instant next(hundredths(At(0, 0, 0, 89)));
    EXPECT_EQ(delay.remaining(next), hundredths(1));
    EXPECT_FALSE(delay.after(1s, next));
    EXPECT_TRUE(period.every(300ms, next)) << "due at 00:00:00.20, and at .50 and .80";
    EXPECT_EQ(period.remaining(next), hundredths(21));
    EXPECT_TRUE(delay.after(1s, delaygate::instant(hundredths(At(0, 0, 0, 90)))));
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "a pass reads the clock once, in now()";
}

TEST_F(CxxLayer, NumberedFormsAndMovingATimer) {
    EXPECT_FALSE(delaygate::after(7, 1s));
    EXPECT_EQ(DelaygateRemaining(7), 100) << "the numbered slot runs";
    EXPECT_FALSE(delaygate::every(8, 500ms));
    fakeclock::Set(At(12, 0, 1));
    EXPECT_TRUE(delaygate::after(7, 1s));
    EXPECT_TRUE(delaygate::every(8, 500ms));
    EXPECT_EQ(DelaygateRemaining(8), 50);
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(delaygate::after(100, 1s)) << "out of range: never true";
    EXPECT_FALSE(delaygate::every(-1, 1s));
    EXPECT_FALSE(delaygate::after(100, 0s));
    EXPECT_EQ(told, 3);

    delaygate::Timer first;
    EXPECT_FALSE(first.after(2s));
    delaygate::Timer second(std::move(first));
    EXPECT_EQ(second.remaining(), hundredths(200)) << "the move hands the delay on";
    EXPECT_EQ(first.remaining(), hundredths(0)) << "and leaves the source idle"; // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
}

} // namespace
