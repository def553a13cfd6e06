/*
 * Packs day and time into one word by plain addition, with leap seconds branching off.
 */
#include "second_cache.h"

namespace delaygate {

SecondStart MakeSecondStart(unsigned hours, unsigned minutes, unsigned seconds, uint32_t day) {
    constexpr unsigned kLastSecond = kSecondsPerMinute - 1;
    const uint32_t minuteStart = Dated(day, hours * kHundredthsPerHour + minutes * kHundredthsPerMinute);
    if (seconds > kLastSecond) {
        // 23:59:60 gives 8634000 + 5999 = 8639999, so the day does not advance.
        return SecondStart{(minuteStart + kHundredthsPerMinute - 1) | SecondStart::kFrozen};
    }
    return SecondStart{minuteStart + seconds * kHundredthsPerSecond};
}

} // namespace delaygate
