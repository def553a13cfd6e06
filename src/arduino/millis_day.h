// The time of day and day kept from millis() by addition: the latest
// millis() seen and the dated reading it gave, moved on by the
// milliseconds since. Pure arithmetic over a caller's state;
// millis_clock.cpp keeps the one state and decides how callers share it.
#ifndef DELAYGATE_MILLIS_DAY_H
#define DELAYGATE_MILLIS_DAY_H

#include <stdint.h>

#include "clock_seam.h"
#include "time_units.h"

namespace delaygate {

constexpr uint32_t kMsPerHundredth = 10;

// millis() read as the time since start-up, which starts at midnight of
// day 0. Invariant: `hundredths` is below a day, `msOver` below 10, `day`
// below kDaysPerCycle, and together they are the time at millis() ==
// lastMs.
struct MillisDay {
    uint32_t lastMs;
    uint32_t hundredths;
    uint8_t msOver;
    uint8_t day;
};

// Below this many milliseconds (16.3 s) a gap and the milliseconds kept
// are added and divided by 10 in 16-bit arithmetic: (x * 6554) >> 16 is
// x / 10 exactly for every x below 16389.
constexpr uint16_t kShortGap = 16370;
constexpr uint16_t kTenthScaled = 6554;

inline uint32_t DatedOf(const MillisDay* day) { return Dated(day->day, day->hundredths); }

// The time kept, `hundredths` on from the start of its day (below two
// days), moved on to the next day where it is past this one's end. Once a
// day: out of line.
[[gnu::noinline]] inline uint32_t KeepPastMidnight(MillisDay* day, uint32_t hundredths) {
    hundredths -= kHundredthsPerDay;
    day->day = static_cast<uint8_t>((day->day + 1U) % kDaysPerCycle);
    day->hundredths = hundredths;
    return hundredths;
}

// Adds `whole` hundredths (at most a day) to the time kept; answers the
// time of day.
inline uint32_t AddHundredths(MillisDay* day, uint32_t whole) {
    const uint32_t hundredths = day->hundredths + whole;
    if (hundredths >= kHundredthsPerDay) {
        return KeepPastMidnight(day, hundredths);
    }
    day->hundredths = hundredths;
    return hundredths;
}

// A gap of kShortGap ms or more, rare: out of line, so that the common
// case keeps few registers.
[[gnu::noinline]] inline uint32_t AdvanceLong(MillisDay* day, uint32_t elapsed) {
    uint32_t whole = elapsed / kMsPerHundredth;
    uint32_t over = elapsed % kMsPerHundredth + day->msOver;
    if (over >= kMsPerHundredth) {
        over -= kMsPerHundredth;
        ++whole;
    }
    day->msOver = static_cast<uint8_t>(over);
    // Whole days by subtraction, at most 49 in a gap of 2^32 ms: no second
    // division.
    while (whole >= kHundredthsPerDay) {
        whole -= kHundredthsPerDay;
        day->day = static_cast<uint8_t>((day->day + 1U) % kDaysPerCycle);
    }
    return AddHundredths(day, whole);
}

// The time of day at millis() == ms, moving *day on to it (DatedOf gives
// the dated reading it stands at then). The
// difference from the latest reading is taken modulo 2^32, so a wrap of
// millis() is only more time passing: exact as long as readings come less
// than 2^32 ms (49.7 days) apart. A short gap, the common case by far,
// takes one 16 by 16 bit product at most, never a 32-bit division, which
// an 8-bit core makes in a call of several hundred cycles; a gap within
// the same hundredth takes no product either. Always inline: it is the
// clock's whole reading, and an 8-bit core pays a call's register moves.
[[gnu::always_inline]] inline uint32_t AdvanceTo(MillisDay* day, uint32_t ms) {
    const uint32_t elapsed = ms - day->lastMs;
    if (elapsed == 0) {
        return day->hundredths; // a loop polls many times a millisecond
    }
    day->lastMs = ms;
    if (elapsed >= kShortGap) {
        return AdvanceLong(day, elapsed);
    }
    const auto sum = static_cast<uint16_t>(static_cast<uint16_t>(elapsed) + day->msOver);
    if (sum < kMsPerHundredth) {
        day->msOver = static_cast<uint8_t>(sum);
        return day->hundredths;
    }
    const auto tenth = static_cast<uint16_t>(static_cast<uint32_t>(sum) * kTenthScaled >> 16);
    day->msOver = static_cast<uint8_t>(sum - tenth * kMsPerHundredth);
    return AddHundredths(day, tenth);
}

// ---- The same without a state that two readers could tear ----
//
// Cores with atomics keep one word: the top bit of the latest millis()
// seen, and how far the wraps of millis() so far have moved the time on,
// modulo the cycle of 32 days. 2^32 ms and the cycle's 2,764,800,000 ms
// are both multiples of 32768 ms, so that move is kept in units of 32768
// ms, below 84375, in the word's bits 1 to 17.
constexpr uint32_t kMsPerCycle = kHundredthsPerCycle * kMsPerHundredth; // 2764800000
constexpr uint32_t kMsPerDay = kHundredthsPerDay * kMsPerHundredth;     // 86400000
constexpr uint32_t kShiftUnitMs = 32768;
constexpr uint32_t kCycleUnits = kMsPerCycle / kShiftUnitMs;                    // 84375
constexpr uint32_t kWrapUnits = (4294967296ULL % kMsPerCycle) / kShiftUnitMs; // 46697
static_assert(kMsPerCycle % kShiftUnitMs == 0 && (4294967296ULL % kMsPerCycle) % kShiftUnitMs == 0,
              "a wrap's move in whole units");

// The word after millis() read `ms`, with `word` the one kept before.
inline uint32_t WrapsAfter(uint32_t word, uint32_t ms) {
    const uint32_t top = ms >> 31;
    uint32_t units = word >> 1;
    if ((word & 1U) == 1U && top == 0) {
        units = units + kWrapUnits >= kCycleUnits ? units + kWrapUnits - kCycleUnits : units + kWrapUnits;
    }
    return units << 1 | top;
}

// The dated reading at millis() == ms with the wraps' word `word`.
inline uint32_t DatedAt(uint32_t word, uint32_t ms) {
    const uint32_t moved = (word >> 1) * kShiftUnitMs; // below the cycle
    const uint32_t within = ms >= kMsPerCycle ? ms - kMsPerCycle : ms;
    // within + moved, modulo the cycle, without leaving 32 bits.
    const uint32_t total = within >= kMsPerCycle - moved ? within - (kMsPerCycle - moved) : within + moved;
    return Dated(total / kMsPerDay, total % kMsPerDay / kMsPerHundredth);
}

} // namespace delaygate

#endif
