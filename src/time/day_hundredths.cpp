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
    // The fields weigh in from the hours down, each unit the range of the
    // next.
    uint32_t sum = Reduced(reading.hours, kHoursPerDay);
    sum = sum * kMinutesPerHour + Reduced(reading.minutes, kMinutesPerHour);
    sum = sum * kSecondsPerMinute + Reduced(reading.seconds, kSecondsPerMinute);
    sum = sum * kHundredthsPerSecond + Reduced(reading.hundredths, kHundredthsPerSecond);
    return static_cast<int32_t>(sum);
}
