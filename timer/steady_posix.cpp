// The steady time base on POSIX systems: CLOCK_MONOTONIC in hundredths,
// modulo one day, so that the slot word, the midnight rule and the
// half-day window work unchanged. No change of the wall clock or of the
// zone moves it, and a reading is one clock_gettime and integer
// arithmetic: it takes no lock, allocates nothing and is
// async-signal-safe. CLOCK_MONOTONIC rather than Linux's CLOCK_BOOTTIME:
// it is in every POSIX system, and it stands still while the machine is
// suspended, so a long suspend cannot put a slot's next poll beyond the
// half-day window.
#include <ctime>

#include "clock_seam.h"
#include "time_units.h"

namespace delaygate {
namespace {

uint32_t DayHundredthsOf(const timespec& now) {
    const auto inDay =
        static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) % int64_t{kSecondsPerDay});
    return inDay * kHundredthsPerSecond +
           static_cast<uint32_t>(now.tv_nsec) / kNanosecondsPerHundredth;
}

// CLOCK_MONOTONIC fails only where the system lacks it. Then the wall
// clock keeps delays running, with its changes, rather than none ending.
[[gnu::noinline, gnu::cold]] uint32_t WallClockInstead() {
    timespec now{};
    return clock_gettime(CLOCK_REALTIME, &now) == 0 ? DayHundredthsOf(now) : 0;
}

} // namespace

uint32_t NowHundredths() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return WallClockInstead();
    }
    return DayHundredthsOf(now);
}

} // namespace delaygate
