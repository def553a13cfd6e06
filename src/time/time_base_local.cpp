// The table counts the local time of day: the default time base.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return ChosenOr(LocalNowHundredths); }

bool delaygate::BaseKeepsDate() { return true; }

uint32_t delaygate::BaseDated() { return LocalDated(); }
