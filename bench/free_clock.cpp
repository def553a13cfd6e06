// A clock that costs nothing, so that a benchmark linked with it measures
// the slot table's own work: the time stands at noon of day 0.
#include "clock_seam.h"

namespace {
constexpr uint32_t kNoon = 4320000;
} // namespace

uint32_t delaygate::NowHundredths() { return kNoon; }
bool delaygate::BaseKeepsDate() { return true; }
bool delaygate::BaseCounts() { return false; }
uint32_t delaygate::BaseDated() { return Dated(0, kNoon); }
