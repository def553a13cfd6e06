// The table counts a steady clock: the time base a build chooses with
// DELAYGATE_TIME_BASE=steady.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return ChosenOr(SteadyNowHundredths); }

bool delaygate::BaseKeepsDate() { return true; }

// Nothing steps the steady clock: every timer is judged by how long
// passed, which links that code.
bool delaygate::BaseCounts() { return JudgedByCount(); }

uint32_t delaygate::BaseDated() { return SteadyDated(); }
