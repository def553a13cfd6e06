// The table counts the local time of day: the default time base.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return ChosenOr(LocalNowHundredths); }

bool delaygate::BaseKeepsDate() { return true; }

// The wall clock steps: delays of up to half a day keep the half-day rule.
bool delaygate::BaseCounts() { return false; }

uint32_t delaygate::BaseDated() { return LocalDated(); }
