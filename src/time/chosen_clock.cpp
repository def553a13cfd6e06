// The clock chosen at run time: every reading the library takes goes
// through NowHundredths, which asks here first.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "word_access.h"

// Set rarely, read on every clock reading. NULL: the build's time base.
DelaygateClock delaygate::chosenClock = nullptr;

extern "C" DelaygateClock DelaygateUseClock(DelaygateClock clock) {
    return delaygate::ExchangePointer(&delaygate::chosenClock, clock);
}

#if defined(DELAYGATE_LINKED_WHEN_CALLED)
// Linked with DelaygateUseClock; the bases reach it through a weak
// reference (clock_seam.h).
uint32_t delaygate::NowOnChosenClock() { return ChosenOr(BaseNowHundredths); }
#endif
