// Units of the time-of-day arithmetic shared by the clock and the slot table.
#ifndef DELAYGATE_TIME_UNITS_H
#define DELAYGATE_TIME_UNITS_H

#include <stdint.h>

namespace delaygate {

constexpr uint32_t kHundredthsPerSecond = 100;
constexpr uint32_t kSecondsPerMinute = 60;
constexpr uint32_t kMinutesPerHour = 60;
constexpr uint32_t kHoursPerDay = 24;

constexpr uint32_t kHundredthsPerMinute = kHundredthsPerSecond * kSecondsPerMinute; // 6000
constexpr uint32_t kHundredthsPerHour = kHundredthsPerMinute * kMinutesPerHour;     // 360000
constexpr uint32_t kHundredthsPerDay = kHundredthsPerHour * kHoursPerDay;           // 8640000
constexpr uint32_t kHundredthsPerHalfDay = kHundredthsPerDay / 2;                   // 4320000

constexpr uint32_t kSecondsPerHour = kSecondsPerMinute * kMinutesPerHour; // 3600
constexpr uint32_t kSecondsPerDay = kSecondsPerHour * kHoursPerDay;       // 86400
constexpr uint32_t kNanosecondsPerHundredth = 10000000UL;

// INT32_MIN, which avr-libc's <stdint.h> hides from C++.
constexpr int32_t kInt32Min = -2147483647L - 1;
constexpr uint32_t kSignBit = 0x80000000UL;

// The two's-complement value of a 32-bit pattern. Defined in every C++
// standard; a plain cast of a pattern above INT32_MAX is only
// implementation-defined before C++20.
constexpr int32_t ToSigned(uint32_t bits) {
    return bits < kSignBit ? static_cast<int32_t>(bits)
                           : static_cast<int32_t>(bits - kSignBit) + kInt32Min;
}
static_assert(ToSigned(0xFFFFFFFFUL) == -1 && ToSigned(0x80000000UL) == kInt32Min,
              "two's-complement reading");

} // namespace delaygate

#endif
