// The local time of day and date on Windows: the precise system time on every
// reading, converted to local time by the zone's rules for that instant
// once per second. GetLocalTime would be simpler but only steps at the
// system timer tick, 15.625 ms by default: coarser than a hundredth.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0602
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602 // GetSystemTimePreciseAsFileTime: Windows 8
#endif
#include <windows.h>

#include <cstdint>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "second_cache.h"

namespace delaygate {
namespace {

constexpr uint64_t kTicksPerSecond = 10'000'000; // a FILETIME counts 100 ns
constexpr uint32_t kTicksPerHundredth = 100'000;

SecondCache cache;

FILETIME ToFileTime(uint64_t ticks) {
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The count of a local date's day: the days since 1 January 1601 at which
// the date's FILETIME lies, so that consecutive dates count on by one.
uint32_t DayCount(SYSTEMTIME date) {
    date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    FILETIME time{};
    if (SystemTimeToFileTime(&date, &time) == 0) {
        return 0;
    }
    const uint64_t ticks = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    return static_cast<uint32_t>(ticks / kTicksPerSecond / kSecondsPerDay);
}

// The local time of day and date of a UTC second (counted in seconds since
// 1601).
SecondStart ConvertSecond(int64_t second) {
    const FILETIME time = ToFileTime(static_cast<uint64_t>(second) * kTicksPerSecond);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (FileTimeToSystemTime(&time, &utc) == 0) {
        return MakeSecondStart(0, 0, 0, 0); // beyond year 30827: nothing to convert
    }
    if (SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
        local = utc; // no zone information: UTC keeps the reading in range
    }
    return MakeSecondStart(local.wHour, local.wMinute, local.wSecond, DayCount(local));
}

uint64_t NowTicks() {
    FILETIME time{};
    GetSystemTimePreciseAsFileTime(&time);
    return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

// The clock's second now, for a refill that has to tell a stale store from
// the clock set back.
int64_t PresentSecond() { return static_cast<int64_t>(NowTicks() / kTicksPerSecond); }

} // namespace

uint32_t LocalDated() {
    const uint64_t ticks = NowTicks();
    const auto second = static_cast<int64_t>(ticks / kTicksPerSecond);
    const auto inSecond = static_cast<uint32_t>(ticks % kTicksPerSecond);
    return cache.Get(second, ConvertSecond, PresentSecond).At(inSecond / kTicksPerHundredth);
}

uint32_t LocalNowHundredths() { return TimeOfDay(LocalDated()); }

} // namespace delaygate

extern "C" ClockReading ReadClock(void) { return delaygate::ReadingOf(delaygate::LocalNowHundredths()); }

extern "C" int32_t DelaygateLocalClock(void) {
    return static_cast<int32_t>(delaygate::LocalNowHundredths());
}
