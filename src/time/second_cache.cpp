#include "second_cache.h"

namespace delaygate {

SecondStart MakeSecondStart(unsigned hours, unsigned minutes, unsigned seconds) {
    constexpr unsigned kLastSecond = kSecondsPerMinute - 1;
    const uint32_t minuteStart = hours * kHundredthsPerHour + minutes * kHundredthsPerMinute;
    if (seconds > kLastSecond) {
        return SecondStart{(minuteStart + kHundredthsPerMinute - 1) | SecondStart::kFrozen};
    }
    return SecondStart{minuteStart + seconds * kHundredthsPerSecond};
}

} // namespace delaygate
