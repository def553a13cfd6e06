// Conversion of a POSIX instant to a local time-of-day reading, kept apart
// from the clock read so that it can be checked against the C library.
#ifndef DELAYGATE_LOCAL_READING_H
#define DELAYGATE_LOCAL_READING_H

#include <ctime>

#include "delaygate/delay_slots.h"

namespace delaygate {

// The local time of day at UTC instant (sec, nsec), nsec in 0..999999999.
// Equals what localtime_r gives for sec, with the hundredths truncated
// from nsec.
ClockReading LocalReading(time_t sec, long nsec);

} // namespace delaygate

#endif
