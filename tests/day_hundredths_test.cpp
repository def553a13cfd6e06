// Weighing readings into hundredths of the day.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "delaygate/delaygate.h"

namespace {

// Fills the fields by name, since the record does not store them in the order of these parameters.
// The casts keep the low eight bits, so arguments must lie in 0 to 255.
ClockReading Reading(int h, int m, int s, int hh) {
    ClockReading r{};
    r.hours = static_cast<uint8_t>(h);
    r.minutes = static_cast<uint8_t>(m);
    r.seconds = static_cast<uint8_t>(s);
    r.hundredths = static_cast<uint8_t>(hh);
    return r;
}

TEST(ClockReadingRecord, IsFourBytesInTheAgreedOrder) {
    // Minutes come before hours and hundredths before seconds, so a positional initialiser in
    // spoken order would mix them up.
    static_assert(sizeof(ClockReading) == 4);
    static_assert(offsetof(ClockReading, minutes) == 0);
    static_assert(offsetof(ClockReading, hours) == 1);
    static_assert(offsetof(ClockReading, hundredths) == 2);
    static_assert(offsetof(ClockReading, seconds) == 3);
}

TEST(ClockHundredths, WeighsEachField) {
    struct Case {
        int h, m, s, hh;
        int32_t expected;
    };
    // The last row traced: 7 * 360000 + 15 * 6000 + 30 * 100 + 25 = 2613025.
    const Case cases[] = {
        {0, 0, 0, 0, 0},              // midnight
        {12, 0, 0, 0, 4320000},       // noon: half a day
        {1, 0, 0, 0, 360000},
        {0, 1, 0, 0, 6000},
        {0, 0, 1, 0, 100},
        {0, 0, 0, 1, 1},
        {23, 59, 59, 99, 8639999},    // last hundredth of the day
        {7, 15, 30, 25, 2613025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ':' << c.m << ':' << c.s << '.' << c.hh);
        EXPECT_EQ(ClockHundredths(Reading(c.h, c.m, c.s, c.hh)), c.expected);
        EXPECT_EQ(DayHundredths(c.h, c.m, c.s, c.hh), c.expected);
    }
}

TEST(ClockHundredths, ReducesFieldsBeyondTheirRange) {
    EXPECT_EQ(ClockHundredths(Reading(24, 60, 60, 100)), 0);
    // Each field is reduced on its own with no carry: 61 minutes become 1, and the hour stays 1.
    EXPECT_EQ(ClockHundredths(Reading(25, 61, 0, 0)), ClockHundredths(Reading(1, 1, 0, 0)));
    EXPECT_EQ(ClockHundredths(Reading(47, 119, 119, 199)), 8639999);
    // Any record at all stays within one day.
    for (int b = 0; b < 256; ++b) {
        // Over the loop each field takes every byte value once, though not every combination.
        const int32_t t = ClockHundredths(Reading(b, 255 - b, b, 255 - b));
        EXPECT_GE(t, 0);
        EXPECT_LT(t, 8640000);
    }
}

// Expected values that overflow are computed unsigned, because signed overflow is undefined. 6000
// h is 2160000000 hundredths, which wraps to -2134967296.
TEST(DayHundredths, ChecksNoRangeAndWrapsInsteadOfOverflowing) {
    EXPECT_EQ(DayHundredths(24, 0, 0, 0), 8640000);
    EXPECT_EQ(DayHundredths(0, 0, 0, -1), -1);
    EXPECT_EQ(DayHundredths(-1, 0, 0, 0), -360000);
    // 6000 h overflows 32 bits: the result is the wrapped sum.
    EXPECT_EQ(DayHundredths(6000, 0, 0, 0),
              static_cast<int32_t>(static_cast<uint32_t>(6000) * 360000U));
    EXPECT_EQ(DayHundredths(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX),
              static_cast<int32_t>(0x7fffffffU * (360000U + 6000U + 100U + 1U)));
}

} // namespace
