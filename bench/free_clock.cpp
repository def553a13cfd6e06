// A clock that costs nothing, so that a benchmark linked with it measures
// the slot table's own work: the time stands at noon.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return 4320000; }
uint32_t delaygate::BaseNowHundredths() { return 4320000; }
