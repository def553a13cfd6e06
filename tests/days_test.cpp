// Delays and periods of days against the fake clock, on a numbered slot
// and on a timer of the caller's: exact to the hundredth across midnights
// with polls up to 12 hours apart, the whole time left in every query,
// pause and resume, the limits, and the running query.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "delaygate/delaygate.h"
#include "fake_clock.h"

namespace {

using fakeclock::At;

// Built twice: on the fake as the application's clock, which gives the
// time of day alone, and as a time base that keeps a date.
#ifdef DELAYGATE_TEST_DATED_FAKE
bool KeepsDate() { return true; }
#else
bool KeepsDate() { return false; }
#endif

constexpr uint32_t kDay = 8640000;
constexpr uint32_t kHalfDay = 4320000;
constexpr uint32_t kHour = 360000;
constexpr int32_t kPos = 5;
constexpr int32_t kTwoDays = 17280000;

enum class Form { kNumbered, kOwned };

DelaygateTimer own;

struct Report {
    int32_t what;
    int32_t pos;
    int32_t value;
};
std::vector<Report> reports;
void Record(int32_t what, int32_t pos, int32_t value) { reports.push_back({what, pos, value}); }

class Days : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        for (int32_t pos = 0; pos < 100; ++pos) {
            Delaygate(pos, 0);
        }
        DelaygateTimerCancel(&own);
        reports.clear();
        previous_ = DelaygateOnMisuse(Record);
    }
    void TearDown() override { DelaygateOnMisuse(previous_); }

    static bool Numbered() { return GetParam() == Form::kNumbered; }
    static DelaygateTimer* Timer() { return Numbered() ? DelaygateSlot(kPos) : &own; }
    static int32_t Pos() { return Numbered() ? kPos : -1; }

    // The form for days at time t (any number of days on: the clock reads
    // its time of day).
    static int32_t Long(uint32_t t, uint32_t hsec, int32_t how = 0) {
        fakeclock::SetSince(t);
        const auto h = static_cast<int32_t>(hsec);
        return Numbered() ? DelaygateLong(kPos, h, 0, how) : DelaygateTimerLong(&own, h, 0, how);
    }
    // A plain poll at time t, which follows a delay of days as well.
    static int32_t Plain(uint32_t t, bool periodic) {
        fakeclock::SetSince(t);
        if (Numbered()) {
            return periodic ? DelaygateEvery(kPos, 1) : Delaygate(kPos, 1);
        }
        return periodic ? DelaygateTimerEvery(&own, 1) : DelaygateTimerPoll(&own, 1);
    }
    // The same at a reading of the caller's, which the header judges inline
    // where it can: a word with half days must go to the library.
    static int32_t PlainAt(uint32_t t) {
        fakeclock::SetSince(t);
        return DelaygateTimerPollAt(Timer(), 1, static_cast<int32_t>(t % kDay));
    }
    static int32_t Remaining(uint32_t t) {
        fakeclock::SetSince(t);
        return Numbered() ? DelaygateRemaining(kPos) : DelaygateTimerRemaining(&own);
    }
    static int32_t Running() {
        return Numbered() ? DelaygateRunning(kPos) : DelaygateTimerRunning(&own);
    }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

// Every poll from the arming one on, `step` apart (at most 12 hours), and
// the hundredth before the end and the end itself. The polls take turns:
// the form for days, a plain poll, a plain poll at a reading.
std::vector<uint32_t> PollTimes(uint32_t start, uint32_t end, uint32_t step) {
    std::vector<uint32_t> times;
    for (uint32_t t = start + step; t < end - 1; t += step) {
        times.push_back(t);
    }
    times.push_back(end - 1);
    times.push_back(end);
    return times;
}

TEST_P(Days, DelaysOfDaysEndToTheHundredthAcrossMidnights) {
    struct Case {
        const char* what;
        uint32_t start;
        uint32_t hsec;
    };
    const Case cases[] = {
        {"48 h from midnight", At(0, 0, 0), 48 * kHour},
        {"48 h from 11:59:59.99", At(11, 59, 59, 99), 48 * kHour},
        {"48 h from noon", At(12, 0, 0), 48 * kHour},
        {"48 h from 23:59:59.99", At(23, 59, 59, 99), 48 * kHour},
        {"48 h from 17:31:12.34", At(17, 31, 12, 34), 48 * kHour},
        {"half a day and a hundredth from 20:00", At(20, 0, 0), kHalfDay + 1},
        {"a day and a half from 06:00", At(6, 0, 0), 36 * kHour},
        {"15 days from 23:00", At(23, 0, 0), 15 * kDay},
        {"16 days, the longest, from 06:00", At(6, 0, 0), DELAYGATE_MAX_LONG},
    };
    for (const Case& c : cases) {
        for (const uint32_t step : {12 * kHour, 7 * kHour + 13 * 6000, kHour}) {
            SCOPED_TRACE(testing::Message() << c.what << ", polls " << step << " apart");
            DelaygateTimerCancel(Timer());
            ASSERT_EQ(Long(c.start, c.hsec), DELAYGATE_STATUS_RUNNING);
            const uint32_t end = c.start + c.hsec;
            int turn = 0;
            for (const uint32_t t : PollTimes(c.start, end, step)) {
                const auto left = static_cast<int32_t>(end - t);
                ASSERT_EQ(Remaining(t), left) << "at " << t - c.start << " after arming";
                ASSERT_EQ(Running(), -1);
                const int32_t answer = turn == 0 ? Long(t, c.hsec) : turn == 1 ? Plain(t, false) : PlainAt(t);
                ASSERT_EQ(answer, t < end ? -1 : 0) << "poll " << turn << " (long, plain, plain at) "
                                                    << t - c.start << " after arming";
                turn = (turn + 1) % 3;
            }
            EXPECT_EQ(Running(), 0) << "idle after its end";
            EXPECT_EQ(Remaining(end + 1), 0);
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_P(Days, PeriodsOfDaysKeepTheirPhase) {
    struct Case {
        const char* what;
        uint32_t start;
        uint32_t period;
        uint32_t periods;
        uint32_t step;
    };
    const Case cases[] = {
        {"24 h for ten days, polls 12 h apart", At(8, 0, 0), kDay, 10, 12 * kHour},
        {"24 h for ten days, polls 5 h apart", At(8, 0, 0), kDay, 10, 5 * kHour},
        {"36 h for six periods", At(23, 59, 59, 99), 36 * kHour, 6, 12 * kHour},
        {"5 days for three periods", At(0, 0, 0, 1), 5 * kDay, 3, 11 * kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DelaygateTimerCancel(Timer());
        ASSERT_EQ(Long(c.start, c.period, DELAYGATE_POLL_EVERY), DELAYGATE_STATUS_RUNNING);
        uint32_t ends = 0;
        uint32_t last = c.start;
        for (uint32_t k = 1; k <= c.periods; ++k) {
            const uint32_t end = c.start + k * c.period; // on the phase, however polled
            for (const uint32_t t : PollTimes(last, end, c.step)) {
                const int32_t answer = Long(t, c.period, DELAYGATE_POLL_EVERY);
                ASSERT_EQ(answer, t < end ? DELAYGATE_STATUS_RUNNING : DELAYGATE_STATUS_OVER)
                    << "period " << k << ", at " << t - c.start << " after arming";
                ends += answer == DELAYGATE_STATUS_OVER ? 1 : 0;
            }
            ASSERT_EQ(Remaining(end), static_cast<int32_t>(c.period)) << "the next period runs";
            last = end;
        }
        EXPECT_EQ(ends, c.periods);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_P(Days, PauseAndResumeKeepTheWholeTimeLeft) {
    const uint32_t start = At(22, 0, 0);
    ASSERT_EQ(Long(start, 48 * kHour), DELAYGATE_STATUS_RUNNING);
    ASSERT_EQ(Long(start + 12 * kHour, 48 * kHour), DELAYGATE_STATUS_RUNNING);
    fakeclock::SetSince(start + 20 * kHour);
    DelaygateTimerPause(Timer());
    EXPECT_EQ(Running(), 0) << "paused";
    // Paused for three days and a bit, with no poll at all.
    const uint32_t resumed = start + 20 * kHour + 3 * kDay + 17;
    EXPECT_EQ(Remaining(resumed), static_cast<int32_t>(28 * kHour));
    DelaygateTimerResume(Timer());
    const uint32_t end = resumed + 28 * kHour;
    for (const uint32_t t : PollTimes(resumed, end, 12 * kHour)) {
        ASSERT_EQ(Remaining(t), static_cast<int32_t>(end - t));
        ASSERT_EQ(Long(t, 48 * kHour), t < end ? -1 : 0) << "at " << t - resumed << " after resuming";
    }
    EXPECT_TRUE(reports.empty());
}

TEST_P(Days, ADelayThatMidnightLetRunKeepsItsTimeThroughPauseAndResume) {
    // A plain delay over half a day whose arming poll saw midnight pass
    // between its readings runs to its end. Paused and resumed with more
    // than half a day left, it used to end at its next poll.
    const uint32_t hsec = 20 * kHour;
    const uint32_t armed = At(23, 59, 59, 99);
    fakeclock::SetSince(armed);
    fakeclock::MoveSinceAfterNextRead(kDay);
    ASSERT_EQ(Numbered() ? Delaygate(kPos, static_cast<int32_t>(hsec))
                         : DelaygateTimerPoll(&own, static_cast<int32_t>(hsec)),
              -1);
    reports.clear(); // the plain poll tells the delay over half a day
    const uint32_t due = armed + hsec; // when it ends
    fakeclock::SetSince(kDay + At(0, 0, 1));
    DelaygateTimerPause(Timer());
    const auto kept = static_cast<int32_t>(due - (kDay + At(0, 0, 1)));
    ASSERT_GT(kept, static_cast<int32_t>(kHalfDay));
    const uint32_t resumed = kDay + At(1, 0, 0);
    fakeclock::SetSince(resumed);
    DelaygateTimerResume(Timer());
    const uint32_t end = resumed + static_cast<uint32_t>(kept);
    EXPECT_EQ(Plain(resumed + 1, false), -1) << "its next poll";
    if (Numbered()) {
        // What is left, and never more than half a day on a clock that
        // keeps no date: a loop that sleeps on it must poll again by then.
        const uint32_t left = end - (resumed + 1);
        EXPECT_EQ(DelaygateNextDue(), static_cast<int32_t>(KeepsDate() ? left : kHalfDay));
    }
    EXPECT_EQ(Plain(kDay + At(12, 0, 0), false), -1);
    EXPECT_EQ(Plain(end - 1, false), -1);
    EXPECT_EQ(Plain(end, false), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_P(Days, TheLimitsAreThoseOfTheStatusFormsBeyondSixteenDays) {
    const int32_t misuse = DELAYGATE_STATUS_MISUSE;
    const int32_t delay = DELAYGATE_MISUSE_DELAY;
    const int32_t period = DELAYGATE_MISUSE_PERIOD;
    struct Case {
        int32_t hsec;
        int32_t how;
        int32_t answer;
        int32_t told; // the misuse code, or 0
    };
    const Case cases[] = {
        {DELAYGATE_MAX_LONG + 1, 0, misuse, delay},
        {DELAYGATE_MAX_LONG + 1, DELAYGATE_POLL_EVERY, misuse, period},
        {-1, 0, misuse, delay},
        {0, DELAYGATE_POLL_NO_CANCEL, misuse, delay},
        {0, 0, DELAYGATE_STATUS_OVER, 0}, // a cancel
        {DELAYGATE_MAX_LONG, 0, DELAYGATE_STATUS_RUNNING, 0},
        {DELAYGATE_MAX_DELAY, DELAYGATE_POLL_EVERY, DELAYGATE_STATUS_RUNNING, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hsec " << c.hsec << " how " << c.how);
        DelaygateTimerCancel(Timer());
        reports.clear();
        EXPECT_EQ(Long(At(9, 0, 0), static_cast<uint32_t>(c.hsec), c.how), c.answer);
        EXPECT_EQ(Running(), c.answer == DELAYGATE_STATUS_RUNNING ? -1 : 0);
        ASSERT_EQ(reports.size(), c.told != 0 ? 1U : 0U);
        if (c.told != 0) {
            EXPECT_EQ(reports[0].what, c.told);
            EXPECT_EQ(reports[0].pos, Pos());
            EXPECT_EQ(reports[0].value, c.hsec);
        }
    }
    // A `now` outside the day, and a timer or slot that is not there.
    reports.clear();
    EXPECT_EQ(Numbered() ? DelaygateLong(kPos, kTwoDays, -1, DELAYGATE_POLL_AT)
                         : DelaygateTimerLong(&own, kTwoDays, -1, DELAYGATE_POLL_AT),
              misuse);
    EXPECT_EQ(DelaygateLong(100, kTwoDays, 0, 0), misuse);
    EXPECT_EQ(DelaygateTimerLong(nullptr, kTwoDays, 0, 0), misuse);
    EXPECT_EQ(DelaygateRunning(-1), 0);
    EXPECT_EQ(DelaygateTimerRunning(nullptr), 0);
    ASSERT_EQ(reports.size(), 5U);
    EXPECT_EQ(reports[0].what, DELAYGATE_MISUSE_NOW);
    EXPECT_EQ(reports[1].what, DELAYGATE_MISUSE_SLOT);
    EXPECT_EQ(reports[2].what, DELAYGATE_MISUSE_NULL_TIMER);
    EXPECT_EQ(reports[3].what, DELAYGATE_MISUSE_SLOT);
    EXPECT_EQ(reports[4].what, DELAYGATE_MISUSE_NULL_TIMER);
}

TEST_P(Days, RunningTellsADueTimerFromAnIdleOne) {
    EXPECT_EQ(Running(), 0) << "idle";
    ASSERT_EQ(Plain(At(10, 0, 0), false), -1);
    EXPECT_EQ(Running(), -1);
    EXPECT_EQ(Remaining(At(10, 0, 0, 1)), 0) << "due";
    EXPECT_EQ(Running(), -1) << "due, and its end not yet taken";
    DelaygateTimerPause(Timer());
    EXPECT_EQ(Running(), 0) << "paused";
    DelaygateTimerResume(Timer());
    EXPECT_EQ(Running(), -1);
    EXPECT_EQ(Plain(At(10, 0, 0, 1), false), 0);
    EXPECT_EQ(Running(), 0) << "its end taken";
    EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(BothForms, Days, ::testing::Values(Form::kNumbered, Form::kOwned),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::kNumbered ? std::string("Numbered")
                                                                  : std::string("Owned");
                         });

} // namespace
