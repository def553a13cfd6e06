// The clock chosen at run time: every reading the library takes goes
// through NowHundredths, which asks here first (clock_seam.h). A reading
// outside the day, which only a chosen clock can give, is told from here.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "word_access.h"

// Set rarely, read on every clock reading. NULL: the build's time base.
DelaygateClock delaygate::chosenClock = nullptr;

extern "C" DelaygateClock DelaygateUseClock(DelaygateClock clock) {
    if (delaygate::Linked(&delaygate::DateFromBase)) {
        delaygate::DateFromBase();
    }
    return delaygate::ExchangePointer(&delaygate::chosenClock, clock);
}

void delaygate::TellBadClock(int32_t pos, uint32_t reading) {
    Tell(DELAYGATE_MISUSE_CLOCK, pos, ToSigned(reading));
}
