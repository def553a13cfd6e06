// The library against the model of its documented rules on the build's own
// time base (local time or steady), with the system clock replaced at link
// time: the same random sequences as on the fake clock, plus clock
// failures after gaps of any length, and the wall clock set back where the
// time base is the wall clock.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "delaygate/delaygate.h"
#include "model/describe.h"
#include "model/differential.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 2026-12-13 00:00:00 UTC: a whole number of days, so that the steady
// base's day (monotonic seconds modulo a day) and UTC's agree.
constexpr int64_t kMidnight = 1797120000;

struct {
    timespec now;
    bool failing;
    bool moves; // after the next read, `now` becomes `later`
    timespec later;
} fake{};

int64_t runStart = kMidnight; // the day 0 of the current run
int64_t latestSecond = kMidnight;

void Set(int32_t day, uint32_t reading) {
    const int64_t second = runStart + day * kSecondsPerDay + reading / 100;
    fake.now.tv_sec = static_cast<time_t>(second);
    // A few milliseconds into the hundredth: readings truncate them.
    fake.now.tv_nsec = static_cast<long>(reading % 100) * 10'000'000L + 3'000'000L;
    fake.failing = false;
    fake.moves = false;
    latestSecond = second > latestSecond ? second : latestSecond;
}

// The next read still gives the time set; the reads after it `reading`,
// on the same day (the run chooses one after the time set).
void MoveAfterNextRead(uint32_t reading) {
    const int64_t day = (static_cast<int64_t>(fake.now.tv_sec) - runStart) / kSecondsPerDay;
    const int64_t second = runStart + day * kSecondsPerDay + reading / 100;
    fake.later.tv_sec = static_cast<time_t>(second);
    fake.later.tv_nsec = static_cast<long>(reading % 100) * 10'000'000L + 3'000'000L;
    fake.moves = true;
    latestSecond = second > latestSecond ? second : latestSecond;
}

void Fail() { fake.failing = true; }

} // namespace

// Both the wall clock and the monotonic clock, for the library and for
// GoogleTest's own timing.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int clock_gettime(clockid_t /*clock*/, timespec* out) {
    if (fake.failing) {
        errno = EINVAL;
        return -1;
    }
    *out = fake.now;
    if (fake.moves) {
        fake.now = fake.later;
        fake.moves = false;
    }
    return 0;
}

// UTC as local time: the test sets TZ=UTC.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" tm* localtime_r(const time_t* sec, tm* out) { return gmtime_r(sec, out); }

namespace {

TEST(ModelOnTheTimeBase, LibraryAgreesWithTheModelThroughClockFailuresAndGaps) {
    setenv("TZ", "UTC", 1);
    tzset();
#ifdef DELAYGATE_TEST_STEADY_BASE
    // A failed read answers the latest good reading; the clock never goes back.
    // It may move between an arming poll's two readings.
    const DiffClock clock{Set, MoveAfterNextRead, Fail, 0, 0, DelaygateSteadyClock, 1, 1};
#else
    // A failed read answers the start of the latest good second; the wall
    // clock may be set back, and may move between an arming poll's two
    // readings.
    const DiffClock clock{Set, MoveAfterNextRead, Fail, 1, 1, DelaygateLocalClock, 1, 0};
#endif
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        // Each run starts after every instant of the last one, so that the
        // steady clock never goes back between runs.
        runStart = (latestSecond / kSecondsPerDay + 2) * kSecondsPerDay;
        DiffSeeded seeded{seed};
        DiffFailure failure{};
        ASSERT_EQ(DiffRun(&clock, DiffSource{DiffTakeSeeded, &seeded}, 2000, &failure), 0)
            << "seed " << seed << ", " << model::Describe(failure);
    }
}

} // namespace
