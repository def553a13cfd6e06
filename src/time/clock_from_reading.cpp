// The slot table's reading where ReadClock is all there is: a clock the
// application or a test supplies. It gives the time of day and no date.
#include "clock_seam.h"
#include "delaygate/delaygate.h"

namespace {

uint32_t FromReadClock() { return static_cast<uint32_t>(ClockHundredths(ReadClock())); }

} // namespace

uint32_t delaygate::NowHundredths() { return ChosenOr(FromReadClock); }

bool delaygate::BaseKeepsDate() { return false; }

bool delaygate::BaseCounts() { return false; }

uint32_t delaygate::BaseDated() { return kNoDay; }

extern "C" int32_t DelaygateLocalClock(void) { return ClockHundredths(ReadClock()); }
