// The table counts the local time of day: the default time base.
#include "clock_seam.h"

uint32_t delaygate::NowHundredths() { return NowOnBase(LocalNowHundredths); }

uint32_t delaygate::BaseNowHundredths() { return LocalNowHundredths(); }
