// Weighing a time of day into hundredths since local midnight.
#include <stddef.h>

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

namespace {

// A field brought into its range, so that the result stays below one day
// even for a record that ReadClock did not fill. By subtraction: no
// division, which a small core makes in a call, and a field in its range,
// as every clock's are, costs one compare.
inline uint8_t Reduced(uint8_t field, uint8_t range) {
    while (field >= range) {
        field = static_cast<uint8_t>(field - range);
    }
    return field;
}

} // namespace

extern "C" int32_t ClockHundredths(ClockReading reading) {
#if defined(__AVR__)
    // The same sum as DayHundredths of the reduced fields, weighed in two
    // 16-bit parts (minutes of the day, hundredths of the minute) so that
    // an 8-bit core multiplies 16 by 16 bits once.
    const auto minutes = static_cast<uint16_t>(Reduced(reading.hours, kHoursPerDay) * kMinutesPerHour +
                                               Reduced(reading.minutes, kMinutesPerHour));
    const auto withinMinute = static_cast<uint16_t>(
        Reduced(reading.seconds, kSecondsPerMinute) * kHundredthsPerSecond +
        Reduced(reading.hundredths, kHundredthsPerSecond));
    constexpr uint16_t kMinute = kHundredthsPerMinute;
    return static_cast<int32_t>(static_cast<uint32_t>(minutes) * kMinute + withinMinute);
#else
    // The fields weigh in from the hours down, each unit the range of the
    // next: one loop over a table of where each lies in the record and its
    // range, the fewest bytes on a 32-bit core.
    struct Field {
        uint8_t offset;
        uint8_t range;
    };
    static const Field kFields[] = {{offsetof(ClockReading, hours), kHoursPerDay},
                                    {offsetof(ClockReading, minutes), kMinutesPerHour},
                                    {offsetof(ClockReading, seconds), kSecondsPerMinute},
                                    {offsetof(ClockReading, hundredths), kHundredthsPerSecond}};
    const auto* record = static_cast<const uint8_t*>(static_cast<const void*>(&reading));
    uint32_t sum = 0;
    for (const Field& field : kFields) {
        sum = sum * field.range + Reduced(record[field.offset], field.range);
    }
    return static_cast<int32_t>(sum);
#endif
}
