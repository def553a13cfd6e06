// The POSIX conversion from an instant to a local reading agrees with a
// fresh localtime_r, including across daylight-saving changes and when
// instants come in any order (its per-second reuse must never go stale).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "delaygate/delaygate.h"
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

TEST_F(LocalReadingTest, ConvertsInstantsAfter2038) {
    // Where time_t had 32 bits it would end at 2038-01-19 03:14:07 UTC.
    EXPECT_EQ(sizeof(time_t), 8U) << "time_t is too narrow for dates after 2038";
    for (const int64_t sec : {int64_t{2147483647}, int64_t{2147483648}, int64_t{2224665296},
                              int64_t{4102444799}}) {
        ExpectFresh(static_cast<time_t>(sec), 250'000'000);
    }
}

// Sets TZ for one test and puts the suite's zone back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) { Set(zone); }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;
    ZoneScope(ZoneScope&&) = delete;
    ZoneScope& operator=(ZoneScope&&) = delete;
    ~ZoneScope() { Set("Europe/Berlin"); }
    static void Set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
};

TEST_F(LocalReadingTest, LeapSecondHoldsTheLastHundredthSoReadingsNeverGoBack) {
    // Under right/UTC the clock counts leap seconds and localtime_r reports
    // 2016-12-31 23:59:60 as second 60. Find that instant.
    ZoneScope zone("right/UTC");
    time_t leap = 0;
    for (time_t sec = 1483228800; sec < 1483228800 + 60 && leap == 0; ++sec) {
        tm local{};
        ASSERT_NE(localtime_r(&sec, &local), nullptr);
        if (local.tm_sec == 60) {
            leap = sec;
        }
    }
    ASSERT_NE(leap, 0) << "no leap second found: is tzdata's right/UTC installed?";
    constexpr uint32_t kLastHundredthOfDay = 8639999;
    uint64_t previous = 0;
    for (time_t sec = leap - 2; sec <= leap + 1; ++sec) {
        for (long nsec = 0; nsec < 1'000'000'000; nsec += 5'000'000) {
            // The next day's readings count on from the end of this one.
            const uint64_t day = sec > leap ? 8640000 : 0;
            const uint64_t now = day + delaygate::LocalHundredths(sec, nsec);
            ASSERT_GE(now, previous) << "went back at " << sec << "." << nsec;
            if (sec == leap) {
                ASSERT_EQ(now, kLastHundredthOfDay) << "in the leap second at ." << nsec;
            }
            previous = now;
        }
    }
}

TEST_F(LocalReadingTest, ZoneChangedAtRunTimeIsSeenFromTheNextSecond) {
    // 2026-12-13 12:00:00 UTC: 13:00 in Berlin, 21:00 in Tokyo.
    constexpr time_t kNoonUtc = 1797163200;
    const uint32_t berlin = delaygate::LocalHundredths(kNoonUtc, 0);
    EXPECT_EQ(berlin, 13U * 360000);
    ZoneScope zone("Asia/Tokyo");
    // The conversion of a second is kept while that second lasts ...
    EXPECT_EQ(delaygate::LocalHundredths(kNoonUtc, 500'000'000), berlin + 50);
    // ... and the next second is converted with the new zone.
    EXPECT_EQ(delaygate::LocalHundredths(kNoonUtc + 1, 0), 21U * 360000 + 100);
}

TEST_F(LocalReadingTest, ThreadsConvertingDifferentSecondsNeverGetAnotherSecondsValue) {
    // Each thread keeps asking for its own seconds, so the shared cache is
    // stored and read by all of them at once.
    constexpr size_t kThreads = 4;
    constexpr int kRounds = 20000;
    const time_t base = kAutumnChange - 2;
    std::vector<uint32_t> expected;
    for (time_t sec = base; sec < base + time_t{2 * kThreads}; ++sec) {
        tm local{};
        ASSERT_NE(localtime_r(&sec, &local), nullptr);
        expected.push_back(
            static_cast<uint32_t>(DayHundredths(local.tm_hour, local.tm_min, local.tm_sec, 37)));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const size_t offset = 2 * t + static_cast<size_t>(round % 2);
                if (delaygate::LocalHundredths(base + static_cast<time_t>(offset), 370'000'000) !=
                    expected[offset]) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "readings with another second's value";
}

TEST_F(LocalReadingTest, ReadingIsNeverBehindAPreciseReadTakenJustBefore) {
    // A coarse clock lags the precise one by up to a kernel tick, so a
    // reading right after a precise read would often be a hundredth behind
    // it: a delay would then end up to a tick early. The pairs are spread
    // over many hundredths (about half a second), since one tick's worth
    // could all fall where the two clocks agree.
    constexpr int kHundredthsToSee = 50;
    constexpr long kMaxTries = 50'000'000; // a clock that stands still ends the test
    constexpr uint32_t kDay = 8640000;
    int seen = 0;
    long tries = 0;
    long behind = 0;
    uint32_t previous = kDay;
    for (; seen < kHundredthsToSee && tries < kMaxTries; ++tries) {
        timespec precise{};
        ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &precise), 0);
        const auto reading = static_cast<uint32_t>(ClockHundredths(ReadClock()));
        const uint32_t expected = delaygate::LocalHundredths(precise.tv_sec, precise.tv_nsec);
        const uint32_t lag = (expected - reading + kDay) % kDay; // 0 when at or ahead
        if (lag != 0 && lag < kDay / 2) {
            ++behind;
        }
        seen += expected != previous ? 1 : 0;
        previous = expected;
    }
    EXPECT_EQ(seen, kHundredthsToSee) << "the clock did not move in " << tries << " reads";
    EXPECT_EQ(behind, 0) << "readings behind a precise read taken just before, of " << tries
                         << " over " << seen << " hundredths";
}

TEST_F(LocalReadingTest, RealClockReadingIsInRange) {
    const ClockReading r = ReadClock();
    EXPECT_LT(r.hours, 24);
    EXPECT_LT(r.minutes, 60);
    EXPECT_LT(r.seconds, 60);
    EXPECT_LT(r.hundredths, 100);
}

} // namespace
