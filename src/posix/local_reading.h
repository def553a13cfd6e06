// Conversion of a POSIX instant to a local time-of-day reading, kept apart
// from the clock read so that it can be checked against the C library.
#ifndef DELAYGATE_LOCAL_READING_H
#define DELAYGATE_LOCAL_READING_H

#include <cstdint>
#include <ctime>

#include "delaygate/delaygate.h"

namespace delaygate {

// The local time of day at UTC instant (sec, nsec), nsec in 0..999999999,
// in hundredths since midnight. Equals what localtime_r gives for sec, with
// the hundredths truncated from nsec, except in a leap second (second 60),
// which reads as 59.99 throughout so that readings never go back.
uint32_t LocalHundredths(time_t sec, long nsec);

// The same with the local date, as a dated reading (clock_seam.h).
uint32_t LocalDatedAt(time_t sec, long nsec);

// The same as a reading.
ClockReading LocalReading(time_t sec, long nsec);

} // namespace delaygate

#endif
