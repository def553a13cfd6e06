// Weighing a time of day into hundredths since local midnight.
#include "delaygate/delaygate.h"
#include "time_units.h"

using namespace delaygate;

extern "C" int32_t DayHundredths(int32_t hours, int32_t minutes, int32_t seconds,
                                 int32_t hundredths) {
    // Unsigned arithmetic: out-of-range arguments wrap modulo 2^32 instead of
    // overflowing, and the result is read back as two's complement.
    const uint32_t sum = static_cast<uint32_t>(hours) * kHundredthsPerHour +
                         static_cast<uint32_t>(minutes) * kHundredthsPerMinute +
                         static_cast<uint32_t>(seconds) * kHundredthsPerSecond +
                         static_cast<uint32_t>(hundredths);
    return ToSigned(sum);
}

extern "C" int32_t ClockHundredths(ClockReading reading) {
    // Reducing every field first keeps the result below one day even for a
    // record that was not filled by ReadClock.
    const auto reduce = [](uint8_t field, uint32_t range) {
        return static_cast<int32_t>(field % range);
    };
    return DayHundredths(reduce(reading.hours, kHoursPerDay),
                         reduce(reading.minutes, kMinutesPerHour),
                         reduce(reading.seconds, kSecondsPerMinute),
                         reduce(reading.hundredths, kHundredthsPerSecond));
}
