// The steady time base on Windows: QueryPerformanceCounter in hundredths,
// modulo one day, so that the slot word, the midnight rule and the
// half-day window work unchanged. The counter has a resolution of 1 us or
// finer and never fails on Windows XP and later; GetTickCount64 would step
// only at the timer tick, 15.6 ms. A reading takes no lock and allocates
// nothing.
#include <windows.h>

#include <cstdint>

#include "clock_seam.h"
#include "time_units.h"

namespace delaygate {

uint32_t NowHundredths() {
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Whole seconds first: counter * 100 could overflow after some years
    // of a fast counter.
    const int64_t seconds = counter.QuadPart / frequency.QuadPart;
    const int64_t rest = counter.QuadPart % frequency.QuadPart;
    return static_cast<uint32_t>(seconds % int64_t{kSecondsPerDay}) * kHundredthsPerSecond +
           static_cast<uint32_t>(rest * kHundredthsPerSecond / frequency.QuadPart);
}

} // namespace delaygate
