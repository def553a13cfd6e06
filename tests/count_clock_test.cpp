// A counting clock installed with DelaygateUseCountClock: every timer, a
// delay of a second as much as one of days, ends at the first poll at or
// after its point whatever the gap between polls, on slots and timers of
// one's own, plain and status forms alike; the queries tell the true time
// left; a late period answers one end and keeps its phase; the count's wrap
// at 2^32 moves nothing. The count is the test's own variable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "delaygate/delaygate.h"

namespace {

constexpr uint32_t kDay = 8640000;
constexpr uint32_t kHour = 360000;
constexpr uint32_t kMinute = 6000;

uint32_t count = 0;
uint32_t Count() { return count; }
uint32_t OtherCount() { return count; }

DelaygateTimer timer;

class CountingClock : public ::testing::Test {
protected:
    void SetUp() override {
        count = 0;
        DelaygateTimerCancel(&timer);
        for (int32_t pos = 0; pos < 4; ++pos) {
            Delaygate(pos, 0);
        }
        (void)DelaygateUseCountClock(Count);
        previous_ = DelaygateOnMisuse([](int32_t what, int32_t pos, int32_t value) {
            ADD_FAILURE() << "misuse " << what << " slot " << pos << " value " << value;
        });
    }
    void TearDown() override {
        DelaygateOnMisuse(previous_);
        (void)DelaygateUseCountClock(nullptr);
    }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

// One way of polling a timer with a delay: the form a program would use for
// that length.
struct Form {
    const char* name;
    int32_t (*poll)(int32_t hsec);
    int32_t (*remaining)();
};

int32_t ArmOrPoll(int32_t hsec) {
    return hsec <= DELAYGATE_MAX_DELAY ? DelaygateTimerPoll(&timer, hsec)
                                       : DelaygateTimerLong(&timer, hsec, 0, 0);
}

const Form kForms[] = {
    {"own timer", ArmOrPoll, [] { return DelaygateTimerRemaining(&timer); }},
    {"slot",
     [](int32_t hsec) {
         return hsec <= DELAYGATE_MAX_DELAY ? Delaygate(1, hsec) : DelaygateLong(1, hsec, 0, 0);
     },
     [] { return DelaygateRemaining(1); }},
    {"status form",
     [](int32_t hsec) {
         return hsec <= DELAYGATE_MAX_DELAY ? DelaygateTimerStatus(&timer, hsec, 0, 0)
                                            : DelaygateTimerLong(&timer, hsec, 0, 0);
     },
     [] { return DelaygateTimerRemaining(&timer); }},
    {"At form with DelaygateNow",
     [](int32_t hsec) {
         const int32_t now = DelaygateNow();
         return hsec <= DELAYGATE_MAX_DELAY ? DelaygateTimerPollAt(&timer, hsec, now)
                                            : DelaygateTimerLong(&timer, hsec, now, DELAYGATE_POLL_AT);
     },
     [] { return DelaygateTimerRemainingAt(&timer, DelaygateNow()); }},
};

TEST_F(CountingClock, EveryDelayEndsAtTheFirstPollAtOrAfterItsPointWhateverTheGap) {
    const uint32_t delays[] = {1, 100, kHour, kDay / 2, 2 * kDay, 15 * kDay};
    const uint32_t gaps[] = {kHour * 121 / 10, 13 * kHour, 25 * kHour, kHour * 361 / 10, 15 * kDay,
                             0}; // 0: the latest poll that still tells the end, below
    const uint32_t latestTold = 16 * kDay - 1; // after the end
    const uint32_t starts[] = {20 * kHour, 0xFFFFFFFFU - 30 * kMinute, 0x7FFFFFFFU - kDay};
    for (const Form& form : kForms) {
        for (const uint32_t start : starts) {
            for (const uint32_t hsec : delays) {
                for (uint32_t gap : gaps) {
                    gap = gap != 0 ? gap : hsec + latestTold;
                    const std::string what = std::string(form.name) + ", " + std::to_string(hsec) +
                                             " armed at count " + std::to_string(start) +
                                             ", polled " + std::to_string(gap) + " later";
                    count = start;
                    ASSERT_EQ(form.poll(static_cast<int32_t>(hsec)), -1) << what << ": arms";
                    count = start + gap; // the count may wrap
                    const bool over = gap >= hsec;
                    EXPECT_EQ(form.remaining(), over ? 0 : static_cast<int32_t>(hsec - gap)) << what;
                    EXPECT_EQ(form.poll(static_cast<int32_t>(hsec)), over ? 0 : -1) << what;
                    if (!over) {
                        count = start + hsec - 1;
                        EXPECT_EQ(form.poll(static_cast<int32_t>(hsec)), -1) << what << ", a hundredth early";
                        count = start + hsec;
                        EXPECT_EQ(form.poll(static_cast<int32_t>(hsec)), 0) << what << ", at its end";
                    }
                    DelaygateTimerCancel(&timer);
                    Delaygate(1, 0);
                }
            }
        }
    }
}

TEST_F(CountingClock, ALatePeriodAnswersOneEndAndKeepsItsPhase) {
    struct Case {
        uint32_t period;
        uint32_t late; // after the first end
    };
    const Case cases[] = {{kHour, 13 * kHour + 5 * kMinute},
                          {50, 25 * kHour + 7},
                          {kDay / 2, 3 * kDay + kHour},
                          {2 * kDay, 13 * kHour}};
    for (const Case& c : cases) {
        const std::string what = "period " + std::to_string(c.period) + ", polled " +
                                 std::to_string(c.late) + " after its first end";
        const auto hsec = static_cast<int32_t>(c.period);
        const uint32_t start = 0xFFFFFFFFU - kHour; // across the wrap too
        count = start;
        const auto every = [&] {
            return c.period <= DELAYGATE_MAX_PERIOD ? DelaygateTimerEvery(&timer, hsec)
                                                    : DelaygateTimerLong(&timer, hsec, 0, DELAYGATE_POLL_EVERY);
        };
        ASSERT_EQ(every(), -1) << what;
        count = start + c.period + c.late;
        EXPECT_EQ(every(), 0) << what << ": one end";
        EXPECT_EQ(every(), -1) << what << ": and only one";
        const uint32_t toNext = c.period - c.late % c.period;
        EXPECT_EQ(DelaygateTimerRemaining(&timer), static_cast<int32_t>(toNext)) << what << ": on its phase";
        count += toNext - 1;
        EXPECT_EQ(every(), -1) << what << ": a hundredth before the next point";
        count += 1;
        EXPECT_EQ(every(), 0) << what << ": at the next point";
        DelaygateTimerCancel(&timer);
    }
}

TEST_F(CountingClock, ALoopSleepingOnNextDueWakesOnceForSixteenDays) {
    count = 12345;
    ASSERT_EQ(DelaygateLong(2, DELAYGATE_MAX_LONG, 0, 0), -1);
    ASSERT_EQ(DelaygateTimerPoll(&timer, kHour), -1);
    int wakeups = 0;
    bool hourEnded = false;
    bool daysEnded = false;
    while (!daysEnded && wakeups < 10) {
        const int32_t sleep = DelaygateNextDue();
        const int32_t now = DelaygateNow();
        const int32_t own = DelaygateTimersNextDueAt(&timer, 1, now);
        ASSERT_GT(sleep, 0) << "wakeup " << wakeups;
        ASSERT_EQ(DelaygateNextDueAt(now), sleep) << "the slots' next-due at the pass's reading";
        count += static_cast<uint32_t>(hourEnded ? sleep : (own < sleep ? own : sleep));
        ++wakeups;
        if (!hourEnded) {
            hourEnded = DelaygateTimerPoll(&timer, kHour) == 0;
            ASSERT_TRUE(hourEnded) << "the hour ends when next-due says, at count " << count;
        }
        daysEnded = DelaygateLong(2, DELAYGATE_MAX_LONG, 0, 0) == 0;
    }
    EXPECT_TRUE(daysEnded);
    EXPECT_EQ(count, 12345U + static_cast<uint32_t>(DELAYGATE_MAX_LONG)) << "ends exactly at its point";
    EXPECT_EQ(wakeups, 2) << "one wakeup for the hour, one for the 16 days";
}

// A loop that sleeps until the count NextEnd gives, with two periods (50
// and 300 hundredths) and a one-shot of 1000 that the pass collecting its
// end re-arms: it wakes once per distinct end point, at the end's count,
// never after it, across the count's wrap too. The same loop in one
// DelaygateTimersPass a wakeup, where the one-shot re-armed from its own
// end is a period, and the timers armed so far are the first ones.
TEST_F(CountingClock, ALoopSleepingUntilTheNextEndWakesOncePerDistinctEnd) {
    struct Start {
        const char* what;
        uint32_t count;
        uint32_t stagger[3]; // when each timer is armed, from the start
        int distinct;        // the distinct end points in 6000 hundredths
        bool pass;           // polled by DelaygateTimersPass
    };
    // Aligned: every end of 300 and 1000 falls on one of 50's (120).
    // Staggered by 7 and 13: 300's 20 and 1000's 6 ends fall between.
    const Start starts[] = {{"aligned", 1000, {0, 0, 0}, 120, false},
                            {"staggered", 1000, {0, 7, 13}, 146, false},
                            {"staggered across the wrap", 0xFFFFFFFFU - 2999, {0, 7, 13}, 146, false},
                            {"aligned, one pass", 1000, {0, 0, 0}, 120, true},
                            {"staggered across the wrap, one pass", 0xFFFFFFFFU - 2999, {0, 7, 13}, 146, true}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        DelaygateTimer timers[3] = {DELAYGATE_TIMER_INIT, DELAYGATE_TIMER_INIT, DELAYGATE_TIMER_INIT};
        const int32_t lengths[3] = {50, 300, 1000};
        const uint32_t stop = start.count + 6000 + 13;
        count = start.count;
        int wakeups = 0;
        int ends = 0;
        uint32_t next[3] = {0, 0, 0}; // the count of each timer's next end
        for (;;) {
            int32_t answers[3] = {7, 7, 7};
            uint32_t end = 0;
            int32_t left = -2;
            int32_t now = -1;
            if (start.pass) {
                int32_t armed = 0;
                while (armed < 3 && count - start.count >= start.stagger[armed]) {
                    ++armed;
                }
                left = DelaygateTimersPass(timers, lengths, armed, answers, &end);
            } else {
                now = DelaygateNow();
            }
            for (int k = 0; k < 3; ++k) {
                if (count - start.count < start.stagger[k]) {
                    continue;
                }
                const int32_t answer = start.pass ? answers[k]
                                       : k == 2   ? DelaygateTimerPollAt(&timers[k], lengths[k], now)
                                                  : DelaygateTimerEveryAt(&timers[k], lengths[k], now);
                if (answer == 0) {
                    ASSERT_EQ(count, next[k]) << "timer " << k << " ended off its point";
                    ++ends;
                    if (k == 2 && !start.pass) { // the one-shot, re-armed in the pass that collected it
                        ASSERT_EQ(DelaygateTimerPollAt(&timers[k], lengths[k], now), -1);
                    }
                }
                if (answer == 0 || next[k] == 0) {
                    next[k] = count + static_cast<uint32_t>(lengths[k]);
                }
            }
            if (!start.pass) {
                left = DelaygateTimersNextEnd(timers, 3, &end);
            }
            ASSERT_GE(left, 0);
            ASSERT_EQ(end, count + static_cast<uint32_t>(left)) << "the end's count: the count read and the time left";
            uint32_t sooner = end;
            for (int k = 0; k < 3; ++k) { // a timer not armed yet wakes the loop to arm it
                if (next[k] == 0 && start.count + start.stagger[k] - count < sooner - count) {
                    sooner = start.count + start.stagger[k];
                }
            }
            if (sooner - start.count > stop - start.count) {
                break;
            }
            count = sooner;
            ++wakeups;
        }
        EXPECT_EQ(wakeups, start.distinct + 2 * (start.stagger[1] != 0 ? 1 : 0))
            << "one per distinct end point, and one to arm each staggered timer";
        EXPECT_EQ(ends, 120 + 20 + 6);
    }
}

TEST_F(CountingClock, TheNextEndOfADelayOfDaysAndWithoutACountingClock) {
    // Sixteen days: the true time left, and its count across the wrap.
    count = 0xFFFFFFFFU - 99;
    ASSERT_EQ(DelaygateLong(3, DELAYGATE_MAX_LONG, 0, 0), -1);
    uint32_t end = 0;
    EXPECT_EQ(DelaygateNextEnd(&end), DELAYGATE_MAX_LONG);
    EXPECT_EQ(end, 0xFFFFFFFFU - 99 + static_cast<uint32_t>(DELAYGATE_MAX_LONG));
    EXPECT_EQ(DelaygateNextEnd(nullptr), DELAYGATE_MAX_LONG) << "with nowhere to store the end";
    count = end;
    EXPECT_EQ(DelaygateNextEnd(&end), 0) << "due at its count";
    EXPECT_EQ(DelaygateLong(3, DELAYGATE_MAX_LONG, 0, 0), 0);
    end = 7;
    EXPECT_EQ(DelaygateNextEnd(&end), -1) << "none runs";
    EXPECT_EQ(end, 7U) << "and nothing is stored";
    // The base's clock: the answer as next-due gives it, and no count.
    (void)DelaygateUseCountClock(nullptr);
    ASSERT_EQ(DelaygateTimerPoll(&timer, 500), -1);
    EXPECT_EQ(DelaygateTimersNextEnd(&timer, 1, &end), DelaygateTimersNextDueAt(&timer, 1, DelaygateNow()));
    EXPECT_EQ(end, 7U) << "no count to give";
}

TEST_F(CountingClock, TheTimeOfDayRunsOnAcrossTheWrapOfTheCount) {
    // 2^32 hundredths is not a whole number of days: the count's own
    // remainder would jump there, and an end set before it would move.
    count = 0xFFFFFFFFU - 99;
    const int32_t before = DelaygateNow();
    count += 200; // wraps
    const int32_t after = DelaygateNow();
    EXPECT_EQ((after - before + static_cast<int32_t>(kDay)) % static_cast<int32_t>(kDay), 200)
        << "from " << before << " to " << after;
    EXPECT_GE(after, 0);
    EXPECT_LT(after, static_cast<int32_t>(kDay));
}

TEST_F(CountingClock, InstallingAnswersTheCountingClockReplaced) {
    EXPECT_EQ(DelaygateUseCountClock(OtherCount), Count);
    EXPECT_EQ(DelaygateUseCountClock(nullptr), OtherCount);
    EXPECT_EQ(DelaygateUseCountClock(nullptr), nullptr) << "none was installed";
    (void)DelaygateUseCountClock(Count);
    EXPECT_NE(DelaygateUseClock(nullptr), nullptr) << "a chosen clock replaces the counting one";
    EXPECT_EQ(DelaygateUseCountClock(Count), nullptr) << "the counting clock was gone";
}

} // namespace
