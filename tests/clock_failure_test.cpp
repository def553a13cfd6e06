// A clock read that fails never freezes the table: readings keep the start
// of the latest good second, and the next good read catches up. The system
// clock is replaced at link time by the stub below.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "delaygate/delay_slots.h"

namespace {

bool failing = false;
timespec fakeNow{};

// 2026-12-13 10:00:00 UTC, read with TZ=UTC.
constexpr time_t kTen = 1797156000;

void SetNow(time_t sec, long nsec) {
    fakeNow.tv_sec = sec;
    fakeNow.tv_nsec = nsec;
    failing = false;
}

int32_t Now() { return ClockHundredths(ReadClock()); }

constexpr int32_t At(int32_t h, int32_t m, int32_t s, int32_t hh) {
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

} // namespace

// Serves every clock of the process, GoogleTest's timing included, from
// the fake instant; fails while `failing` is set.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int clock_gettime(clockid_t /*clock*/, timespec* out) {
    if (failing) {
        errno = EINVAL;
        return -1;
    }
    *out = fakeNow;
    return 0;
}

namespace {

TEST(ClockFailure, ReadingsKeepTheLatestGoodSecondAndCatchUp) {
    setenv("TZ", "UTC", 1);
    tzset();
    // Before any good read there is nothing to keep: midnight.
    failing = true;
    EXPECT_EQ(Now(), 0);

    SetNow(kTen, 500'000'000);
    EXPECT_EQ(Now(), At(10, 0, 0, 50));
    EXPECT_EQ(Delaygate(1, 100), -1); // due at 10:00:01.50

    failing = true;
    EXPECT_EQ(Now(), At(10, 0, 0, 0)) << "the start of the latest good second";
    EXPECT_EQ(Delaygate(1, 100), -1) << "still running while the clock fails";

    SetNow(kTen + 1, 490'000'000);
    EXPECT_EQ(Delaygate(1, 100), -1);
    SetNow(kTen + 1, 500'000'000);
    EXPECT_EQ(Delaygate(1, 100), 0) << "the delay ends once the clock is back";

    // A delay armed while the clock fails runs from the kept second.
    SetNow(kTen + 2, 0);
    EXPECT_EQ(Now(), At(10, 0, 2, 0));
    failing = true;
    EXPECT_EQ(Delaygate(2, 100), -1);
    SetNow(kTen + 3, 0);
    EXPECT_EQ(Delaygate(2, 100), 0);
}

} // namespace
