// Delays and periods of days on a clock that keeps a date, polled with
// gaps of any length up to 16 days: each ends at the first poll at or after
// its point, never before; the queries tell the true time left; a period
// answers one end for a late poll and keeps its phase; and a step of the
// wall clock moves an end by the step, never by a day. On the fake clock
// as a time base that keeps a date, driven by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "delaygate/delaygate.h"
#include "fake_clock.h"

namespace {

using fakeclock::At;

constexpr uint64_t kDay = 8640000;
constexpr uint64_t kHour = 360000;
constexpr uint64_t kMinute = 6000;
constexpr int32_t kTwoDays = 2 * 8640000;

DelaygateTimer timer;

int32_t Long(uint64_t t, uint64_t hsec, int32_t how = 0) {
    fakeclock::SetSince(t);
    return DelaygateTimerLong(&timer, static_cast<int32_t>(hsec), 0, how);
}

int32_t Remaining(uint64_t t) {
    fakeclock::SetSince(t);
    return DelaygateTimerRemaining(&timer);
}

// Poll times from `start` on, `gap` apart, until past `until`.
std::vector<uint64_t> Every(uint64_t start, uint64_t gap, uint64_t until) {
    std::vector<uint64_t> times;
    for (uint64_t t = start + gap; t <= until + gap; t += gap) {
        times.push_back(t);
    }
    return times;
}

// Poll times with pseudo-random gaps of up to `most`.
std::vector<uint64_t> RandomGaps(uint64_t start, uint64_t most, uint64_t until, uint32_t seed) {
    std::vector<uint64_t> times;
    uint32_t x = seed;
    for (uint64_t t = start; t <= until + most;) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        t += 1 + x % most;
        times.push_back(t);
    }
    return times;
}

class DaysWithADate : public ::testing::Test {
protected:
    void SetUp() override {
        DelaygateTimerCancel(&timer);
        previous_ = DelaygateOnMisuse([](int32_t what, int32_t pos, int32_t value) {
            ADD_FAILURE() << "misuse " << what << " slot " << pos << " value " << value;
        });
    }
    void TearDown() override { DelaygateOnMisuse(previous_); }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

TEST_F(DaysWithADate, ADelayEndsAtTheFirstPollAtOrAfterItsPointWhateverTheGaps) {
    struct Case {
        const char* what;
        uint64_t hsec;
        std::vector<uint64_t> gaps; // repeated until the end is passed
    };
    const uint64_t start = 5 * kDay + At(17, 31, 12, 34);
    const Case cases[] = {
        {"36 h, polls 13 h apart", 36 * kHour, {13 * kHour}},
        {"36 h, polls 12 h and a hundredth apart", 36 * kHour, {12 * kHour + 1}},
        {"36 h, polls 25 h apart", 36 * kHour, {25 * kHour}},
        {"2 days, polls 23 h apart", 2 * kDay, {23 * kHour}},
        {"2 days, no poll until its end", 2 * kDay, {2 * kDay}},
        {"2 days, the first poll a week late", 2 * kDay, {9 * kDay}},
        {"15 days, polls 5 days apart", 15 * kDay, {5 * kDay, 4 * kDay + 17}},
        {"16 days, the longest, one poll 16 days after its end", 16 * kDay, {32 * kDay - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelaygateTimerCancel(&timer);
        ASSERT_EQ(Long(start, c.hsec), DELAYGATE_STATUS_RUNNING);
        const uint64_t end = start + c.hsec;
        uint64_t t = start;
        for (size_t k = 0; t < end; ++k) {
            t += c.gaps[k % c.gaps.size()];
            ASSERT_EQ(Remaining(t), t < end ? static_cast<int32_t>(end - t) : 0)
                << "at " << t - start << " after arming";
            ASSERT_EQ(Long(t, c.hsec), t < end ? DELAYGATE_STATUS_RUNNING : DELAYGATE_STATUS_OVER)
                << "at " << t - start << " after arming";
        }
        EXPECT_EQ(DelaygateTimerRunning(&timer), 0) << "idle after its end";
    }
}

TEST_F(DaysWithADate, RandomGapsUpToEighteenHoursEndEveryDelayAtItsFirstPoll) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        const uint64_t hsec = kDay / 2 + 1 + seed * 61 * kMinute % (6 * kDay);
        const uint64_t start = seed * 7 * kHour + 13;
        DelaygateTimerCancel(&timer);
        ASSERT_EQ(Long(start, hsec), DELAYGATE_STATUS_RUNNING) << "seed " << seed;
        const uint64_t end = start + hsec;
        for (const uint64_t t : RandomGaps(start, 18 * kHour, end, static_cast<uint32_t>(seed))) {
            const int32_t answer = Long(t, hsec);
            ASSERT_EQ(answer, t < end ? DELAYGATE_STATUS_RUNNING : DELAYGATE_STATUS_OVER)
                << "seed " << seed << ", " << t - start << " after arming a delay of " << hsec;
            if (answer == DELAYGATE_STATUS_OVER) {
                break;
            }
        }
    }
}

TEST_F(DaysWithADate, APeriodAnswersOneEndForALatePollAndKeepsItsPhase) {
    struct Case {
        const char* what;
        uint64_t period;
        uint64_t gap;
    };
    const Case cases[] = {
        {"daily, polls 13 h apart", kDay, 13 * kHour},
        {"daily, polls 25 h apart", kDay, 25 * kHour},
        {"daily, polls 23 h apart", kDay, 23 * kHour},
        {"36 h, polls 3 days and a minute apart", 36 * kHour, 3 * kDay + kMinute},
        {"a week, polls 5 days apart", 7 * kDay, 5 * kDay},
    };
    const uint64_t start = 2 * kDay + At(8, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelaygateTimerCancel(&timer);
        ASSERT_EQ(Long(start, c.period, DELAYGATE_POLL_EVERY), DELAYGATE_STATUS_RUNNING);
        uint64_t last = start;
        int ends = 0;
        int expected = 0;
        for (const uint64_t t : Every(start, c.gap, start + 30 * kDay)) {
            // An end passed since the last poll: one answer for it, however
            // many points of the phase the gap went over.
            const bool passed = (t - start) / c.period > (last - start) / c.period;
            const int32_t answer = Long(t, c.period, DELAYGATE_POLL_EVERY);
            ASSERT_EQ(answer, passed ? DELAYGATE_STATUS_OVER : DELAYGATE_STATUS_RUNNING)
                << "at " << t - start << " after arming";
            ends += answer == DELAYGATE_STATUS_OVER ? 1 : 0;
            expected += passed ? 1 : 0;
            // The next end lies on the phase: a whole number of periods on.
            const uint64_t next = start + ((t - start) / c.period + 1) * c.period;
            ASSERT_EQ(Remaining(t), static_cast<int32_t>(next - t)) << "at " << t - start;
            last = t;
        }
        EXPECT_EQ(ends, expected);
        EXPECT_GT(ends, 0);
    }
}

TEST_F(DaysWithADate, QueriesTellTheTrueTimeLeftWithNoPollBetween) {
    const uint64_t start = At(6, 0, 0);
    ASSERT_EQ(Long(start, 48 * kHour), DELAYGATE_STATUS_RUNNING);
    EXPECT_EQ(Remaining(start + 47 * kHour), static_cast<int32_t>(kHour));
    EXPECT_EQ(Remaining(start + 48 * kHour), 0) << "due, only queried";
    fakeclock::SetSince(start + 48 * kHour + 1);
    EXPECT_EQ(DelaygateTimersNextDueAt(&timer, 1, DelaygateNow()), 0) << "due";
    EXPECT_EQ(DelaygateTimerRunning(&timer), -1) << "its end not yet taken";
    EXPECT_EQ(Long(start + 60 * kHour, 48 * kHour), DELAYGATE_STATUS_OVER) << "taken 12 h late";
}

TEST_F(DaysWithADate, AWallClockSetBackMovesTheEndByTheStepNotByADay) {
    // Armed at 02:30 for two days and polled every 5 minutes; at 03:00 the
    // clock is set back an hour. The delay must take 49 hours of real time.
    // On the reading's day: the first day's hour from 02:00 to 03:00 comes
    // twice.
    const uint64_t start = 4 * kDay + At(2, 30, 0);
    const uint64_t step = kHour;
    const uint64_t setBack = 4 * kDay + At(3, 0, 0);
    ASSERT_EQ(Long(start, kTwoDays), DELAYGATE_STATUS_RUNNING);
    uint64_t ended = 0;
    for (uint64_t real = start + 5 * kMinute; real <= start + 50 * kHour; real += 5 * kMinute) {
        const uint64_t reading = real < setBack ? real : real - step;
        if (Long(reading, kTwoDays) == DELAYGATE_STATUS_OVER) {
            ended = real;
            break;
        }
    }
    EXPECT_EQ(ended, start + 49 * kHour) << "hours of real time: " << (ended - start) / kHour;
}

TEST_F(DaysWithADate, PauseAndResumeKeepADelayOfDaysOneAcrossGaps) {
    const uint64_t start = At(22, 0, 0);
    ASSERT_EQ(Long(start, 48 * kHour), DELAYGATE_STATUS_RUNNING);
    fakeclock::SetSince(start + 45 * kHour);
    DelaygateTimerPause(&timer);
    EXPECT_EQ(DelaygateTimerRemaining(&timer), static_cast<int32_t>(3 * kHour));
    const uint64_t resumed = start + 10 * kDay;
    fakeclock::SetSince(resumed);
    DelaygateTimerResume(&timer);
    // Three hours kept: still a delay of days, so a poll 20 hours after its
    // end ends it, where the half-day rule would take it for 4 hours ahead.
    EXPECT_EQ(Long(resumed + 23 * kHour, 48 * kHour), DELAYGATE_STATUS_OVER);
}

} // namespace

namespace {

TEST_F(DaysWithADate, ADailyPeriodWhoseEndFallsOnMidnightKeepsItAsTheNextDaysFirstHundredth) {
    // Armed at midnight, a daily period ends at the next midnight: kept as
    // 24:00 of its day, a poll exactly there would take the end for one
    // of the cycle's far side and put the next end off its phase.
    const uint64_t start = 3 * kDay;
    ASSERT_EQ(Long(start, kDay, DELAYGATE_POLL_EVERY), DELAYGATE_STATUS_RUNNING);
    EXPECT_EQ(Remaining(start + kDay - 1), 1);
    EXPECT_EQ(Long(start + kDay, kDay, DELAYGATE_POLL_EVERY), DELAYGATE_STATUS_OVER) << "at midnight";
    EXPECT_EQ(Remaining(start + kDay), static_cast<int32_t>(kDay)) << "the next end a day on";
    EXPECT_EQ(Long(start + 2 * kDay, kDay, DELAYGATE_POLL_EVERY), DELAYGATE_STATUS_OVER);
}

TEST_F(DaysWithADate, AnArmingPollWhoseClockMovesBetweenItsReadingsTimesFromTheFirst) {
    // An arming poll reads the clock twice: the first reading arms, the
    // second judges. Where the clock moves past the end between them, a
    // delay is over at once and stays idle; a period answers its end and
    // runs on, on the phase of the first reading.
    struct Case {
        const char* what;
        int32_t how;
        uint64_t move; // from the first reading to the second
        int32_t status;
        int32_t left; // after the poll
    };
    const Case cases[] = {
        {"a delay, the clock moved less than it", 0, kTwoDays - 1, DELAYGATE_STATUS_RUNNING, 1},
        {"a delay, the clock moved past it", 0, kTwoDays + 5, DELAYGATE_STATUS_OVER, 0},
        {"a period, the clock moved past one period", DELAYGATE_POLL_EVERY, kTwoDays + 5,
         DELAYGATE_STATUS_OVER, kTwoDays - 5},
        {"a period, the clock moved past three", DELAYGATE_POLL_EVERY, 3 * uint64_t{kTwoDays} + kHour,
         DELAYGATE_STATUS_OVER, kTwoDays - static_cast<int32_t>(kHour)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelaygateTimerCancel(&timer);
        const uint64_t start = 7 * kDay + At(10, 0, 0);
        fakeclock::SetSince(start);
        fakeclock::MoveSinceAfterNextRead(start + c.move);
        EXPECT_EQ(DelaygateTimerLong(&timer, kTwoDays, 0, c.how), c.status);
        EXPECT_EQ(Remaining(start + c.move), c.left);
        EXPECT_EQ(DelaygateTimerRunning(&timer), c.left > 0 ? -1 : 0);
    }
}

} // namespace
