// The steady time base on POSIX systems: CLOCK_MONOTONIC in hundredths,
// as a time of day and a count of days, by which every timer is judged
// (the base counts). No change of the wall clock or of the zone moves it,
// and a reading is one clock_gettime and integer arithmetic: it takes no
// lock, allocates nothing and is async-signal-safe. CLOCK_MONOTONIC rather
// than Linux's CLOCK_BOOTTIME: it is in every POSIX system. On Linux it
// stands still while the machine is suspended, so a delay is awake time;
// on macOS and the BSDs it counts the suspend.
#include <atomic>
#include <ctime>

#include "clock_seam.h"
#include "time_units.h"

namespace delaygate {
namespace {

uint32_t DatedOf(const timespec& now) {
    // The monotonic clock counts from about boot, so its seconds fit 32
    // bits for 136 years, and 32-bit arithmetic takes the day out of them
    // in a few cycles; the 64-bit form stays for any clock that starts
    // elsewhere.
    const auto seconds = static_cast<int64_t>(now.tv_sec);
    uint32_t day = 0;
    uint32_t inDay = 0;
    if (seconds >= 0 && seconds <= int64_t{0xFFFFFFFF}) {
        day = static_cast<uint32_t>(seconds) / kSecondsPerDay;
        inDay = static_cast<uint32_t>(seconds) % kSecondsPerDay;
    } else {
        day = static_cast<uint32_t>(seconds / int64_t{kSecondsPerDay} % int64_t{kDaysPerCycle});
        inDay = static_cast<uint32_t>(seconds % int64_t{kSecondsPerDay});
    }
    return Dated(day, inDay * kHundredthsPerSecond +
                          static_cast<uint32_t>(now.tv_nsec) / kNanosecondsPerHundredth);
}

// The latest dated reading the clock gave: what a failed read answers.
// Never the wall clock, which runs in another base, and never less than a
// reading that armed a slot the failing poll can see (that reading was
// kept before the slot was stored), so a failure holds every delay and
// ends none early. kNone until the first good reading; a failure before it
// reads 0.
//
// Stored only when a reading differs from the one kept, so polls within
// one hundredth only load it: at most a hundred stores a second.
constexpr uint32_t kNone = 0xFFFFFFFFU; // no dated reading is this
std::atomic<uint32_t> latest{kNone};

// `reading` lies after `kept`, less than half the 32-day cycle on: dated
// readings tell that far which came first.
bool Later(uint32_t reading, uint32_t kept) {
    const uint32_t step = Span(kept, reading);
    return step != 0 && step < kHundredthsPerCycle / 2;
}

// Keeps `reading`, taken after `before` was loaded. With no other store in
// between, `reading` is the newer whatever the gap since `before` (a loop
// may read nothing for days). Another poll that stored meanwhile took its
// reading while this one was in flight, so the two lie less than 16 days
// apart and the dated circle tells which is later: a reading that lost a
// race is never kept over a newer one.
void Keep(uint32_t reading, uint32_t before) {
    if (reading == before ||
        latest.compare_exchange_strong(before, reading, std::memory_order_release,
                                       std::memory_order_relaxed)) {
        return;
    }
    uint32_t kept = before; // what the other poll stored
    while (Later(reading, kept) &&
           !latest.compare_exchange_weak(kept, reading, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
}

[[gnu::noinline, gnu::cold]] uint32_t LatestGood() {
    const uint32_t kept = latest.load(std::memory_order_acquire);
    return kept == kNone ? 0 : kept;
}

} // namespace

uint32_t SteadyDated() {
    const uint32_t before = latest.load(std::memory_order_relaxed);
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return LatestGood();
    }
    const uint32_t reading = DatedOf(now);
    Keep(reading, before);
    return reading;
}

uint32_t SteadyNowHundredths() { return TimeOfDay(SteadyDated()); }

} // namespace delaygate

extern "C" int32_t DelaygateSteadyClock(void) {
    return static_cast<int32_t>(delaygate::SteadyNowHundredths());
}
