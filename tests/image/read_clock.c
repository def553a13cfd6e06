/* The clock of the size programs on a microcontroller: a time of day that
 * something else would set. */
#include <delaygate/delaygate.h>

volatile ClockReading clockNow;

ClockReading ReadClock(void) {
    ClockReading reading;
    reading.minutes = clockNow.minutes;
    reading.hours = clockNow.hours;
    reading.hundredths = clockNow.hundredths;
    reading.seconds = clockNow.seconds;
    return reading;
}
