// The local time of day and date on POSIX systems:
// clock_gettime(CLOCK_REALTIME) on every reading, localtime_r once per UTC
// second. localtime_r takes the C library's zone lock and, the first time,
// loads the zone (allocating): a poll that refills the cache is therefore
// not async-signal-safe.
#include <cstdint>
#include <ctime>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "local_reading.h"
#include "second_cache.h"

namespace delaygate {
namespace {

// Zone rules change only on whole seconds, so the conversion of a second
// holds for every instant in it.
SecondCache cache;

// The count of a local date's day: days since 1 January of year 1 in the
// proleptic Gregorian calendar, so that consecutive dates count on by one
// across the ends of months and years.
uint32_t DayCount(const tm& local) {
    const int64_t yearsBefore = int64_t{local.tm_year} + 1900 - 1;
    const int64_t days = yearsBefore * 365 + yearsBefore / 4 - yearsBefore / 100 +
                         yearsBefore / 400 + local.tm_yday;
    return static_cast<uint32_t>(days);
}

SecondStart ConvertSecond(int64_t second) {
    const auto sec = static_cast<time_t>(second);
    tm local{};
    if (localtime_r(&sec, &local) == nullptr) {
        // Only for instants the C library cannot represent: fall back to
        // UTC arithmetic, which at least keeps the reading in range.
        const int64_t day = (second >= 0 ? second : second - (int64_t{kSecondsPerDay} - 1)) /
                            int64_t{kSecondsPerDay};
        const auto inDay = static_cast<unsigned>(second - day * int64_t{kSecondsPerDay});
        return MakeSecondStart(inDay / kSecondsPerHour, inDay / kSecondsPerMinute % kMinutesPerHour,
                               inDay % kSecondsPerMinute, static_cast<uint32_t>(day));
    }
    return MakeSecondStart(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                           static_cast<unsigned>(local.tm_sec), DayCount(local));
}

// The clock's second now, for a refill that has to tell a stale store from
// the clock set back; a failed read counts as "later than anything", so
// that nothing newer is replaced.
int64_t PresentSecond() {
    timespec now{};
    return clock_gettime(CLOCK_REALTIME, &now) == 0 ? static_cast<int64_t>(now.tv_sec) : INT64_MAX;
}

// The dated reading of an instant.
inline uint32_t DatedAt(time_t sec, long nsec) {
    return cache.Get(sec, ConvertSecond, PresentSecond)
        .At(static_cast<uint32_t>(nsec) / kNanosecondsPerHundredth);
}

// A failed read keeps the latest good second rather than a made-up time;
// the next read that succeeds catches up.
[[gnu::noinline, gnu::cold]] uint32_t LatestGoodDated() { return cache.Latest().At(0); }

// The dated reading now. Inline in each reading, so that one is a call of
// the C library and a few instructions of its own.
inline uint32_t DatedNow() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return LatestGoodDated();
    }
    return DatedAt(now.tv_sec, now.tv_nsec);
}

} // namespace

uint32_t LocalDatedAt(time_t sec, long nsec) { return DatedAt(sec, nsec); }

uint32_t LocalHundredths(time_t sec, long nsec) { return TimeOfDay(DatedAt(sec, nsec)); }

ClockReading LocalReading(time_t sec, long nsec) { return ReadingOf(LocalHundredths(sec, nsec)); }

uint32_t LocalDated() { return DatedNow(); }

uint32_t LocalNowHundredths() { return TimeOfDay(DatedNow()); }

} // namespace delaygate

extern "C" ClockReading ReadClock(void) { return delaygate::ReadingOf(delaygate::LocalNowHundredths()); }

extern "C" int32_t DelaygateLocalClock(void) {
    return static_cast<int32_t>(delaygate::LocalNowHundredths());
}
