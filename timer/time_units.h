// Units of the time-of-day arithmetic shared by the clock and the slot table.
#ifndef DELAYGATE_TIME_UNITS_H
#define DELAYGATE_TIME_UNITS_H

#include <cstdint>

namespace delaygate {

constexpr uint32_t kHundredthsPerSecond = 100;
constexpr uint32_t kSecondsPerMinute = 60;
constexpr uint32_t kMinutesPerHour = 60;
constexpr uint32_t kHoursPerDay = 24;

constexpr uint32_t kHundredthsPerMinute = kHundredthsPerSecond * kSecondsPerMinute; // 6000
constexpr uint32_t kHundredthsPerHour = kHundredthsPerMinute * kMinutesPerHour;     // 360000
constexpr uint32_t kHundredthsPerDay = kHundredthsPerHour * kHoursPerDay;           // 8640000
constexpr uint32_t kHundredthsPerHalfDay = kHundredthsPerDay / 2;                   // 4320000

constexpr uint32_t kMillisecondsPerHundredth = 10;

} // namespace delaygate

#endif
