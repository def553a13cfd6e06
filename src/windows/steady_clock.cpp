// The steady time base on Windows: QueryPerformanceCounter in hundredths,
// modulo one day, so that the timer word, the midnight rule and the
// half-day window work unchanged, and its count of days for delays of
// days. The counter has a resolution of 1 us or finer; GetTickCount64
// would step only at the timer tick, 15.6 ms. A reading takes no lock and
// allocates nothing.
//
// On Windows XP and later QueryPerformanceCounter and
// QueryPerformanceFrequency always succeed, and the frequency is fixed at
// boot: this file relies on both and has no fallback.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "clock_seam.h"
#include "time_units.h"

namespace delaygate {
namespace {

// Asked for once. Threads that race on the first reading all store the
// same value, so a plain load and store serve.
std::atomic<int64_t> counterFrequency{0};

int64_t Frequency() {
    int64_t frequency = counterFrequency.load(std::memory_order_relaxed);
    if (frequency == 0) {
        LARGE_INTEGER asked{};
        QueryPerformanceFrequency(&asked);
        frequency = asked.QuadPart;
        counterFrequency.store(frequency, std::memory_order_relaxed);
    }
    return frequency;
}

} // namespace

uint32_t SteadyDated() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const int64_t frequency = Frequency();
    // Whole seconds first: counter * 100 could overflow after some years
    // of a fast counter.
    const int64_t seconds = counter.QuadPart / frequency;
    const int64_t rest = counter.QuadPart % frequency;
    return Dated(static_cast<uint32_t>(seconds / int64_t{kSecondsPerDay} % int64_t{kDaysPerCycle}),
                 static_cast<uint32_t>(seconds % int64_t{kSecondsPerDay}) * kHundredthsPerSecond +
                     static_cast<uint32_t>(rest * kHundredthsPerSecond / frequency));
}

uint32_t SteadyNowHundredths() { return TimeOfDay(SteadyDated()); }

} // namespace delaygate

extern "C" int32_t DelaygateSteadyClock(void) {
    return static_cast<int32_t>(delaygate::SteadyNowHundredths());
}
