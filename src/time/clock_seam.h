// What the slot table asks of the clock: one reading as hundredths of day.
// A platform's clock includes this seam and nothing else of the core; a
// clock that keeps state shares it through the word operations (and, where
// they mask interrupts, InterruptMask) that come with it.
#ifndef DELAYGATE_CLOCK_SEAM_H
#define DELAYGATE_CLOCK_SEAM_H

#include <stdint.h>

#include "delaygate/delaygate.h"
#include "time_units.h"
#include "weak_link.h"
#include "word_access.h"

namespace delaygate {

// The table's time: the clock the application chose with
// DelaygateUseClock, or else the time base the library was built with, the
// local time of day (the same value as ClockHundredths(ReadClock())) or a
// steady clock taken modulo one day. The build's base always answers
// 0..8639999; a chosen clock may answer anything, and a reading of a day
// or more (a negative one included) is the caller's to refuse. One file
// per base defines it, through ChosenOr; where ReadClock is all there is
// (bare metal, the tests' fake clock), clock_from_reading.cpp does.
uint32_t NowHundredths();

// The build's own time base alone, whatever clock is chosen: always
// 0..8639999. For DelaygateNow, which asks for the chosen clock itself so
// that its common case is one jump here.
uint32_t BaseNowHundredths();

// The clock DelaygateUseClock installed; NULL for the build's own base.
// Defined in chosen_clock.cpp, which a size build links only with
// DelaygateUseClock (weak_link.h).
extern DelaygateClock chosenClock DELAYGATE_WEAK_REFERENCE;

// The chosen clock, or NULL for the build's own base.
inline DelaygateClock Chosen() { return Linked(&chosenClock) ? LoadPointer(&chosenClock) : nullptr; }

// A reading of the chosen clock, or of `base` when none is chosen: one
// load and a branch on the default path, so that the build's base costs no
// indirect call.
template <typename Base>
inline uint32_t ChosenOr(Base base) {
    const DelaygateClock chosen = Chosen();
    return chosen == nullptr ? base() : static_cast<uint32_t>(chosen());
}

// The chosen clock's reading, or the build's base when none is chosen.
// Defined in chosen_clock.cpp where a size build links only what is
// called (weak_link.h): each base's NowHundredths reaches it through a
// weak reference, so that a firmware that never calls DelaygateUseClock
// tests only that reference, and carries no load of a chosen clock.
uint32_t NowOnChosenClock() DELAYGATE_WEAK_REFERENCE;

// What each base's NowHundredths answers, given the base's own reading.
template <typename Base>
inline uint32_t NowOnBase(Base base) {
#if defined(DELAYGATE_LINKED_WHEN_CALLED)
    // Called through a pointer the compiler cannot see through: GCC never
    // makes a weak function's call a tail call on ARM, and the pointer's
    // jump is no larger on any core.
    uint32_t (*chosen)() = &NowOnChosenClock;
    __asm__("" : "+r"(chosen));
    return chosen != nullptr ? chosen() : base();
#else
    return ChosenOr(base);
#endif
}

// The steady clock's reading, 0..8639999, whatever the base. Defined on
// hosts, by the platform's steady clock.
uint32_t SteadyNowHundredths();

// The local time of day now, in hundredths: ReadClock() before it is split
// into fields. Defined by the platform's local clock.
uint32_t LocalNowHundredths();

// A reading of hundredths of day (0..8639999) split into its fields: what
// a clock's ReadClock returns. Inline, so that a build whose ReadClock is
// the application's carries no copy of it.
inline ClockReading ReadingOf(uint32_t hundredthsOfDay) {
    ClockReading reading{};
    reading.hours = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerHour);
    reading.minutes = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerMinute % kMinutesPerHour);
    reading.seconds = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerSecond % kSecondsPerMinute);
    reading.hundredths = static_cast<uint8_t>(hundredthsOfDay % kHundredthsPerSecond);
    return reading;
}

} // namespace delaygate

#endif
