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
    // record that was not filled by ReadClock. By subtraction: no division,
    // which a small core makes in a call, and a field in its range, as
    // every clock's are, costs one compare.
    const auto reduce = [](uint8_t field, uint8_t range) {
        while (field >= range) {
            field = static_cast<uint8_t>(field - range);
        }
        return field;
    };
    // The same sum as DayHundredths of the reduced fields, weighed in two
    // 16-bit parts (minutes of the day, hundredths of the minute) so that
    // an 8-bit core multiplies 16 by 16 bits once.
    const auto minutes = static_cast<uint16_t>(reduce(reading.hours, kHoursPerDay) * kMinutesPerHour +
                                               reduce(reading.minutes, kMinutesPerHour));
    const auto withinMinute = static_cast<uint16_t>(
        reduce(reading.seconds, kSecondsPerMinute) * kHundredthsPerSecond +
        reduce(reading.hundredths, kHundredthsPerSecond));
    constexpr uint16_t kMinute = kHundredthsPerMinute;
    return static_cast<int32_t>(static_cast<uint32_t>(minutes) * kMinute + withinMinute);
}
