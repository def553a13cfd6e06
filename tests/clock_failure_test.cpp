// A clock read that fails never freezes the table, never mixes time bases
// and never ends a delay early: readings keep the latest good one (the
// start of its second, for local time), and the next good read catches up.
// The system clocks are replaced at link time by the stubs below, and so is
// localtime_r, so that a test can hold a local-time conversion.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "delaygate/delaygate.h"
#include "hold.h"

namespace {

// One fake clock each for the wall clock and the monotonic clock.
struct FakeClock {
    timespec now;
    bool failing;
};
FakeClock wall{};
FakeClock monotonic{};

Hold* activeHold = nullptr;
// Holds a thread that sets holdMyMonotonicRead inside its monotonic read,
// after the reading is taken. Only that thread: the hold's own timed wait
// reads the monotonic clock too.
Hold* monotonicHold = nullptr;
thread_local bool holdMyMonotonicRead = false;

// 2026-12-13 10:00:00 UTC, read with TZ=UTC.
constexpr time_t kTen = 1797156000;

void Set(FakeClock& clock, time_t sec, long nsec) {
    clock.now.tv_sec = sec;
    clock.now.tv_nsec = nsec;
    clock.failing = false;
}

// Both clocks at one instant, as the tests of the local base need it.
void SetNow(time_t sec, long nsec) {
    Set(wall, sec, nsec);
    Set(monotonic, sec, nsec);
}

void FailBoth() { wall.failing = monotonic.failing = true; }

int32_t Now() { return ClockHundredths(ReadClock()); }

constexpr int32_t At(int32_t h, int32_t m, int32_t s, int32_t hh) {
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

} // namespace

// Serves every clock of the process, GoogleTest's timing included, from
// the fake instants; a clock fails while its `failing` is set.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int clock_gettime(clockid_t clock, timespec* out) {
    const FakeClock& fake = clock == CLOCK_REALTIME ? wall : monotonic;
    if (fake.failing) {
        errno = EINVAL;
        return -1;
    }
    *out = fake.now;
    if (clock == CLOCK_MONOTONIC && holdMyMonotonicRead && monotonicHold != nullptr) {
        monotonicHold->Point();
    }
    return 0;
}

// UTC as local time (the tests run with TZ=UTC), with a point where a test
// may hold the converting thread.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" tm* localtime_r(const time_t* sec, tm* out) {
    if (activeHold != nullptr) {
        activeHold->Point();
    }
    return gmtime_r(sec, out);
}

namespace {

class ClockFailure : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(ClockFailure, ReadingsKeepTheLatestGoodSecondAndCatchUp) {
    // Before any good read there is nothing to keep: midnight.
    FailBoth();
    EXPECT_EQ(Now(), 0);

    SetNow(kTen, 500'000'000);
    EXPECT_EQ(Now(), At(10, 0, 0, 50));
    EXPECT_EQ(Delaygate(1, 100), -1); // due at 10:00:01.50

    FailBoth();
    EXPECT_EQ(Now(), At(10, 0, 0, 0)) << "the start of the latest good second";
    EXPECT_EQ(Delaygate(1, 100), -1) << "still running while the clock fails";

    SetNow(kTen + 1, 490'000'000);
    EXPECT_EQ(Delaygate(1, 100), -1);
    SetNow(kTen + 1, 500'000'000);
    EXPECT_EQ(Delaygate(1, 100), 0) << "the delay ends once the clock is back";

    // A delay armed while the clock fails runs from the kept reading.
    SetNow(kTen + 2, 0);
    EXPECT_EQ(Now(), At(10, 0, 2, 0));
    FailBoth();
    EXPECT_EQ(Delaygate(2, 100), -1);
    SetNow(kTen + 3, 0);
    EXPECT_EQ(Delaygate(2, 100), 0);
}

// Races between two readings, each forced by holding one thread.
class ClockFailureRace : public ClockFailure {};

TEST_F(ClockFailureRace, StaleConversionNeverReplacesANewerSecondWhileTheClockFails) {
    // A reading of second S is held inside its conversion; meanwhile the
    // clock moves on to S + 1, which is read and kept, and then fails. The
    // held conversion's store must be refused as stale: a failed read of
    // the present second counts as later than anything, so the kept second
    // stays S + 1.
    const time_t s = kTen + 100;
    SetNow(s - 1, 0);
    Now(); // the cache holds S - 1
    SetNow(s, 0);
    Hold hold;
    activeHold = &hold;
    std::thread reader = StartHeld(hold, 1, [] { Now(); });
    SetNow(s + 1, 0);
    EXPECT_EQ(Now(), At(10, 1, 41, 0));
    FailBoth();
    hold.Release();
    reader.join();
    activeHold = nullptr;
    EXPECT_EQ(Now(), At(10, 1, 41, 0)) << "the latest good second, not the stale one";
}

#ifndef DELAYGATE_TEST_STEADY_BASE

TEST_F(ClockFailure, LocalDaysRunOnAcrossTheCalendarsLeapYearRules) {
    // A 3-day delay armed at noon UTC ends 72 h later, whatever month and
    // year ends it crosses: the local date's day count must count on by
    // one across every one, by the 4, 100 and 400-year rules.
    struct Start {
        const char* what;
        time_t noon;
    };
    const Start starts[] = {{"1999-12-30, into 2000 (a leap year by the 400-year rule)", 946555200},
                            {"2000-12-30, out of 2000", 978177600},
                            {"2024-02-27, across 29 February", 1709035200},
                            {"2023-12-30, into a leap year", 1703937600},
                            {"2099-12-30, into 2100 (no leap year by the 100-year rule)", 4102315200}};
    constexpr time_t kThreeDays = time_t{3} * 86400;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        SetNow(start.noon, 0);
        ASSERT_EQ(DelaygateLong(1, 3 * 8640000, 0, 0), DELAYGATE_STATUS_RUNNING);
        SetNow(start.noon + kThreeDays - 1, 990'000'000);
        EXPECT_EQ(DelaygateRemaining(1), 1);
        EXPECT_EQ(DelaygateLong(1, 3 * 8640000, 0, 0), DELAYGATE_STATUS_RUNNING) << "a hundredth early";
        SetNow(start.noon + kThreeDays, 0);
        EXPECT_EQ(DelaygateLong(1, 3 * 8640000, 0, 0), DELAYGATE_STATUS_OVER) << "at its end";
    }
}

TEST_F(ClockFailure, AStepOfTheWallClockMovesADelayOfDaysByTheStepWithinItsBound) {
    // A 3-day delay, then the wall clock stepped. The end keeps its date,
    // so the step moves it by the step while the end lies at most 16 days
    // ahead of the new reading and less than 16 days behind it; beyond,
    // the ring of 32 days takes it for the other side.
    constexpr int32_t kThreeDays = 3 * 8640000;
    constexpr time_t kDaySeconds = 86400;
    struct Step {
        const char* what;
        time_t seconds;
        long nanoseconds;
        int32_t status;
        int32_t left;
    };
    const Step steps[] = {
        {"back 13 days: 16 days left, the most the ring holds", -13 * kDaySeconds, 0,
         DELAYGATE_STATUS_RUNNING, 16 * 8640000},
        {"back 13 days and a hundredth: more than 16 days ahead, over", -13 * kDaySeconds - 1,
         990'000'000, DELAYGATE_STATUS_OVER, 0},
        {"forward 3 days: at its end", 3 * kDaySeconds, 0, DELAYGATE_STATUS_OVER, 0},
        {"forward 19 days less a hundredth: passed by less than 16 days, over",
         19 * kDaySeconds - 1, 990'000'000, DELAYGATE_STATUS_OVER, 0},
        {"forward 19 days: passed by 16 days, taken for 16 days ahead", 19 * kDaySeconds, 0,
         DELAYGATE_STATUS_RUNNING, 16 * 8640000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        SetNow(kTen, 0);
        ASSERT_EQ(DelaygateLong(1, kThreeDays, 0, 0), DELAYGATE_STATUS_RUNNING);
        const long nanoseconds = step.nanoseconds;
        SetNow(kTen + step.seconds, nanoseconds);
        EXPECT_EQ(DelaygateRemaining(1), step.left);
        EXPECT_EQ(DelaygateLong(1, kThreeDays, 0, 0), step.status);
        Delaygate(1, 0);
    }
}

#else

// A monotonic instant past noon on its own day (13:53:20.50 by the steady
// base's count), while the wall clock reads 14:00 local time: a fallback
// to either the wall clock or 0 judges a running delay over at once.
constexpr time_t kSteady = 50000;
constexpr time_t kWallAhead = kTen + 4 * 3600; // 14:00:00 UTC

struct Failure {
    const char* what;
    bool wallFails;
};

TEST_F(ClockFailure, SteadyBaseHoldsEveryDelayWhileItsClockFails) {
    time_t start = kSteady; // each case a little later: the steady clock never goes back
    for (const Failure failure : {Failure{"monotonic fails", false}, Failure{"both fail", true}}) {
        SCOPED_TRACE(failure.what);
        Set(wall, kWallAhead, 0);
        Set(monotonic, start, 500'000'000);
        ASSERT_EQ(Delaygate(1, 6000), -1);     // 60 s
        ASSERT_EQ(DelaygateEvery(2, 100), -1); // every second
        Set(monotonic, start + 1, 300'000'000);
        EXPECT_EQ(DelaygateRemaining(1), 5920);
        ASSERT_EQ(Delaygate(4, 4320000), -1) << "half a day, the longest the window times";

        monotonic.failing = true;
        wall.failing = failure.wallFails;
        EXPECT_EQ(Delaygate(1, 6000), -1) << "a failed read ends no delay";
        EXPECT_EQ(DelaygateRemaining(1), 5920) << "the latest good reading, exactly";
        EXPECT_EQ(Delaygate(4, 4320000), -1) << "not even half a day, armed at that reading";
        EXPECT_EQ(DelaygateEvery(2, 100), -1) << "nor a period";
        EXPECT_EQ(DelaygateRemaining(2), 20);
        EXPECT_EQ(Delaygate(3, 100), -1) << "arms from the latest good reading";
        EXPECT_EQ(DelaygateRemaining(3), 100);

        Set(monotonic, start + 1, 500'000'000);
        EXPECT_EQ(DelaygateEvery(2, 100), 0) << "the period ends on time once the clock is back";
        EXPECT_EQ(DelaygateRemaining(2), 100) << "and runs on, on its phase";
        EXPECT_EQ(DelaygateRemaining(3), 80);
        Set(monotonic, start + 60, 490'000'000);
        EXPECT_EQ(Delaygate(1, 6000), -1);
        Set(monotonic, start + 60, 500'000'000);
        EXPECT_EQ(Delaygate(1, 6000), 0) << "the 60 s delay ends after 60 s";
        for (const int32_t pos : {1, 2, 3, 4}) {
            Delaygate(pos, 0);
        }
        start += 100;
    }
}

TEST_F(ClockFailure, SteadyBaseReadsZeroBeforeItsFirstGoodReading) {
    // Run alone (ctest runs each test in a process of its own): nothing
    // has been read yet.
    monotonic.failing = true;
    EXPECT_EQ(DelaygateNow(), 0) << "midnight, not a made-up reading";
}

TEST_F(ClockFailure, SteadyBaseKeepsTheLatestReadingAfterAGapOfAnyLength) {
    // A reading at 01:00, then nothing for the gap; a 60 s delay armed
    // after it, and the clock fails 10 s later: the delay runs on with
    // its true time left.
    struct Gap {
        const char* what;
        time_t seconds;
    };
    time_t start = 86400 + 3600; // 01:00 of a steady day
    for (const Gap gap : {Gap{"13 hours", 13 * 3600}, Gap{"23 hours", 23 * 3600},
                          Gap{"3 days and 5 hours", 3 * 86400 + 5 * 3600},
                          Gap{"400 days", 400 * 86400}}) {
        SCOPED_TRACE(gap.what);
        Set(monotonic, start, 0);
        ASSERT_EQ(DelaygateNow(), At(1, 0, 0, 0));
        Set(monotonic, start + gap.seconds, 0);
        ASSERT_EQ(Delaygate(1, 6000), -1);
        Set(monotonic, start + gap.seconds + 10, 0);
        ASSERT_EQ(DelaygateRemaining(1), 5000);
        monotonic.failing = true;
        EXPECT_EQ(Delaygate(1, 6000), -1) << "a failed read ends no delay early";
        EXPECT_EQ(DelaygateRemaining(1), 5000) << "and leaves it its true time";
        Delaygate(1, 0);
        start = ((start + gap.seconds) / 86400 + 1) * 86400 + 3600; // 01:00 of a later day
    }
}

TEST_F(ClockFailureRace, SteadyBaseNeverKeepsAReadingThatLostARace) {
    // A poll reads the clock and is held before it keeps that reading.
    // Meanwhile the clock moves on, a half-day delay is armed from the
    // newer reading, and the held poll is let go. A failed read must then
    // answer the newer reading: the older one, kept over it, would put the
    // deadline more than half a day ahead and end the delay at once.
    Set(monotonic, 50000, 0);
    ASSERT_EQ(DelaygateNow(), 5000000);
    Set(monotonic, 50001, 0);
    Hold hold;
    monotonicHold = &hold;
    std::thread reader = StartHeld(hold, 1, [] {
        holdMyMonotonicRead = true;
        DelaygateNow();
    });
    Set(monotonic, 50002, 0);
    ASSERT_EQ(Delaygate(1, 4320000), -1);
    hold.Release();
    reader.join();
    monotonicHold = nullptr;
    monotonic.failing = true;
    EXPECT_EQ(DelaygateNow(), 5000200) << "the newer reading, kept";
    EXPECT_EQ(Delaygate(1, 4320000), -1) << "the half-day delay still runs";
    Delaygate(1, 0);
}

TEST_F(ClockFailureRace, SteadyBaseKeepsTheNewerOfTwoReadingsThatRace) {
    // A reader is held between its reading and keeping it, while another
    // reading is kept; then the clock fails, and a read answers what was
    // kept: the newer of the two, whichever kept first and however far
    // apart they are (up to half the 32-day cycle).
    struct Race {
        const char* what;
        time_t heldAt;
        time_t otherAt;
        int32_t kept; // the time of day a failed read then answers
    };
    const Race races[] = {
        {"the held reading 2 s older", 60000, 60002, 6000200},
        {"the held reading 2 s newer", 70002, 70000, 7000200},
        {"the held reading 12 h and 1 s newer", time_t{3} * 86400 + 43201, time_t{3} * 86400, 4320100},
        {"the held reading 12 h and 1 s older", time_t{5} * 86400, time_t{5} * 86400 + 43201, 4320100},
    };
    for (const Race& race : races) {
        SCOPED_TRACE(race.what);
        Set(monotonic, race.heldAt, 0);
        Hold hold;
        monotonicHold = &hold;
        std::thread reader = StartHeld(hold, 1, [] {
            holdMyMonotonicRead = true;
            DelaygateNow();
        });
        Set(monotonic, race.otherAt, 0);
        DelaygateNow();
        hold.Release();
        reader.join();
        monotonicHold = nullptr;
        monotonic.failing = true;
        EXPECT_EQ(DelaygateNow(), race.kept);
        monotonic.failing = false;
    }
}

TEST_F(ClockFailure, SteadyBaseRunsAcrossItsOwnDayBoundary) {
    // The steady count restarts at every multiple of 86400 s of the
    // monotonic clock, whatever the local time then is.
    for (const time_t day : {time_t{1}, time_t{365}, time_t{36500}, time_t{10'000'000}}) {
        const time_t boundary = day * 86400;
        SCOPED_TRACE(testing::Message() << "day " << day);
        Set(monotonic, boundary - 1, 500'000'000);
        ASSERT_EQ(Delaygate(1, 100), -1);
        ASSERT_EQ(DelaygateEvery(2, 30), -1);
        Set(monotonic, boundary, 50'000'000);
        EXPECT_EQ(Delaygate(1, 100), -1) << "00:00:00.05 of the next steady day";
        EXPECT_EQ(DelaygateRemaining(1), 45);
        EXPECT_EQ(DelaygateEvery(2, 30), 0) << "the end at 23:59:59.80";
        EXPECT_EQ(DelaygateRemaining(2), 5) << "next on the phase at 00:00:00.10";
        Set(monotonic, boundary, 490'000'000);
        EXPECT_EQ(Delaygate(1, 100), -1);
        Set(monotonic, boundary, 500'000'000);
        EXPECT_EQ(Delaygate(1, 100), 0);
        EXPECT_EQ(DelaygateEvery(2, 30), 0) << "ends at .10 and .40: one 0";
        EXPECT_EQ(DelaygateRemaining(2), 20) << "next on the phase at 00:00:00.70";
        Delaygate(2, 0);
    }
}

TEST_F(ClockFailure, SteadyBaseEndsShortTimersWhateverTheGap) {
    // The steady clock counts: a delay of a second or an hourly period
    // polled half a day and more late has ended, which the time of day
    // alone would judge by the half-day rule (a second still running, 11 h
    // to go, after 13 h).
    for (const time_t gap : {time_t{13} * 3600, time_t{17} * 3600, time_t{25} * 3600,
                             time_t{37} * 3600, time_t{9} * 86400}) {
        SCOPED_TRACE(testing::Message() << "a gap of " << gap << " s");
        Set(monotonic, kSteady, 500'000'000);
        ASSERT_EQ(Delaygate(1, 100), -1);
        ASSERT_EQ(DelaygateEvery(2, 360000), -1);
        Set(monotonic, kSteady + gap, 500'000'000);
        EXPECT_EQ(DelaygateRemaining(1), 0);
        EXPECT_EQ(Delaygate(1, 100), 0) << "a second, ended";
        EXPECT_EQ(DelaygateEvery(2, 360000), 0) << "one end for the late hourly period";
        EXPECT_EQ(DelaygateEvery(2, 360000), -1) << "and only one";
        EXPECT_EQ(DelaygateRemaining(2), 360000) << "on its phase: whole hours since it was armed";
        Delaygate(2, 0);
    }
}

#endif

} // namespace
