// The slot table's reading where ReadClock is all there is: a clock the
// application or a test supplies.
#include "clock_seam.h"
#include "delaygate/delaygate.h"

uint32_t delaygate::NowHundredths() { return static_cast<uint32_t>(ClockHundredths(ReadClock())); }
