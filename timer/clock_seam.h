// What the slot table asks of the clock: one reading as hundredths of day.
#ifndef DELAYGATE_CLOCK_SEAM_H
#define DELAYGATE_CLOCK_SEAM_H

#include <cstdint>

namespace delaygate {

// The local time of day in hundredths since midnight, 0..8639999: the same
// value as ClockHundredths(ReadClock()). Defined next to ReadClock by the
// platform clock (which can take a shorter path to it), or from ReadClock
// alone by clock_from_reading.cpp.
uint32_t NowHundredths();

} // namespace delaygate

#endif
