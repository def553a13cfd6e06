// The time of day kept from millis() by addition: the latest millis() seen
// and the time of day it gave, moved on by the milliseconds since. Pure
// arithmetic over a caller's state; millis_clock.cpp keeps the one state
// and decides how callers share it.
#ifndef DELAYGATE_MILLIS_DAY_H
#define DELAYGATE_MILLIS_DAY_H

#include <stdint.h>

#include "time_units.h"

namespace delaygate {

constexpr uint32_t kMsPerHundredth = 10;

// millis() read as the time since start-up, which starts at midnight.
// Invariant: `hundredths` is below a day, `msOver` below 10, and together
// they are the time of day at millis() == lastMs.
struct MillisDay {
    uint32_t lastMs;
    uint32_t hundredths;
    uint8_t msOver;
};

// Below this many milliseconds (16.3 s) a gap and the milliseconds kept
// are added and divided by 10 in 16-bit arithmetic: (x * 6554) >> 16 is
// x / 10 exactly for every x below 16389.
constexpr uint16_t kShortGap = 16370;
constexpr uint16_t kTenthScaled = 6554;

// Adds `whole` hundredths (at most a day) to the time of day kept.
inline uint32_t AddHundredths(MillisDay* day, uint32_t whole) {
    uint32_t hundredths = day->hundredths + whole;
    if (hundredths >= kHundredthsPerDay) {
        hundredths -= kHundredthsPerDay;
    }
    day->hundredths = hundredths;
    return hundredths;
}

// A gap of kShortGap ms or more, rare: out of line, so that the common
// case keeps few registers.
[[gnu::noinline]] inline uint32_t AdvanceLong(MillisDay* day, uint32_t elapsed) {
    uint32_t whole = elapsed / kMsPerHundredth % kHundredthsPerDay; // whole days change nothing
    uint32_t over = elapsed % kMsPerHundredth + day->msOver;
    if (over >= kMsPerHundredth) {
        over -= kMsPerHundredth;
        ++whole;
    }
    day->msOver = static_cast<uint8_t>(over);
    return AddHundredths(day, whole);
}

// The time of day, 0 .. kHundredthsPerDay - 1, at millis() == ms, moving
// *day on to it. The difference from the latest reading is taken modulo
// 2^32, so a wrap of millis() is only more time passing: exact as long as
// readings come less than 2^32 ms (49.7 days) apart. A short gap, the
// common case by far, takes one 16 by 16 bit product at most, never a
// 32-bit division, which an 8-bit core makes in a call of several hundred
// cycles; a gap within the same hundredth takes no product either.
inline uint32_t AdvanceTo(MillisDay* day, uint32_t ms) {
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

} // namespace delaygate

#endif
