// What the slot table asks of the clock: one reading as hundredths of day.
#ifndef DELAYGATE_CLOCK_SEAM_H
#define DELAYGATE_CLOCK_SEAM_H

#include <stdint.h>

#include "delaygate/delaygate.h"
#include "time_units.h"

namespace delaygate {

// The table's time, 0..8639999 hundredths, in the time base the library
// was built with: the local time of day (the same value as
// ClockHundredths(ReadClock())), or a steady clock taken modulo one day.
// One file per platform and base defines it; where ReadClock is all there
// is (bare metal, the tests' fake clock), clock_from_reading.cpp does.
uint32_t NowHundredths();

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
