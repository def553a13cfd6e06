// The Arduino build's clock: the time since start-up by millis(), as a
// time of day and a count of days. A steady base: no wall clock, no zone,
// no lock.
//
// millis() wraps every 2^32 ms (49.7 days), which is not a whole number of
// days; at each wrap the time must run on, not jump back 17 hours.
#include <Arduino.h>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "millis_day.h"
#include "time_units.h"

namespace {

#if defined(DELAYGATE_WORD_ACCESS_MASKS_INTERRUPTS)

// Cores without atomics (AVR, Cortex-M0, RISC-V without A), where a 32-bit
// division is a call of tens to hundreds of cycles: the time is kept and
// moved on by the milliseconds since the latest reading, with interrupts
// masked for the few instructions that read and move it, so that an
// interrupt never sees it half moved. Exact as long as some reading comes
// at least every 49.7 days.
delaygate::MillisDay day;

uint32_t TimeOfDayNow() {
    const delaygate::InterruptMask mask;
    return delaygate::AdvanceTo(&day, static_cast<uint32_t>(millis()));
}

uint32_t DatedNow() {
    const delaygate::InterruptMask mask;
    (void)delaygate::AdvanceTo(&day, static_cast<uint32_t>(millis()));
    return delaygate::DatedOf(&day);
}

#else

// Cores with atomics (and divide instructions): no state that two readers
// could tear, so every reading is computed from millis() and one word that
// counts the wraps (millis_day.h), lock-free. A wrap is counted when the
// top bit of millis() goes from 1 to 0, so this needs a reading at least
// every 24.8 days.
uint32_t wraps; // read and written only through the word operations

uint32_t DatedNow() {
    uint32_t seen = delaygate::LoadWord(&wraps);
    for (;;) {
        // Read after the word: never older than the reading that stored it,
        // so a stale reading cannot count a wrap twice.
        const auto ms = static_cast<uint32_t>(millis());
        const uint32_t next = delaygate::WrapsAfter(seen, ms);
        if (next != seen && !delaygate::CompareExchangeWord(&wraps, &seen, next)) {
            continue; // another caller counted it: judge again
        }
        return delaygate::DatedAt(next, ms);
    }
}

uint32_t TimeOfDayNow() { return delaygate::TimeOfDay(DatedNow()); }

#endif

} // namespace

uint32_t delaygate::NowHundredths() { return delaygate::ChosenOr(TimeOfDayNow); }

bool delaygate::BaseKeepsDate() { return true; }

// millis() counts, but a delay of up to half a day keeps the half-day
// rule here: judging it by the count would link the code for days into
// every sketch.
bool delaygate::BaseCounts() { return false; }

uint32_t delaygate::BaseDated() { return DatedNow(); }

extern "C" ClockReading ReadClock(void) { return delaygate::ReadingOf(TimeOfDayNow()); }

// millis() is the one clock here: the time of day it keeps, and a steady
// clock too, since nothing sets it.
extern "C" int32_t DelaygateLocalClock(void) { return static_cast<int32_t>(TimeOfDayNow()); }

extern "C" int32_t DelaygateSteadyClock(void) { return static_cast<int32_t>(TimeOfDayNow()); }
