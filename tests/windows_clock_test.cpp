// The Windows clock: steps of one hundredth, and the same time of day as
// GetLocalTime.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "delaygate/delaygate.h"

namespace {

constexpr int32_t kDay = 8640000;

TEST(WindowsClock, StepsByOneHundredth) {
    // Sample for half a second. On a loaded machine some steps are longer;
    // the finest step seen shows the resolution.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int32_t previous = ClockHundredths(ReadClock());
    int32_t finest = kDay;
    int distinct = 0;
    while (std::chrono::steady_clock::now() < end) {
        const int32_t now = ClockHundredths(ReadClock());
        if (now != previous) {
            const int32_t step = (now - previous + kDay) % kDay;
            finest = step < finest ? step : finest;
            ++distinct;
            previous = now;
        }
    }
    EXPECT_EQ(finest, 1) << "over " << distinct << " distinct readings";
}

TEST(WindowsClock, AgreesWithGetLocalTimeWithinASecond) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const ClockReading reading = ReadClock();
    const int32_t theirs = DayHundredths(local.wHour, local.wMinute, local.wSecond, 0);
    const int32_t ours = DayHundredths(reading.hours, reading.minutes, reading.seconds, 0);
    const int32_t apart = std::abs(ours - theirs);
    EXPECT_LE(apart < kDay / 2 ? apart : kDay - apart, 100)
        << "GetLocalTime " << local.wHour << ":" << local.wMinute << ":" << local.wSecond
        << ", ReadClock " << int{reading.hours} << ":" << int{reading.minutes} << ":"
        << int{reading.seconds};
}

} // namespace
