// The table counts a steady clock: the time base a build chooses with
// DELAYGATE_TIME_BASE=steady.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return ChosenOr(SteadyNowHundredths); }

bool delaygate::BaseKeepsDate() { return true; }

uint32_t delaygate::BaseDated() { return SteadyDated(); }
