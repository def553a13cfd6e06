// The table counts a steady clock: the time base a build chooses with
// DELAYGATE_TIME_BASE=steady.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return NowOnBase(SteadyNowHundredths); }

uint32_t delaygate::BaseNowHundredths() { return SteadyNowHundredths(); }
