// The fake clock as a time base that keeps a date, as the local and steady
// bases do: a reading gives the fake's time of day (counted as ReadClock
// counts it) and its day.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "fake_clock.h"

namespace {

uint32_t FakeNow() { return static_cast<uint32_t>(ClockHundredths(ReadClock())); }

} // namespace

uint32_t delaygate::NowHundredths() { return ChosenOr(FakeNow); }

bool delaygate::BaseKeepsDate() { return true; }

bool delaygate::BaseCounts() { return false; }

uint32_t delaygate::BaseDated() {
    const int32_t day = fakeclock::Day(); // set before the reading that may move the time
    return Dated(static_cast<uint32_t>(day), FakeNow());
}

extern "C" int32_t DelaygateLocalClock(void) { return ClockHundredths(ReadClock()); }
