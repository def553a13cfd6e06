// The POSIX conversion from an instant to a local reading agrees with a
// fresh localtime_r, including across daylight-saving changes and when
// instants come in any order (its per-second reuse must never go stale).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>

#include "delaygate/delay_slots.h"
#include "local_reading.h"

namespace {

using delaygate::LocalReading;

class LocalReadingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A zone with both changes; the reading cache is keyed on the UTC
        // second only, so the zone is set once for the whole suite.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }

    static void ExpectFresh(time_t sec, long nsec) {
        tm expected{};
        ASSERT_NE(localtime_r(&sec, &expected), nullptr);
        const ClockReading got = LocalReading(sec, nsec);
        EXPECT_EQ(got.hours, expected.tm_hour) << "at " << sec;
        EXPECT_EQ(got.minutes, expected.tm_min) << "at " << sec;
        EXPECT_EQ(got.seconds, expected.tm_sec) << "at " << sec;
        EXPECT_EQ(got.hundredths, nsec / 10000000) << "at " << sec << "." << nsec;
    }
};

// 2027-03-28 01:00:00 UTC: Berlin goes from 02:00 CET to 03:00 CEST.
constexpr time_t kSpringChange = 1806195600;
// 2027-10-31 01:00:00 UTC: Berlin goes from 03:00 CEST back to 02:00 CET.
constexpr time_t kAutumnChange = 1824944400;

TEST_F(LocalReadingTest, TruncatesMillisecondsToHundredths) {
    struct Case {
        long nsec;
        int hundredths;
    };
    const Case cases[] = {{0, 0}, {9'000'000, 0}, {9'999'999, 0}, {10'000'000, 1},
                          {995'000'000, 99}, {999'999'999, 99}};
    for (const Case& c : cases) {
        EXPECT_EQ(LocalReading(kSpringChange, c.nsec).hundredths, c.hundredths) << c.nsec;
    }
}

TEST_F(LocalReadingTest, AgreesAcrossBothDaylightSavingChanges) {
    for (time_t change : {kSpringChange, kAutumnChange}) {
        for (time_t sec = change - 3; sec <= change + 3; ++sec) {
            for (long nsec : {0L, 500'000'000L, 999'999'999L}) {
                ExpectFresh(sec, nsec);
            }
        }
    }
    // Just around the change the local hour jumps by two or stands still.
    EXPECT_EQ(LocalReading(kSpringChange - 1, 0).hours, 1);
    EXPECT_EQ(LocalReading(kSpringChange, 0).hours, 3);
    EXPECT_EQ(LocalReading(kAutumnChange - 1, 0).hours, 2);
    EXPECT_EQ(LocalReading(kAutumnChange, 0).hours, 2);
}

TEST_F(LocalReadingTest, AgreesOverManyInstantsInAnyOrder) {
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<time_t> anySecond(0, 4102444800); // 1970..2100
    std::uniform_int_distribution<long> anyNsec(0, 999'999'999);
    time_t previous = kAutumnChange;
    for (int i = 0; i < 20000; ++i) {
        // Mix repeats of a second, neighbours and jumps, as a cache sees them.
        time_t sec = previous;
        switch (i % 4) {
        case 0: sec = anySecond(random); break;
        case 1: sec = previous + 1; break;
        case 2: sec = previous - 1; break;
        default: break;
        }
        ExpectFresh(sec, anyNsec(random));
        previous = sec;
    }
}

TEST_F(LocalReadingTest, SameTimeOfDayOnAnotherDateGivesTheSameValue) {
    const time_t winterDay = kSpringChange - time_t{40} * 86400 + 12345;
    for (time_t days : {1, 7, 30}) {
        EXPECT_EQ(ClockHundredths(LocalReading(winterDay, 420'000'000)),
                  ClockHundredths(LocalReading(winterDay + days * time_t{86400}, 420'000'000)));
    }
}

TEST_F(LocalReadingTest, RealClockReadingIsInRange) {
    const ClockReading r = ReadClock();
    EXPECT_LT(r.hours, 24);
    EXPECT_LT(r.minutes, 60);
    EXPECT_LT(r.seconds, 61);
    EXPECT_LT(r.hundredths, 100);
}

} // namespace
