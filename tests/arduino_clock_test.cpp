// The Arduino build's clock over millis(), on a host with a millis() the
// test sets: readings and delays run on across the wrap of millis() at
// 2^32 ms instead of jumping back 17 hours.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "hold.h"
#include "millis_day.h"

namespace {
std::atomic<uint32_t> fakeMillis{0};
Hold* activeHold = nullptr; // holds a caller right after millis() has answered
} // namespace

extern "C" unsigned long millis(void) {
    const uint32_t value = fakeMillis;
    if (activeHold != nullptr) {
        activeHold->Point();
    }
    return value;
}

namespace {

constexpr uint32_t kDay = 8640000;
constexpr uint64_t kWrap = uint64_t{1} << 32;
constexpr uint64_t kMsPerDay = 86400000;

// The dated reading `ms` milliseconds after start-up: the day since
// start-up modulo the cycle of 32 days, and the time of day.
uint32_t DatedSinceStartUp(uint64_t ms) {
    return delaygate::Dated(static_cast<uint32_t>(ms / kMsPerDay % 32),
                            static_cast<uint32_t>(ms % kMsPerDay / 10));
}

// The table's time after `ms` milliseconds since start-up, as a reading.
uint32_t ReadAt(uint64_t ms) {
    fakeMillis = static_cast<uint32_t>(ms);
    return static_cast<uint32_t>(ClockHundredths(ReadClock()));
}

TEST(ArduinoClock, TimeOfDayRunsOnAcrossFortyWrapsOfMillis) {
    // Readings taken every 6 days: every top-bit change of millis() is seen.
    // Each must equal the time since start-up, modulo one day. Each wrap
    // moves the time of day on by 2^32 ms modulo a day, and the sum of
    // those moves is kept modulo a day too: without that it outgrows its
    // bits after 35 wraps (about 4.8 years).
    constexpr uint64_t kStep = uint64_t{6} * 24 * 3600 * 1000 + 12345;
    for (uint64_t ms = 0; ms < 40 * kWrap + kStep; ms += kStep) {
        ASSERT_EQ(ReadAt(ms), ms / 10 % kDay)
            << "at " << ms << " ms since start-up, after " << ms / kWrap << " wraps";
    }
    // Just across the 41st wrap.
    for (const uint64_t ms : {41 * kWrap - 2000, 41 * kWrap - 10, 41 * kWrap, 41 * kWrap + 990}) {
        ASSERT_EQ(ReadAt(ms), ms / 10 % kDay) << "at " << ms << " ms since start-up";
    }
}

TEST(ArduinoClock, TheDayCountRunsOnAcrossWrapsOfMillis) {
    // A delay of days is judged by the day as well as the time of day: the
    // count must run on across each wrap of millis(), though 2^32 ms is not
    // a whole number of days, and around its own cycle of 32 days. Read
    // every 5 days (every top-bit change of millis() is seen), each reading
    // must lie the time since the first on from it, to the hundredth:
    // steps of whole hundredths keep the first's place in its hundredth.
    constexpr uint64_t kStep = uint64_t{5} * kMsPerDay + 4320;
    const uint64_t first = 50 * kWrap + 70;
    for (uint64_t ms = 45 * kWrap; ms < first; ms += kWrap / 4) {
        ReadAt(ms); // catch the clock up to this time, as a running program would
    }
    fakeMillis = static_cast<uint32_t>(first);
    const uint32_t start = delaygate::BaseDated();
    for (uint64_t ms = first; ms < first + 12 * kWrap; ms += kStep) {
        fakeMillis = static_cast<uint32_t>(ms);
        const uint64_t since = (ms - first) / 10 % (uint64_t{32} * kDay);
        ASSERT_EQ(delaygate::Span(start, delaygate::BaseDated()), since)
            << "at " << ms - first << " ms on, after " << (ms - first) / kWrap << " wraps";
    }
}

TEST(ArduinoClock, ADelayOfDaysEndsAtItsPointAcrossAWrapWithoutPollsBetween) {
    const uint64_t start = 20 * kWrap - 3 * kMsPerDay; // three days before a wrap
    for (uint64_t ms = 14 * kWrap; ms < start; ms += kWrap / 4) {
        ReadAt(ms);
    }
    fakeMillis = static_cast<uint32_t>(start);
    DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    const int32_t fiveDays = 5 * static_cast<int32_t>(kDay);
    ASSERT_EQ(DelaygateTimerLong(&timer, fiveDays, 0, 0), DELAYGATE_STATUS_RUNNING);
    fakeMillis = static_cast<uint32_t>(start + 5 * kMsPerDay - 10);
    EXPECT_EQ(DelaygateTimerRemaining(&timer), 1) << "a hundredth before its end, past the wrap";
    EXPECT_EQ(DelaygateTimerLong(&timer, fiveDays, 0, 0), DELAYGATE_STATUS_RUNNING);
    fakeMillis = static_cast<uint32_t>(start + 5 * kMsPerDay);
    EXPECT_EQ(DelaygateTimerLong(&timer, fiveDays, 0, 0), DELAYGATE_STATUS_OVER) << "five days on";
}

TEST(ArduinoClock, DelayAndPeriodRunAcrossAWrap) {
    const uint64_t start = 9 * kWrap - 500; // half a second before a wrap
    for (uint64_t ms = 5 * kWrap; ms < start; ms += kWrap / 4) {
        ReadAt(ms); // catch the clock up to this time, as a running program would
    }
    fakeMillis = static_cast<uint32_t>(start);
    ASSERT_EQ(Delaygate(1, 100), -1);
    ASSERT_EQ(DelaygateEvery(2, 30), -1);
    fakeMillis = static_cast<uint32_t>(start + 990);
    EXPECT_EQ(Delaygate(1, 100), -1) << "0.99 s on, past the wrap";
    EXPECT_EQ(DelaygateEvery(2, 30), 0) << "three periods: one 0";
    EXPECT_EQ(DelaygateRemaining(2), 21) << "on the phase: 1.20 s after arming";
    fakeMillis = static_cast<uint32_t>(start + 1000);
    EXPECT_EQ(Delaygate(1, 100), 0) << "1 s on";
}

TEST(ArduinoClockRace, ReadingTakenBeforeTheWrapNeverCountsItTwice) {
    // An interrupt's reading sees the wrap while the main loop is held with
    // a millis() from before it. When the main loop goes on, its old value
    // must not undo the count: the next reading runs on by 3 hundredths.
    const uint64_t before = 2 * kWrap - 10;
    for (uint64_t ms = 0; ms < before; ms += kWrap / 4) {
        ReadAt(ms);
    }
    const uint32_t first = ReadAt(before);
    Hold hold;
    activeHold = &hold;
    std::thread held = StartHeld(hold, 1, [] { (void)ReadClock(); });
    const uint32_t during = ReadAt(2 * kWrap + 10);
    hold.Release();
    held.join();
    activeHold = nullptr;
    EXPECT_EQ(during, (first + 2) % kDay) << "the interrupt's reading, 20 ms on";
    EXPECT_EQ(ReadAt(2 * kWrap + 20), (first + 3) % kDay) << "30 ms on";
}

TEST(MillisDay, TheLastHundredthOfADayIsFollowedByTheNextDaysFirst) {
    // 23:59:59.99 of day 0, then 10 ms on: 00:00:00.00 of day 1, never
    // 8640000; likewise across the day's end by a long gap.
    const uint64_t last = kMsPerDay - 10;
    for (const uint64_t gap : {uint64_t{10}, uint64_t{20000}}) {
        delaygate::MillisDay day{};
        ASSERT_EQ(delaygate::AdvanceTo(&day, static_cast<uint32_t>(last)), kDay - 1);
        const uint32_t next = delaygate::AdvanceTo(&day, static_cast<uint32_t>(last + gap));
        EXPECT_EQ(next, (last + gap) / 10 % kDay) << "a gap of " << gap << " ms";
        EXPECT_EQ(delaygate::DatedOf(&day), DatedSinceStartUp(last + gap)) << "a gap of " << gap << " ms";
    }
}

TEST(MillisDay, AddingTheMillisecondsSinceEqualsTheTimeSinceStartUp) {
    // The state cores without atomics keep: from start-up (midnight), moved
    // on by gaps from 0 to just under 2^32 ms, across wraps of millis() and
    // of the day, on and off a hundredth. Every reading must be the time
    // since start-up, to the hundredth, with its day in the cycle.
    delaygate::MillisDay day{};
    uint64_t ms = 0;
    uint32_t x = 20261214;
    const uint64_t gaps[] = {0, 1, 9, 10, 11, 999, 16369, 16370, 16371, 65535, 65536, 65537, 86399999, 86400000,
                             86400001, 4294967295U, 123456789};
    for (int step = 0; step < 200000; ++step) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const uint64_t gap = step % 7 == 0 ? gaps[x % (sizeof gaps / sizeof gaps[0])] : x % 70000;
        ms += gap;
        const uint32_t got = delaygate::AdvanceTo(&day, static_cast<uint32_t>(ms));
        ASSERT_EQ(got, ms / 10 % kDay) << "at " << ms << " ms, after a gap of " << gap;
        ASSERT_EQ(delaygate::DatedOf(&day), DatedSinceStartUp(ms)) << "at " << ms << " ms";
    }
}

} // namespace
