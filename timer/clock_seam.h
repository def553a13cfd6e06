// What the slot table asks of the clock: one reading as hundredths of day.
#ifndef DELAYGATE_CLOCK_SEAM_H
#define DELAYGATE_CLOCK_SEAM_H

#include <stdint.h>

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

} // namespace delaygate

#endif
