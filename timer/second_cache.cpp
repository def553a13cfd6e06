/*
 * Packs clock fields into hundredths of day and splits them again, folding a leap second into its
 * minute's last hundredth.
 */
#include "second_cache.h"

namespace delaygate {

SecondStart MakeSecondStart(unsigned hours, unsigned minutes, unsigned seconds) {
    constexpr unsigned kLastSecond = kSecondsPerMinute - 1;
    const uint32_t minuteStart = hours * kHundredthsPerHour + minutes * kHundredthsPerMinute;
    if (seconds > kLastSecond) {
        // 23:59:60 gives 8634000 + 6000 - 1 = 8639999, still below a full day.
        return SecondStart{(minuteStart + kHundredthsPerMinute - 1) | SecondStart::kFrozen};
    }
    return SecondStart{minuteStart + seconds * kHundredthsPerSecond};
}

// Needs kFrozen already cleared, as At returns it; the flag bit would corrupt the fields.
ClockReading ReadingOf(uint32_t hundredthsOfDay) {
    ClockReading reading{};
    reading.hours = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerHour);
    reading.minutes = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerMinute % kMinutesPerHour);
    reading.seconds = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerSecond % kSecondsPerMinute);
    reading.hundredths = static_cast<uint8_t>(hundredthsOfDay % kHundredthsPerSecond);
    return reading;
}

} // namespace delaygate
