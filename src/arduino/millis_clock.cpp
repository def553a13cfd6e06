// The Arduino build's clock: the time since start-up by millis(), as a
// time of day. A steady base: no wall clock, no zone, no lock.
//
// millis() wraps every 2^32 ms (49.7 days), which is not a whole number of
// days; at each wrap the time of day must run on, not jump back 17 hours.
#include <Arduino.h>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "millis_day.h"
#include "time_units.h"

namespace {

using delaygate::kMsPerHundredth;

#if defined(DELAYGATE_WORD_ACCESS_MASKS_INTERRUPTS)

// Cores without atomics (AVR, Cortex-M0, RISC-V without A), where a 32-bit
// division is a call of tens to hundreds of cycles: the time of day is
// kept and moved on by the milliseconds since the latest reading, with
// interrupts masked for the few instructions that read and move it, so
// that an interrupt never sees it half moved. Exact as long as some reading
// comes at least every 49.7 days.
delaygate::MillisDay day;

uint32_t DayHundredthsNow() {
    const delaygate::InterruptMask mask;
    return delaygate::AdvanceTo(&day, static_cast<uint32_t>(millis()));
}

#else

// Cores with atomics (and divide instructions): no state that two readers
// could tear, so every reading is computed from millis() and one word that
// counts the wraps, lock-free. The word keeps the top bit of the latest
// millis() seen and how far the wraps so far have moved the time of day
// (in ms, modulo a day), so a wrap is counted when the top bit goes from 1
// to 0. That needs a reading at least every 24.8 days.
constexpr uint32_t kMsPerDay = delaygate::kHundredthsPerDay * kMsPerHundredth; // 86400000
// 2^32 ms modulo one day: how far the time of day moves on at each wrap.
constexpr uint32_t kWrapShift = 61367296UL;
static_assert(kWrapShift == 4294967296ULL % kMsPerDay, "2^32 modulo a day's milliseconds");

// Bit 0: the top bit of the latest millis() seen. Bits 1..: the ms the
// wraps add to the time of day, below one day. Starts at 0: no wrap yet.
uint32_t wraps; // read and written only through the word operations

uint32_t DayHundredthsNow() {
    uint32_t seen = delaygate::LoadWord(&wraps);
    for (;;) {
        // Read after the word: never older than the reading that stored it,
        // so a stale reading cannot count a wrap twice.
        const auto ms = static_cast<uint32_t>(millis());
        const uint32_t top = ms >> 31;
        uint32_t shift = seen >> 1;
        if ((seen & 1U) != top) {
            if (top == 0) {
                shift = (shift + kWrapShift) % kMsPerDay; // wrapped
            }
            if (!delaygate::CompareExchangeWord(&wraps, &seen, shift << 1 | top)) {
                continue; // another caller counted it: judge again
            }
        }
        return (ms % kMsPerDay + shift) % kMsPerDay / kMsPerHundredth;
    }
}

#endif

} // namespace

uint32_t delaygate::NowHundredths() { return delaygate::NowOnBase(DayHundredthsNow); }

uint32_t delaygate::BaseNowHundredths() { return DayHundredthsNow(); }

extern "C" ClockReading ReadClock(void) { return delaygate::ReadingOf(DayHundredthsNow()); }

// millis() is the one clock here: the time of day it keeps, and a steady
// clock too, since nothing sets it.
extern "C" int32_t DelaygateLocalClock(void) { return static_cast<int32_t>(DayHundredthsNow()); }

extern "C" int32_t DelaygateSteadyClock(void) { return static_cast<int32_t>(DayHundredthsNow()); }
