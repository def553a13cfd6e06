// The local time of day on Windows: GetLocalTime.
#include <windows.h>

#include "delaygate/delay_slots.h"
#include "time_units.h"

// Takes every field from a single GetLocalTime call, so they all belong to one instant, and
// truncates milliseconds rather than rounding: 987 ms gives 98, never 100.
extern "C" ClockReading ReadClock(void) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    ClockReading reading{};
    reading.hours = static_cast<uint8_t>(now.wHour);
    reading.minutes = static_cast<uint8_t>(now.wMinute);
    reading.seconds = static_cast<uint8_t>(now.wSecond);
    reading.hundredths =
        static_cast<uint8_t>(now.wMilliseconds / delaygate::kMillisecondsPerHundredth);
    return reading;
}
