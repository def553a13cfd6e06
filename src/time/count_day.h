// A counting clock's count as a dated reading, across the count's wrap at
// 2^32. Pure arithmetic over one word of state; count_clock.cpp keeps the
// word and decides how readers share it.
#ifndef DELAYGATE_COUNT_DAY_H
#define DELAYGATE_COUNT_DAY_H

#include <stdint.h>

#include "clock_seam.h"
#include "time_units.h"

namespace delaygate {

// The word keeps the top bit of the latest count seen (bit 0), and how far
// the wraps of the count so far have moved the time on, modulo the cycle
// of 32 days. 2^32 hundredths and the cycle are both multiples of 16384
// hundredths, so that move is kept in units of 16384, below 16875, in bits
// 1 to 15. A wrap is counted when the top bit goes from 1 to 0: exact as
// long as the count is read at least once in each half of its cycle.
constexpr uint32_t kCountUnit = 16384;
constexpr uint32_t kCountCycleUnits = kHundredthsPerCycle / kCountUnit; // 16875
constexpr uint32_t kCountWrapUnits =
    static_cast<uint32_t>((uint64_t{1} << 32) % kHundredthsPerCycle / kCountUnit); // 9019
static_assert(kHundredthsPerCycle % kCountUnit == 0 &&
                  (uint64_t{1} << 32) % kHundredthsPerCycle % kCountUnit == 0,
              "a wrap's move in whole units");

// The word after the count read `count`, with `word` the one kept before.
inline uint32_t CountWrapsAfter(uint32_t word, uint32_t count) {
    const uint32_t top = count >> 31;
    uint32_t units = word >> 1;
    if ((word & 1U) == 1U && top == 0) {
        units += kCountWrapUnits;
        units = units >= kCountCycleUnits ? units - kCountCycleUnits : units;
    }
    return units << 1 | top;
}

// The dated reading at count `count` with the wraps' word `word`.
inline uint32_t CountDatedAt(uint32_t word, uint32_t count) {
    const uint32_t moved = (word >> 1) * kCountUnit; // below the cycle
    uint32_t total = count % kHundredthsPerCycle + moved; // below two cycles: fits
    total = total >= kHundredthsPerCycle ? total - kHundredthsPerCycle : total;
    return Dated(total / kHundredthsPerDay, total % kHundredthsPerDay);
}

} // namespace delaygate

#endif
