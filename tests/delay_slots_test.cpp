// Numbered slots and timers of the caller's own, the same tests over both
// forms, against a fake clock: arming, running out, re-arming,
// cancelling, slot numbers, the midnight rule and unusable delays.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "delaygate/delaygate.h"
#include "fake_clock.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using fakeclock::At;

constexpr int32_t kRunning = -1;
constexpr int32_t kIdle = 0;
constexpr uint32_t kDay = 8640000;
constexpr uint32_t kHalfDay = 4320000;

// The two forms of a timer, which share one implementation: a numbered
// slot, or a timer of the caller's. For the second, a test's slot number
// picks one of an array of timers the test owns.
enum class Form { kNumbered, kOwned };

DelaygateTimer owned[100];

class DelaySlots : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        // The table is process-wide: start every test from idle timers.
        for (int32_t pos = 0; pos < 100; ++pos) {
            Delaygate(pos, 0);
            DelaygateTimerCancel(&owned[pos]);
        }
        fakeclock::Set(At(12, 0, 0));
        fakeclock::TakeReadCount();
    }

    static bool Numbered() { return GetParam() == Form::kNumbered; }
    static int32_t Poll(int32_t pos, int32_t hsec) {
        return Numbered() ? Delaygate(pos, hsec) : DelaygateTimerPoll(&owned[pos], hsec);
    }
    static int32_t Every(int32_t pos, int32_t hsec) {
        return Numbered() ? DelaygateEvery(pos, hsec) : DelaygateTimerEvery(&owned[pos], hsec);
    }
    static int32_t Remaining(int32_t pos) {
        return Numbered() ? DelaygateRemaining(pos) : DelaygateTimerRemaining(&owned[pos]);
    }
    // The same timer, for the operations that take a timer.
    static DelaygateTimer* TimerOf(int32_t pos) {
        return Numbered() ? DelaygateSlot(pos) : &owned[pos];
    }
    // The slot number a misuse report gives for it.
    static int32_t ReportedPos(int32_t pos) { return Numbered() ? pos : -1; }

    // Polls at time t.
    static int32_t PollAt(uint32_t t, int32_t pos, int32_t hsec) {
        fakeclock::Set(t % kDay);
        return Poll(pos, hsec);
    }
    static int32_t EveryAt(uint32_t t, int32_t pos, int32_t hsec) {
        fakeclock::Set(t % kDay);
        return Every(pos, hsec);
    }
};

// Remaining time and the next deadline, against the fake clock.
class DelayQueries : public DelaySlots {};
// Pause and resume, in both forms.
class PauseResume : public DelaySlots {
protected:
    static void Pause(int32_t pos) {
        if (Numbered()) {
            DelaygatePause(pos);
        } else {
            DelaygateTimerPause(&owned[pos]);
        }
    }
    static void Resume(int32_t pos) {
        if (Numbered()) {
            DelaygateResume(pos);
        } else {
            DelaygateTimerResume(&owned[pos]);
        }
    }
    static bool Paused(int32_t pos) { return DelaygateTimerPaused(TimerOf(pos)) == -1; }
};
// Periodic timers: DelaygateEvery re-arms on the same phase.
class PeriodicSlots : public DelaySlots {};
// What only the numbered table has: slot numbers, and DelaygateNextDue
// over all its slots.
class NumberedSlots : public DelaySlots {};

std::string FormName(const testing::TestParamInfo<Form>& info) {
    return info.param == Form::kNumbered ? "Numbered" : "Owned";
}

TEST_P(DelaySlots, RunsUntilTheDeadlineThenReportsOnceAndRearms) {
    const uint32_t armed = At(10, 0, 0, 0);
    EXPECT_EQ(PollAt(armed, 5, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 1, 5, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 99, 5, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 100, 5, 100), kIdle);
    // The 0 left the slot idle: this poll arms a new delay from now.
    EXPECT_EQ(PollAt(armed + 150, 5, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 249, 5, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 250, 5, 100), kIdle);
}

TEST_P(DelaySlots, PollingEveryFewHundredthsSeesOneZeroPerPeriod) {
    // A polling loop on slot 5 every 3 hundredths for 10 s, crossing
    // midnight: each period starts on the poll after the 0 and lasts 1 s.
    uint32_t t = At(23, 59, 55, 0);
    uint32_t periodStart = t;
    int zeros = 0;
    for (uint32_t step = 0; step < 334; ++step, t += 3) {
        const int32_t result = PollAt(t, 5, 100);
        if (t >= periodStart + 100) {
            ASSERT_EQ(result, kIdle) << "poll at " << t;
            ++zeros;
            periodStart = t + 3; // the next poll arms
        } else {
            ASSERT_EQ(result, kRunning) << "poll at " << t;
        }
    }
    EXPECT_EQ(zeros, 9);
}

TEST_P(DelaySlots, LaterDelaysDoNotMoveTheDeadline) {
    const uint32_t armed = At(8, 30, 0);
    EXPECT_EQ(PollAt(armed, 1, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 50, 1, 10), kRunning);      // shorter: ignored
    EXPECT_EQ(PollAt(armed + 99, 1, 100000), kRunning);  // longer: ignored
    EXPECT_EQ(PollAt(armed + 99, 1, -5), kRunning);      // negative: ignored
    EXPECT_EQ(PollAt(armed + 100, 1, 100000), kIdle);
}

TEST_P(DelaySlots, ZeroDelayCancelsWithoutReadingTheClock) {
    EXPECT_EQ(PollAt(At(1, 0, 0), 7, 500), kRunning);
    fakeclock::TakeReadCount();
    EXPECT_EQ(PollAt(At(1, 0, 1), 7, 0), kIdle);  // running slot
    EXPECT_EQ(PollAt(At(1, 0, 2), 7, 0), kIdle);  // already idle
    EXPECT_EQ(fakeclock::TakeReadCount(), 0);
    // Idle now, so the next poll arms a fresh delay from its own time.
    EXPECT_EQ(PollAt(At(1, 0, 3), 7, 500), kRunning);
    EXPECT_EQ(PollAt(At(1, 0, 7, 99), 7, 500), kRunning);
    EXPECT_EQ(PollAt(At(1, 0, 8), 7, 500), kIdle);
}

TEST_P(DelaySlots, ReadsTheClockTwiceToArmAndOnceToPoll) {
    Poll(3, 100);
    EXPECT_EQ(fakeclock::TakeReadCount(), 2);
    Poll(3, 100);
    EXPECT_EQ(fakeclock::TakeReadCount(), 1);
}

TEST_P(NumberedSlots, SlotNumbersOutsideTheTableAnswerZeroAndTouchNothing) {
    const uint32_t armed = At(15, 0, 0);
    EXPECT_EQ(PollAt(armed, 0, 100), kRunning);
    EXPECT_EQ(PollAt(armed, 99, 100), kRunning);
    for (int32_t pos : {-1, 100, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(pos);
        for (int32_t hsec : {100, 0, -1}) {
            EXPECT_EQ(PollAt(armed + 10, pos, hsec), kIdle);
        }
    }
    EXPECT_EQ(fakeclock::TakeReadCount(), 4);
    // The edge slots kept running: neither cancelled by the 0 nor moved.
    EXPECT_EQ(PollAt(armed + 99, 0, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 99, 99, 100), kRunning);
    EXPECT_EQ(PollAt(armed + 100, 0, 100), kIdle);
    EXPECT_EQ(PollAt(armed + 100, 99, 100), kIdle);
}

TEST_P(DelaySlots, SlotsAreIndependent) {
    const uint32_t t = At(6, 0, 0);
    EXPECT_EQ(PollAt(t, 10, 100), kRunning);
    EXPECT_EQ(PollAt(t, 11, 200), kRunning);
    EXPECT_EQ(PollAt(t, 12, 300), kRunning);
    EXPECT_EQ(PollAt(t + 1, 11, 0), kIdle); // cancel 11
    EXPECT_EQ(PollAt(t + 100, 10, 100), kIdle); // 10 runs out
    EXPECT_EQ(PollAt(t + 100, 12, 300), kRunning);
    EXPECT_EQ(PollAt(t + 150, 11, 50), kRunning); // 11 re-armed alone
    EXPECT_EQ(PollAt(t + 199, 11, 50), kRunning);
    EXPECT_EQ(PollAt(t + 200, 11, 50), kIdle);
    EXPECT_EQ(PollAt(t + 299, 12, 300), kRunning);
    EXPECT_EQ(PollAt(t + 300, 12, 300), kIdle);
}

TEST_P(DelaySlots, DelayAcrossMidnightEndsOnTime) {
    EXPECT_EQ(PollAt(At(23, 59, 59, 50), 2, 100), kRunning);
    EXPECT_EQ(PollAt(At(23, 59, 59, 99), 2, 100), kRunning);
    EXPECT_EQ(PollAt(At(0, 0, 0, 5), 2, 100), kRunning); // reading moved a day on
    EXPECT_EQ(PollAt(At(0, 0, 0, 49), 2, 100), kRunning);
    EXPECT_EQ(PollAt(At(0, 0, 0, 50), 2, 100), kIdle);
}

TEST_P(DelaySlots, SlotPolledNextMorningStillWaitsForItsDeadline) {
    // Armed 20:00:00.00 for 1 s; the next poll comes 13 hours later. The
    // deadline then lies 11 h ahead (less than half a day), so the reading
    // stays in its own day and the slot is still running.
    EXPECT_EQ(PollAt(At(20, 0, 0), 4, 100), kRunning);
    EXPECT_EQ(PollAt(At(9, 0, 0), 4, 100), kRunning);
    EXPECT_EQ(PollAt(At(20, 0, 0, 99), 4, 100), kRunning);
    EXPECT_EQ(PollAt(At(20, 0, 1), 4, 100), kIdle);
}

TEST_P(DelaySlots, HalfDayIsTheLongestDelayTimed) {
    struct Case {
        uint32_t armedAt;
        int32_t hsec;
        int32_t onArming;
    };
    const Case cases[] = {
        {At(0, 0, 0), static_cast<int32_t>(kHalfDay), kRunning},
        {At(18, 0, 0), static_cast<int32_t>(kHalfDay), kRunning},
        // Above half a day the arming poll's own reading is taken for the
        // next day's, so the delay is over at once.
        {At(0, 0, 0), static_cast<int32_t>(kHalfDay + 1), kIdle},
        {At(18, 0, 0), static_cast<int32_t>(kHalfDay + 1), kIdle},
        {At(7, 0, 0), static_cast<int32_t>(kDay), kIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "armed at " << c.armedAt << " for " << c.hsec);
        Poll(8, 0);
        EXPECT_EQ(PollAt(c.armedAt, 8, c.hsec), c.onArming);
        EXPECT_EQ(PollAt(c.armedAt, 9, 1), kRunning) << "other slots unaffected";
        Poll(9, 0);
        if (c.onArming == kRunning) {
            const uint32_t end = c.armedAt + static_cast<uint32_t>(c.hsec);
            EXPECT_EQ(PollAt(end - 1, 8, 1), kRunning);
            EXPECT_EQ(PollAt(end, 8, 1), kIdle);
        }
    }
}

TEST_P(DelaySlots, DelayOverHalfADayArmedJustBeforeMidnightRunsWhenTheClockTurns) {
    // Armed at 23:59:59.99; the poll's second reading is 00:00:00.00. The
    // deadline then lies more than half a day ahead of that reading, so the
    // reading moves one day on, once, and is still short of the deadline.
    // The delay then runs to its end on the next day, which lies past
    // 2^24 hundredths of the arming day for the longest delays.
    for (const uint32_t hsec : {kHalfDay + 1, kDay - 1, kDay}) {
        SCOPED_TRACE(testing::Message() << "delay " << hsec);
        Poll(8, 0);
        fakeclock::Set(At(23, 59, 59, 99));
        fakeclock::MoveAfterNextRead(At(0, 0, 0, 0));
        fakeclock::TakeReadCount();
        EXPECT_EQ(Poll(8, static_cast<int32_t>(hsec)), kRunning);
        EXPECT_EQ(fakeclock::TakeReadCount(), 2);
        const uint32_t end = (At(23, 59, 59, 99) + hsec) % kDay; // on the next day
        EXPECT_EQ(Remaining(8), static_cast<int32_t>(end)) << "from 00:00:00.00";
        // Polls through the next day, each within half a day of the last.
        for (const uint32_t t : {At(0, 0, 1), At(6, 0, 0), At(11, 59, 59, 99), At(18, 0, 0),
                                 At(23, 59, 59, 98)}) {
            if (t < end) {
                EXPECT_EQ(PollAt(t, 8, 1), kRunning) << "at " << t;
            }
        }
        // The queries count the whole time left, more than half a day.
        fakeclock::Set(At(0, 0, 0, 1));
        const int32_t left = static_cast<int32_t>(end) - 1;
        if (Numbered()) {
            EXPECT_EQ(DelaygateNextDue(), left);
        }
        EXPECT_EQ(DelaygateTimersNextDueAt(TimerOf(8), 1, static_cast<int32_t>(At(0, 0, 0, 1))), left);
        EXPECT_EQ(PollAt(end - 1, 8, 1), kRunning) << "one hundredth before " << end;
        EXPECT_EQ(PollAt(end, 8, 1), kIdle) << "at its end, " << end;
    }
}

TEST_P(DelaySlots, WallClockStepsMoveRunningDelaysByTheHalfDayRule) {
    // The clock steps between two polls. A step forward shortens a delay by
    // the step. A step back of s lengthens one by s only while it has at
    // most 12 h - s left, and only if the step does not go back across
    // the midnight after which the delay was armed: otherwise the reading
    // looks like the next day's (or the deadline like the previous day's)
    // and the delay is taken to be over.
    struct Case {
        const char* what;
        uint32_t armedAt;
        int32_t hsec;
        uint32_t stepFrom;
        uint32_t stepTo;
        int32_t left; // DelaygateRemaining after the step; 0: taken to be over
    };
    const Case cases[] = {
        {"back 1 h, 11 h left", At(3, 0, 0), 3960000, At(3, 0, 0), At(2, 0, 0), 4320000},
        {"back 1 h, 11 h + 1 left", At(3, 0, 0), 3960001, At(3, 0, 0), At(2, 0, 0), 0},
        {"back 1 h, 11.5 h left", At(2, 59, 59, 50), 4140000, At(2, 59, 59, 50), At(2, 0, 0, 50), 0},
        {"forward 1 h, 11.5 h left", At(1, 59, 59, 50), 4140000, At(1, 59, 59, 50),
         At(3, 0, 0), 3780000 - 50},
        {"forward past the deadline", At(10, 0, 0), 6000, At(10, 0, 30), At(11, 0, 0), 0},
        {"back 30 min across the midnight after arming", At(0, 10, 0), 360000, At(0, 20, 0),
         At(23, 50, 0), 0},
        {"back 30 min to the day of arming", At(23, 50, 0), 360000, At(0, 10, 0),
         At(23, 40, 0), 420000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Poll(3, 0);
        ASSERT_EQ(PollAt(c.armedAt, 3, c.hsec), kRunning);
        ASSERT_EQ(PollAt(c.stepFrom, 3, c.hsec), kRunning);
        fakeclock::Set(c.stepTo);
        EXPECT_EQ(Remaining(3), c.left);
        EXPECT_EQ(Poll(3, c.hsec), c.left > 0 ? kRunning : kIdle);
    }
}

TEST_P(DelaySlots, ArmingPollSeesTheDeadlinePassedBetweenItsReadings) {
    fakeclock::Set(At(11, 0, 0, 0));
    fakeclock::MoveAfterNextRead(At(11, 0, 0, 1));
    EXPECT_EQ(Poll(6, 1), kIdle);
    EXPECT_EQ(PollAt(At(11, 0, 0, 2), 6, 1), kRunning) << "left idle, so this arms";
}

TEST_P(DelaySlots, UnusableDelaysOnAnIdleSlotAreOverAtOnce) {
    // A negative delay, or one longer than a day, would set a deadline that
    // no later reading reaches: the slot would run for ever. It counts as
    // over instead, leaves the slot idle and reads no clock.
    const int32_t delays[] = {-1, -50, -8640000, std::numeric_limits<int32_t>::min(),
                              static_cast<int32_t>(kDay + 1),
                              std::numeric_limits<int32_t>::max()};
    const uint32_t times[] = {At(0, 0, 0, 0), At(0, 0, 0, 10), At(12, 0, 0),
                              At(23, 59, 59, 99)};
    for (uint32_t t : times) {
        for (int32_t hsec : delays) {
            SCOPED_TRACE(testing::Message() << "at " << t << " delay " << hsec);
            fakeclock::TakeReadCount();
            EXPECT_EQ(PollAt(t, 42, hsec), kIdle);
            EXPECT_EQ(PollAt(t, 42, hsec), kIdle);
            EXPECT_EQ(fakeclock::TakeReadCount(), 0);
            EXPECT_EQ(PollAt(t, 42, 100), kRunning) << "still armable";
            EXPECT_EQ(PollAt(t + 100, 42, 100), kIdle);
        }
    }
}


TEST_P(DelayQueries, RemainingCountsDownWithoutTouchingTheSlot) {
    fakeclock::Set(At(9, 0, 0));
    ASSERT_EQ(Poll(4, 250), -1);
    fakeclock::TakeReadCount();
    struct Case {
        uint32_t at;
        int32_t left;
    };
    const Case cases[] = {{At(9, 0, 0), 250}, {At(9, 0, 1, 49), 101}, {At(9, 0, 2, 49), 1},
                          {At(9, 0, 2, 50), 0}, {At(9, 0, 9), 0}};
    for (const Case& c : cases) {
        fakeclock::Set(c.at);
        EXPECT_EQ(Remaining(4), c.left) << "at " << c.at;
        EXPECT_EQ(fakeclock::TakeReadCount(), 1) << "one reading per query";
    }
    // Reached but not yet polled: the query did not report the end; the
    // next poll does, once.
    EXPECT_EQ(Poll(4, 250), 0);
    EXPECT_EQ(Poll(4, 250), -1) << "re-armed by the poll after the end";
}

TEST_P(NumberedSlots, IdleAndOutOfRangeSlotsHaveNothingLeftAndReadNoClock) {
    Delaygate(6, 500);
    Delaygate(6, 0); // cancelled
    fakeclock::TakeReadCount();
    for (int32_t pos : {6, 7, -1, 100, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(DelaygateRemaining(pos), 0) << "slot " << pos;
    }
    EXPECT_EQ(fakeclock::TakeReadCount(), 0);
    EXPECT_EQ(DelaygateNextDue(), -1) << "no slot runs";
    EXPECT_EQ(fakeclock::TakeReadCount(), 0);
}

TEST_P(DelayQueries, RemainingAcrossMidnightUsesTheMidnightRule) {
    fakeclock::Set(At(23, 59, 59, 50));
    ASSERT_EQ(Poll(2, 100), -1);
    fakeclock::Set(At(0, 0, 0, 5));
    EXPECT_EQ(Remaining(2), 45);
    fakeclock::Set(At(0, 0, 0, 50));
    EXPECT_EQ(Remaining(2), 0);
}

TEST_P(NumberedSlots, NextDueIsTheLeastRemainingOverRunningSlots) {
    fakeclock::Set(At(18, 0, 0));
    ASSERT_EQ(Delaygate(10, 700), -1);
    ASSERT_EQ(Delaygate(11, 300), -1);
    ASSERT_EQ(Delaygate(99, 5000), -1);
    ASSERT_EQ(Delaygate(12, 200), -1);
    Delaygate(12, 0); // cancelled: no longer counts
    fakeclock::TakeReadCount();
    fakeclock::Set(At(18, 0, 1));
    EXPECT_EQ(DelaygateNextDue(), 200);
    EXPECT_EQ(fakeclock::TakeReadCount(), 1) << "one reading for all slots";
    EXPECT_EQ(DelaygateNextDueAt(static_cast<int32_t>(At(18, 0, 2))), 100) << "at a reading given";
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "which reads no clock";
    fakeclock::Set(At(18, 0, 4));
    EXPECT_EQ(DelaygateNextDue(), 0) << "slot 11 is due and not yet polled";
    EXPECT_EQ(Delaygate(11, 300), 0);
    EXPECT_EQ(DelaygateNextDue(), 300) << "slot 10 next";
    Delaygate(10, 0);
    EXPECT_EQ(DelaygateNextDue(), 4600);
    Delaygate(99, 0);
    EXPECT_EQ(DelaygateNextDue(), -1);
    EXPECT_EQ(DelaygateNextDueAt(0), -1);
}

TEST_P(PauseResume, APausedDelayKeepsItsTimeAndWaitsAcrossMidnight) {
    fakeclock::Set(At(23, 0, 0));
    ASSERT_EQ(Poll(4, 1000), kRunning); // due at 23:00:10
    fakeclock::Set(At(23, 0, 4));
    Pause(4);
    EXPECT_TRUE(Paused(4));
    // Paused: every poll answers -1 and changes nothing, long past the old
    // deadline and past midnight; the time kept reads no clock.
    fakeclock::TakeReadCount();
    for (const uint32_t t : {At(23, 0, 10), At(23, 59, 59, 99), At(0, 30, 0)}) {
        EXPECT_EQ(PollAt(t, 4, 1000), kRunning) << "at " << t;
        EXPECT_EQ(Every(4, 50), kRunning) << "a period's poll too";
        EXPECT_EQ(Remaining(4), 600) << "the time kept";
    }
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "polls of a paused timer read no clock";
    if (Numbered()) {
        EXPECT_EQ(DelaygateNextDue(), -1) << "a paused slot is left out";
    } else {
        EXPECT_EQ(DelaygateTimersNextDueAt(TimerOf(4), 1, 0), -1) << "a paused timer is left out";
    }
    Pause(4); // does nothing more
    EXPECT_EQ(Remaining(4), 600);
    // Resumed at 23:59:58: the deadline is 00:00:04, across midnight.
    fakeclock::Set(At(23, 59, 58));
    Resume(4);
    EXPECT_FALSE(Paused(4));
    EXPECT_EQ(Remaining(4), 600);
    EXPECT_EQ(PollAt(At(0, 0, 3, 99), 4, 1000), kRunning);
    EXPECT_EQ(PollAt(At(0, 0, 4), 4, 1000), kIdle) << "the end, once";
    EXPECT_EQ(PollAt(At(0, 0, 4), 4, 1000), kRunning) << "the 0 left it idle: armed again";
}

TEST_P(PauseResume, PausedPastItsDeadlineItEndsAtTheFirstPollAfterTheResume) {
    ASSERT_EQ(Poll(4, 100), kRunning);
    fakeclock::Set(At(12, 0, 2)); // a second late, not yet polled
    Pause(4);
    EXPECT_EQ(Remaining(4), 0);
    EXPECT_EQ(Poll(4, 100), kRunning) << "paused: no end yet";
    fakeclock::Set(At(13, 0, 0));
    Resume(4);
    EXPECT_EQ(Poll(4, 100), kIdle) << "the end, at the first poll after the resume";
    EXPECT_EQ(Poll(4, 100), kRunning);
}

TEST_P(PauseResume, APeriodContinuesItsPhaseFromTheResumedDeadline) {
    ASSERT_EQ(Every(4, 300), kRunning); // ends at 12:00:03, :06, ...
    fakeclock::Set(At(12, 0, 1));
    Pause(4); // keeps 200
    fakeclock::Set(At(12, 5, 0));
    Resume(4); // due 12:05:02, then every 3 s from there
    EXPECT_EQ(EveryAt(At(12, 5, 1, 99), 4, 300), kRunning);
    EXPECT_EQ(EveryAt(At(12, 5, 2), 4, 300), kIdle);
    EXPECT_EQ(Remaining(4), 300);
    EXPECT_EQ(EveryAt(At(12, 5, 5), 4, 300), kIdle) << "on the new phase";
}

TEST_P(PauseResume, OnlyARunningTimerPausesAndACancelEndsAPause) {
    Pause(4); // idle: nothing
    EXPECT_FALSE(Paused(4));
    Resume(4); // not paused: nothing
    EXPECT_EQ(Remaining(4), 0);
    EXPECT_EQ(Poll(4, 100), kRunning) << "still idle, so the poll arms";
    Resume(4);
    EXPECT_EQ(Remaining(4), 100) << "resuming a running timer changes nothing";
    Pause(4);
    EXPECT_EQ(Poll(4, 0), kIdle) << "hsec 0 cancels a paused timer";
    EXPECT_FALSE(Paused(4));
    EXPECT_EQ(Remaining(4), 0);
    Resume(4);
    EXPECT_EQ(Remaining(4), 0) << "nothing to resume after a cancel";
    ASSERT_EQ(Poll(4, 100), kRunning);
    Pause(4);
    DelaygateTimerCancel(TimerOf(4));
    EXPECT_FALSE(Paused(4)) << "a cancel leaves it idle";
}

#if defined(DELAYGATE_INLINE_POLLS)
TEST(InlineCheck, APausedTimerNeverLooksRunning) {
    // The header judges the common case of a poll inline from the word
    // alone. A paused word must never pass for a running timer whose
    // deadline lies ahead, whatever the time kept and the reading.
    for (const uint32_t kept : {0U, 1U, 99U, kHalfDay - 1, kHalfDay}) {
        for (const uint32_t armedAt : {0U, At(12, 0, 0), kDay - 1}) {
            DelaygateTimer timer = DELAYGATE_TIMER_INIT;
            const auto armed = static_cast<int32_t>(armedAt);
            ASSERT_EQ(DelaygateTimerPollAt(&timer, static_cast<int32_t>(kHalfDay), armed), kRunning);
            DelaygateTimerPauseAt(&timer, static_cast<int32_t>((armedAt + kHalfDay - kept) % kDay));
            ASSERT_EQ(DelaygateTimerRemaining(&timer), static_cast<int32_t>(kept));
            for (const uint32_t now : {0U, 1U, kept, armedAt, kHalfDay, kDay - 1}) {
                EXPECT_EQ(DelaygateRunsAhead_(&timer, 100, static_cast<int32_t>(now), DELAYGATE_MAX_DELAY), 0)
                    << "kept " << kept << ", armed at " << armedAt << ", judged at " << now;
            }
        }
    }
}
#endif

#if defined(DELAYGATE_INLINE_POLLS)
TEST(InlineCheck, AgreesWithTheLibraryAtTheHalfDayEdges) {
    // The header's inline check answers -1 only where the library would:
    // delays at and near half a day, armed anywhere in the day, judged
    // around the arming reading, the deadline and the half-day line.
    for (const uint32_t hsec : {1U, 2U, kHalfDay - 1, kHalfDay}) {
        for (const uint32_t armedAt : {0U, 1U, 5000U, kHalfDay - 1, kHalfDay, kDay - 2, kDay - 1}) {
            DelaygateTimer armed = DELAYGATE_TIMER_INIT;
            ASSERT_EQ((DelaygateTimerPollAt)(&armed, static_cast<int32_t>(hsec),
                                             static_cast<int32_t>(armedAt)), kRunning);
            const uint32_t deadline = armedAt + hsec;
            for (const uint32_t base : {armedAt, deadline, deadline + kHalfDay, armedAt + kHalfDay}) {
                for (uint32_t delta = 0; delta < 5; ++delta) {
                    const auto now = static_cast<int32_t>((base + kDay - 2 + delta) % kDay);
                    DelaygateTimer inlined = armed;
                    DelaygateTimer library = armed;
                    EXPECT_EQ(DelaygateTimerPollAt(&inlined, static_cast<int32_t>(hsec), now),
                              (DelaygateTimerPollAt)(&library, static_cast<int32_t>(hsec), now))
                        << "delay " << hsec << " armed at " << armedAt << ", judged at " << now;
                }
            }
        }
    }
}
#endif

TEST(OwnTimers, NextDueAtIsTheLeastLeftOverTheRunningTimersOfAnArray) {
    // Armed at 23:59:59: deadlines 00:00:06, 00:00:02 (a period) and
    // 00:00:00.50; timers[2] stays idle.
    DelaygateTimer timers[4] = {};
    const auto start = static_cast<int32_t>(At(23, 59, 59));
    ASSERT_EQ(DelaygateTimerPollAt(&timers[0], 700, start), -1);
    ASSERT_EQ(DelaygateTimerEveryAt(&timers[1], 300, start), -1);
    ASSERT_EQ(DelaygateTimerPollAt(&timers[3], 150, start), -1);
    fakeclock::TakeReadCount();
    const struct {
        int32_t count;
        uint32_t now;
        int32_t least;
        const char* why;
    } cases[] = {
        {4, At(23, 59, 59), 150, "timers[3] first"},
        {3, At(23, 59, 59), 300, "timers[3] out of the count"},
        {4, At(0, 0, 0, 10), 40, "after midnight, by the midnight rule"},
        {4, At(0, 0, 0, 49), 1, "one hundredth left"},
        {4, At(0, 0, 0, 50), 0, "timers[3] due, not yet polled"},
        {2, At(0, 0, 5), 0, "timers[1] due, timers[0] not"},
        {1, At(0, 0, 5, 99), 1, "timers[0] alone"},
        {1, At(0, 0, 6), 0, "timers[0] due"},
        {0, At(23, 59, 59), -1, "count 0"},
        {-3, At(23, 59, 59), -1, "a negative count"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DelaygateTimersNextDueAt(timers, c.count, static_cast<int32_t>(c.now)), c.least)
            << c.why << ": count " << c.count << " at " << c.now;
    }
    EXPECT_EQ(DelaygateTimersNextDueAt(nullptr, 0, start), -1) << "a NULL array of none";
    EXPECT_EQ(DelaygateTimersNextDueAt(&timers[2], 1, start), -1) << "an idle timer";
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "reads no clock";
    // It changes nothing: timers[3] still reports its end, and then counts
    // no more.
    const auto half = static_cast<int32_t>(At(0, 0, 0, 50));
    EXPECT_EQ(DelaygateTimerPollAt(&timers[3], 150, half), 0);
    EXPECT_EQ(DelaygateTimersNextDueAt(timers, 4, half), 150);
}

TEST_P(PeriodicSlots, ThousandPeriodsPolledLateEndOnceEachAndKeepThePhase) {
    // Armed 40 s before midnight with a period of 5; each end is polled 0
    // to 3 hundredths late, and polled once more just before the next.
    constexpr uint32_t kPeriod = 5;
    const uint32_t start = At(23, 59, 20);
    ASSERT_EQ(EveryAt(start, 3, kPeriod), kRunning);
    uint32_t lcg = 12345;
    int ends = 0;
    uint32_t lastPoll = start;
    for (uint32_t k = 1; k <= 1000; ++k) {
        const uint32_t deadline = start + k * kPeriod;
        ASSERT_EQ(EveryAt(deadline - 1, 3, kPeriod), kRunning) << "just before end " << k;
        lcg = lcg * 1103515245U + 12345U;
        lastPoll = deadline + (lcg >> 16) % 4;
        const int32_t result = EveryAt(lastPoll, 3, kPeriod);
        ASSERT_EQ(result, kIdle) << "end of period " << k << " polled at " << lastPoll;
        ++ends;
    }
    EXPECT_EQ(ends, 1000);
    fakeclock::Set(lastPoll % kDay);
    EXPECT_EQ(static_cast<uint32_t>(Remaining(3)), start + 1001 * kPeriod - lastPoll)
        << "the next deadline is the start plus 1,001 periods";
}

TEST_P(PeriodicSlots, PollSeveralPeriodsLateReportsOnceAndKeepsThePhase) {
    const uint32_t start = At(9, 0, 0);
    ASSERT_EQ(EveryAt(start, 4, 100), kRunning);
    EXPECT_EQ(EveryAt(start + 350, 4, 100), kIdle) << "three periods late: one 0";
    EXPECT_EQ(Remaining(4), 50) << "the next point of the phase";
    EXPECT_EQ(EveryAt(start + 351, 4, 100), kRunning) << "no burst of 0s";
    EXPECT_EQ(EveryAt(start + 399, 4, 100), kRunning);
    EXPECT_EQ(EveryAt(start + 400, 4, 100), kIdle);
}

TEST_P(PeriodicSlots, PeriodsRunOnAcrossMidnightForDays) {
    // Each end polled on time for ten days: the deadline moves back a day
    // whenever the day has turned, so it stays in the slot word's range.
    for (const uint32_t period : {30U, 3000000U, kHalfDay}) {
        SCOPED_TRACE(testing::Message() << "period " << period);
        const uint32_t start = At(23, 59, 59, 50);
        Poll(6, 0);
        ASSERT_EQ(EveryAt(start, 6, static_cast<int32_t>(period)), kRunning);
        const uint32_t periods = period == 30 ? 200 : 10 * kDay / period;
        for (uint32_t k = 1; k <= periods; ++k) {
            const uint64_t deadline = start + uint64_t{k} * period;
            const auto t = static_cast<uint32_t>(deadline % kDay);
            ASSERT_EQ(EveryAt(t + kDay - 1, 6, static_cast<int32_t>(period)), kRunning)
                << "one hundredth before end " << k;
            ASSERT_EQ(EveryAt(t, 6, static_cast<int32_t>(period)), kIdle) << "end " << k;
            ASSERT_EQ(Remaining(6), static_cast<int32_t>(period)) << "after end " << k;
        }
    }
}

TEST_P(PeriodicSlots, CancelAndPeriodsTheHalfDayCannotTime) {
    EXPECT_EQ(EveryAt(At(8, 0, 0), 7, 100), kRunning);
    EXPECT_EQ(EveryAt(At(8, 0, 0, 50), 7, 0), kIdle) << "cancel";
    EXPECT_EQ(Remaining(7), 0);
    EXPECT_EQ(DelaygateNextDue(), -1);
    fakeclock::TakeReadCount();
    for (const int32_t period : {-1, -100, static_cast<int32_t>(kHalfDay + 1),
                                 static_cast<int32_t>(kDay), std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(EveryAt(At(8, 0, 1), 7, period), kIdle) << "period " << period;
        EXPECT_EQ(Remaining(7), 0) << "period " << period;
    }
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "a refused period reads no clock";
    // At the end of a running slot, an untimable period leaves it idle.
    EXPECT_EQ(EveryAt(At(8, 0, 2), 7, 100), kRunning);
    EXPECT_EQ(EveryAt(At(8, 0, 2, 50), 7, -5), kRunning) << "ignored while running";
    EXPECT_EQ(EveryAt(At(8, 0, 3), 7, -5), kIdle);
    EXPECT_EQ(Remaining(7), 0);
    EXPECT_EQ(DelaygateNextDue(), -1);
}

TEST_P(NumberedSlots, QueriesSeeAPeriodicSlotAllTheTime) {
    const uint32_t start = At(14, 0, 0);
    ASSERT_EQ(EveryAt(start, 20, 250), kRunning);
    fakeclock::Set(start + 250);
    EXPECT_EQ(DelaygateNextDue(), 0) << "due, not yet polled";
    EXPECT_EQ(DelaygateEvery(20, 250), kIdle);
    EXPECT_EQ(DelaygateRemaining(20), 250) << "right after the end: the whole next period";
    EXPECT_EQ(DelaygateNextDue(), 250) << "still counted";
}

TEST_P(PeriodicSlots, ArmedAndOverOnOnePollReportsTheEndAndRunsOn) {
    // The clock moves between the arming poll's two readings by a whole
    // period: that period's end is reported, and the next one runs.
    fakeclock::Set(At(11, 0, 0, 0));
    fakeclock::MoveAfterNextRead(At(11, 0, 0, 1));
    EXPECT_EQ(Every(8, 1), kIdle);
    EXPECT_EQ(Remaining(8), 1) << "re-armed at 11:00:00.02";
}

TEST_P(PeriodicSlots, ASlotBelongsToWhicheverOperationPollsIt) {
    const uint32_t start = At(16, 0, 0);
    ASSERT_EQ(EveryAt(start, 9, 100), kRunning);
    EXPECT_EQ(PollAt(start + 100, 9, 100), kIdle) << "Delaygate ends it as a delay";
    EXPECT_EQ(Remaining(9), 0) << "and leaves it idle";
    ASSERT_EQ(PollAt(start + 150, 9, 100), kRunning) << "Delaygate arms";
    EXPECT_EQ(EveryAt(start + 250, 9, 100), kIdle) << "DelaygateEvery ends it ...";
    EXPECT_EQ(Remaining(9), 100) << "... and re-arms it on its phase";
}

// One reading per pass: the At operations judge against the `now` given
// and read no clock.
TEST_P(DelaySlots, AtOperationsJudgeAgainstTheGivenReadingAcrossMidnight) {
    fakeclock::Set(At(6, 0, 0)); // the clock is elsewhere entirely
    fakeclock::TakeReadCount();
    DelaygateTimer* const delay = TimerOf(2);
    DelaygateTimer* const period = TimerOf(3);
    const auto before = static_cast<int32_t>(At(23, 59, 59, 90));
    EXPECT_EQ(DelaygateTimerPollAt(delay, 100, before), kRunning);
    EXPECT_EQ(DelaygateTimerEveryAt(period, 30, before), kRunning);
    const auto after = static_cast<int32_t>(At(0, 0, 0, 89));
    EXPECT_EQ(DelaygateTimerRemainingAt(delay, after), 1) << "armed 23:59:59.90, judged 00:00:00.89";
    EXPECT_EQ(DelaygateTimerPollAt(delay, 100, after), kRunning);
    const auto end = static_cast<int32_t>(At(0, 0, 0, 90));
    EXPECT_EQ(DelaygateTimerPollAt(delay, 100, end), kIdle);
    EXPECT_EQ(DelaygateTimerPollAt(delay, 100, end), kRunning) << "re-armed from the given reading";
    EXPECT_EQ(DelaygateTimerRemainingAt(delay, end), 100);
    // Period ends at 00:00:00.20 and .50: one 0 for both, next at .80.
    EXPECT_EQ(DelaygateTimerEveryAt(period, 30, static_cast<int32_t>(At(0, 0, 0, 50))), kIdle);
    EXPECT_EQ(DelaygateTimerRemainingAt(period, static_cast<int32_t>(At(0, 0, 0, 50))), 30);
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "the At operations read no clock";
    EXPECT_EQ(DelaygateNow(), static_cast<int32_t>(At(6, 0, 0)));
    EXPECT_EQ(fakeclock::TakeReadCount(), 1) << "DelaygateNow reads it once";
    // The same timers through the operations that read the clock.
    fakeclock::Set(At(0, 0, 1, 89));
    EXPECT_EQ(Poll(2, 100), kRunning);
    fakeclock::Set(At(0, 0, 1, 90));
    EXPECT_EQ(Poll(2, 100), kIdle);
}

struct Report {
    int32_t what;
    int32_t pos;
    int32_t hsec;
    bool operator==(const Report& other) const {
        return what == other.what && pos == other.pos && hsec == other.hsec;
    }
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{what " << r.what << ", pos " << r.pos << ", hsec " << r.hsec << "}";
}

std::vector<Report> reports;
void Record(int32_t what, int32_t pos, int32_t hsec) { reports.push_back({what, pos, hsec}); }

// Misuse is told to the handler, once a call, and changes nothing.
class Misuse : public DelaySlots {
protected:
    void SetUp() override {
        DelaySlots::SetUp();
        reports.clear();
        previous_ = DelaygateOnMisuse(Record);
    }
    void TearDown() override { DelaygateOnMisuse(previous_); }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

TEST_P(Misuse, EachMisuseIsToldOnceAndAnswersZeroTouchingNothing) {
    constexpr int32_t kOver = DELAYGATE_MAX_DELAY + 1;
    constexpr auto kDayEnd = static_cast<int32_t>(kDay);
    const int32_t minimum = std::numeric_limits<int32_t>::min();
    const int32_t pos = ReportedPos(4);
    DelaygateTimer* const timer = TimerOf(4);
    struct Case {
        const char* call;
        std::function<int32_t()> run;
        Report expected;
    };
    const Case cases[] = {
        {"poll, delay -5", [&] { return Poll(4, -5); }, {DELAYGATE_MISUSE_DELAY, pos, -5}},
        {"poll, delay INT32_MIN", [&] { return Poll(4, minimum); }, {DELAYGATE_MISUSE_DELAY, pos, minimum}},
        {"poll, half a day + 1", [&] { return Poll(4, kOver); }, {DELAYGATE_MISUSE_DELAY, pos, kOver}},
        {"every, period -1", [&] { return Every(4, -1); }, {DELAYGATE_MISUSE_PERIOD, pos, -1}},
        {"every, a day", [&] { return Every(4, kDayEnd); }, {DELAYGATE_MISUSE_PERIOD, pos, kDayEnd}},
        {"poll at -1", [&] { return DelaygateTimerPollAt(timer, 100, -1); },
         {DELAYGATE_MISUSE_NOW, -1, -1}},
        {"poll at a day", [&] { return DelaygateTimerPollAt(timer, 100, kDayEnd); },
         {DELAYGATE_MISUSE_NOW, -1, kDayEnd}},
        {"every at a day, period -1 too", [&] { return DelaygateTimerEveryAt(timer, -1, kDayEnd); },
         {DELAYGATE_MISUSE_NOW, -1, kDayEnd}},
        {"remaining at -5", [&] { return DelaygateTimerRemainingAt(timer, -5); },
         {DELAYGATE_MISUSE_NOW, -1, -5}},
        {"next due at a day", [&] { return DelaygateTimersNextDueAt(timer, 1, kDayEnd); },
         {DELAYGATE_MISUSE_NOW, -1, kDayEnd}},
        {"next due at -1 over none", [&] { return DelaygateTimersNextDueAt(timer, 0, -1); },
         {DELAYGATE_MISUSE_NOW, -1, -1}},
        {"next due over NULL, at a day too", [&] { return DelaygateTimersNextDueAt(nullptr, 2, kDayEnd); },
         {DELAYGATE_MISUSE_NULL_TIMER, -1, 0}},
    };
    fakeclock::Set(At(10, 0, 0));
    ASSERT_EQ(Poll(5, 100), kRunning); // a neighbour that must stay as it is
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        reports.clear();
        EXPECT_EQ(c.run(), 0);
        ASSERT_EQ(reports.size(), 1U);
        EXPECT_EQ(reports[0], c.expected);
        EXPECT_EQ(Remaining(4), 0) << "left idle";
    }
    EXPECT_EQ(Remaining(5), 100);
    // On a running timer a bad delay is still told, and the delay runs on.
    ASSERT_EQ(Poll(4, 100), kRunning);
    reports.clear();
    EXPECT_EQ(Poll(4, -5), kRunning);
    EXPECT_EQ(reports, (std::vector<Report>{{DELAYGATE_MISUSE_DELAY, pos, -5}}));
    EXPECT_EQ(DelaygateTimerPollAt(timer, 100, kDayEnd), 0);
    EXPECT_EQ(Remaining(4), 100) << "a bad `now` never changes a timer";
}

TEST_P(Misuse, AStatusPollAnswersTheEndItTakesEvenWhenToldMisuse) {
    // A running timer whose end has come, polled through a status form with
    // a delay or period that is misuse: told, and the end it takes (the
    // timer goes idle, as the plain poll leaves it) is answered OVER. On an
    // idle timer the same call changes nothing and answers MISUSE.
    const int32_t minimum = std::numeric_limits<int32_t>::min();
    const int32_t pos = ReportedPos(4);
    struct Case {
        const char* call;
        int32_t hsec;
        int32_t how;
        int32_t what;
    };
    const Case cases[] = {
        {"delay over half a day", 5000000, 0, DELAYGATE_MISUSE_DELAY},
        {"delay INT32_MIN", minimum, 0, DELAYGATE_MISUSE_DELAY},
        {"period 0, no cancel", 0, DELAYGATE_POLL_EVERY | DELAYGATE_POLL_NO_CANCEL,
         DELAYGATE_MISUSE_PERIOD},
        {"period -1, at a reading", -1, DELAYGATE_POLL_EVERY | DELAYGATE_POLL_AT,
         DELAYGATE_MISUSE_PERIOD},
    };
    const auto status = [&](int32_t hsec, int32_t how) {
        const int32_t now = DelaygateNow();
        return Numbered() ? DelaygateStatus(4, hsec, now, how)
                          : DelaygateTimerStatus(&owned[4], hsec, now, how);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const bool periodic = (c.how & DELAYGATE_POLL_EVERY) != 0;
        fakeclock::Set(At(10, 0, 0));
        ASSERT_EQ(periodic ? Every(4, 100) : Poll(4, 100), kRunning);
        reports.clear();
        EXPECT_EQ(status(c.hsec, c.how), DELAYGATE_STATUS_RUNNING) << "before its end";
        fakeclock::Set(At(10, 0, 1));
        EXPECT_EQ(status(c.hsec, c.how), DELAYGATE_STATUS_OVER) << "the end, answered";
        EXPECT_EQ(Remaining(4), 0) << "left idle";
        EXPECT_EQ(status(c.hsec, c.how), DELAYGATE_STATUS_MISUSE) << "idle: refused";
        EXPECT_EQ(Remaining(4), 0) << "and never armed";
        EXPECT_EQ(reports, std::vector<Report>(3, Report{c.what, pos, c.hsec}));
    }
}

TEST_P(Misuse, ValidCallsTellNothing) {
    fakeclock::Set(At(10, 0, 0));
    DelaygateTimer* const timer = TimerOf(4);
    Poll(4, 0);                    // cancel an idle timer
    (void)Remaining(4);            // query an idle one
    DelaygateTimerRemainingAt(timer, 0);
    Poll(4, 1);
    Poll(4, 0);                    // cancel a running one
    Poll(4, DELAYGATE_MAX_DELAY);
    DelaygateTimerCancel(timer);
    Every(4, DELAYGATE_MAX_PERIOD);
    Every(4, 0);
    DelaygateTimerPollAt(timer, 1, 0);
    DelaygateTimerEveryAt(timer, 1, static_cast<int32_t>(kDay) - 1);
    DelaygateTimerRemainingAt(timer, static_cast<int32_t>(kDay) - 1);
    DelaygateNow();
    DelaygateNextDue();
    EXPECT_TRUE(reports.empty()) << reports.size() << " told, the first " << reports[0];
}

// A handler that misuses the library itself: each of its own misuses
// would call it again, without end.
int handlerDepth = 0;
int deepest = 0;
void MisusingHandler(int32_t what, int32_t pos, int32_t hsec) {
    Record(what, pos, hsec);
    deepest = ++handlerDepth > deepest ? handlerDepth : deepest;
    EXPECT_EQ(Delaygate(100, 10), 0);
    EXPECT_EQ(DelaygateTimerPoll(nullptr, 5), 0);
    --handlerDepth;
}

TEST(MisuseHandler, MisuseInsideTheHandlerIsNotToldAgain) {
    reports.clear();
    deepest = 0;
    const DelaygateMisuseHandler previous = DelaygateOnMisuse(MisusingHandler);
    EXPECT_EQ(Delaygate(-1, 7), 0);
    EXPECT_EQ(DelaygateTimerPollAt(nullptr, 3, 0), 0);
    DelaygateOnMisuse(previous);
    const std::vector<Report> expected = {{DELAYGATE_MISUSE_SLOT, -1, 7},
                                          {DELAYGATE_MISUSE_NULL_TIMER, -1, 3}};
    EXPECT_EQ(reports, expected) << "each outer misuse once, the handler's own never";
    EXPECT_EQ(deepest, 1) << "the handler never runs inside itself";
}

TEST_P(NumberedSlots, MisuseOfSlotNumbersAndTimersIsTold) {
    reports.clear();
    const DelaygateMisuseHandler previous = DelaygateOnMisuse(Record);
    EXPECT_EQ(previous, nullptr) << "no handler by default";
    EXPECT_EQ(Delaygate(100, 10), 0);
    EXPECT_EQ(Delaygate(-1, 0), 0);
    EXPECT_EQ(DelaygateEvery(150, -3), 0);
    EXPECT_EQ(DelaygateRemaining(100), 0);
    EXPECT_EQ(DelaygateSlot(100), nullptr);
    EXPECT_EQ(DelaygateTimerPoll(nullptr, 10), 0);
    EXPECT_EQ(DelaygateTimerEvery(nullptr, 10), 0);
    EXPECT_EQ(DelaygateTimerRemaining(nullptr), 0);
    DelaygateTimerCancel(nullptr);
    EXPECT_EQ(DelaygateTimerPollAt(nullptr, 10, -1), 0);
    const std::vector<Report> expected = {
        {DELAYGATE_MISUSE_SLOT, 100, 10},       {DELAYGATE_MISUSE_SLOT, -1, 0},
        {DELAYGATE_MISUSE_SLOT, 150, -3},       {DELAYGATE_MISUSE_SLOT, 100, 0},
        {DELAYGATE_MISUSE_SLOT, 100, 0},        {DELAYGATE_MISUSE_NULL_TIMER, -1, 10},
        {DELAYGATE_MISUSE_NULL_TIMER, -1, 10},  {DELAYGATE_MISUSE_NULL_TIMER, -1, 0},
        {DELAYGATE_MISUSE_NULL_TIMER, -1, 0},   {DELAYGATE_MISUSE_NULL_TIMER, -1, 10},
    };
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(DelaygateOnMisuse(nullptr), Record) << "the handler it replaces";
    reports.clear();
    Delaygate(100, 10);
    EXPECT_TRUE(reports.empty()) << "none after NULL";
    EXPECT_EQ(DelaygateSlot(0), DelaygateSlot(0));
    EXPECT_EQ(DelaygateSlot(99) - DelaygateSlot(0), 99) << "the table is an array of timers";
}

// A clock the application chooses at run time.
int32_t chosenReading = 0;
int32_t AppClock() { return chosenReading; }

class ChosenClock : public ::testing::Test {
protected:
    void SetUp() override {
        Delaygate(3, 0);
        reports.clear();
        previous_ = DelaygateOnMisuse(Record);
    }
    void TearDown() override {
        DelaygateUseClock(nullptr);
        DelaygateOnMisuse(previous_);
    }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

TEST_F(ChosenClock, EveryReadingGoesThroughItUntilTheBaseIsRestored) {
    fakeclock::Set(At(12, 0, 0));
    chosenReading = static_cast<int32_t>(At(20, 0, 0));
    EXPECT_EQ(DelaygateUseClock(AppClock), nullptr) << "NULL stands for the build's base";
    fakeclock::TakeReadCount();
    EXPECT_EQ(DelaygateNow(), chosenReading);
    EXPECT_EQ(Delaygate(3, 500), kRunning);
    DelaygateTimer own = DELAYGATE_TIMER_INIT;
    EXPECT_EQ(DelaygateTimerEvery(&own, 300), kRunning);
    chosenReading += 200;
    EXPECT_EQ(DelaygateRemaining(3), 300);
    EXPECT_EQ(DelaygateNextDue(), 300);
    EXPECT_EQ(DelaygateTimerRemaining(&own), 100);
    DelaygatePause(3);
    chosenReading += 1000;
    DelaygateResume(3);
    EXPECT_EQ(DelaygateRemaining(3), 300) << "paused and resumed on the chosen clock";
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "the build's base is never read";
    // Back to the base, which reads 12:00:00: a timer armed on the chosen
    // clock is moved by the difference between the two, and runs eight
    // hours longer.
    EXPECT_EQ(DelaygateUseClock(nullptr), &AppClock);
    EXPECT_EQ(DelaygateRemaining(3), 300 + static_cast<int32_t>(At(8, 0, 12)));
    EXPECT_EQ(DelaygateLocalClock(), static_cast<int32_t>(At(12, 0, 0)));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ChosenClock, AReadingOutsideTheDayIsToldAndRefusedAsABadNow) {
    fakeclock::Set(At(12, 0, 0));
    DelaygateTimer own = DELAYGATE_TIMER_INIT;
    ASSERT_EQ(DelaygateTimerPoll(&own, 100), kRunning);
    ASSERT_EQ(Delaygate(3, 100), kRunning);
    DelaygateUseClock(AppClock);
    const auto day = static_cast<int32_t>(kDay);
    for (const int32_t bad : {-1, day, std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(bad);
        chosenReading = bad;
        reports.clear();
        EXPECT_EQ(Delaygate(3, 100), 0);
        EXPECT_EQ(DelaygateStatus(3, 100, 0, 0), DELAYGATE_STATUS_MISUSE);
        EXPECT_EQ(DelaygateTimerPoll(&own, 100), 0);
        EXPECT_EQ(DelaygateTimerRemaining(&own), 0);
        EXPECT_EQ(DelaygateNextDue(), 0) << "so that a sleeping loop wakes";
        DelaygatePause(3);
        EXPECT_EQ(DelaygateNow(), -1);
        const Report slot{DELAYGATE_MISUSE_CLOCK, 3, bad};
        const Report ownTimer{DELAYGATE_MISUSE_CLOCK, -1, bad};
        EXPECT_EQ(reports, (std::vector<Report>{slot, slot, ownTimer, ownTimer, ownTimer, slot,
                                                ownTimer}));
    }
    // Nothing changed: on the base again both still run, unpaused.
    DelaygateUseClock(nullptr);
    EXPECT_EQ(DelaygateRemaining(3), 100);
    EXPECT_EQ(DelaygateTimerRemaining(&own), 100);
    EXPECT_EQ(DelaygateTimerPaused(DelaygateSlot(3)), 0);
}

#if !defined(_WIN32)
TEST(TimerStores, PollsOfARunningTimerStoreNothing) {
    // Polls of a running timer only load its word: threads polling
    // neighbouring timers must not fight over their cache line. A timer on
    // a read-only page proves it, since any store there, even of the value
    // the word already holds, faults.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* timers = static_cast<DelaygateTimer*>(memory);
    fakeclock::Set(At(12, 0, 0));
    ASSERT_EQ(DelaygateTimerPoll(&timers[0], 100), kRunning);
    ASSERT_EQ(DelaygateTimerEvery(&timers[1], 100), kRunning);
    ASSERT_EQ(mprotect(memory, page, PROT_READ), 0);
    fakeclock::Set(At(12, 0, 0, 50));
    const int32_t now = DelaygateNow();
    EXPECT_EQ(DelaygateTimerPoll(&timers[0], 100), kRunning);
    EXPECT_EQ(DelaygateTimerPoll(&timers[0], 7), kRunning) << "another delay, ignored";
    EXPECT_EQ(DelaygateTimerPollAt(&timers[0], 100, now), kRunning);
    EXPECT_EQ(DelaygateTimerEvery(&timers[1], 100), kRunning);
    EXPECT_EQ(DelaygateTimerEveryAt(&timers[1], 100, now), kRunning);
    EXPECT_EQ(DelaygateTimerRemaining(&timers[0]), 50);
    munmap(memory, page);
}
#endif

INSTANTIATE_TEST_SUITE_P(BothForms, Misuse, testing::Values(Form::kNumbered, Form::kOwned),
                         FormName);
INSTANTIATE_TEST_SUITE_P(BothForms, DelaySlots,
                         testing::Values(Form::kNumbered, Form::kOwned), FormName);
INSTANTIATE_TEST_SUITE_P(BothForms, DelayQueries,
                         testing::Values(Form::kNumbered, Form::kOwned), FormName);
INSTANTIATE_TEST_SUITE_P(BothForms, PeriodicSlots,
                         testing::Values(Form::kNumbered, Form::kOwned), FormName);
INSTANTIATE_TEST_SUITE_P(BothForms, PauseResume,
                         testing::Values(Form::kNumbered, Form::kOwned), FormName);
INSTANTIATE_TEST_SUITE_P(Table, NumberedSlots, testing::Values(Form::kNumbered), FormName);

} // namespace
