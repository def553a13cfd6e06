// A counting clock installed at run time: the application's count of
// hundredths, read through the chosen clock's place (clock_seam.h), with
// its date kept across the count's wrap. Linked only by
// DelaygateUseCountClock (weak_link.h).
#include "clock_seam.h"
#include "count_day.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "word_access.h"

namespace {

// The installed count. Kept when the clock is removed, so that a reader
// that found CountTimeOfDay chosen just before never finds it NULL.
DelaygateCountClock countClock = nullptr;

// The wraps seen so far (count_day.h); read and written only through the
// word operations.
uint32_t wraps;

} // namespace

uint32_t delaygate::CountDatedOf(uint32_t* counted) {
    const DelaygateCountClock clock = LoadPointer(&countClock);
    uint32_t seen = LoadWord(&wraps);
    for (;;) {
        // Read after the word: never older than the count that stored it,
        // so a reader that lost a race cannot count a wrap twice.
        const uint32_t count = clock();
        const uint32_t next = CountWrapsAfter(seen, count);
        if (next != seen && !CompareExchangeWord(&wraps, &seen, next)) {
            continue; // another reader counted it: judge again
        }
        *counted = count;
        return CountDatedAt(next, count);
    }
}

uint32_t delaygate::CountDated() {
    uint32_t count = 0;
    return CountDatedOf(&count);
}

int32_t delaygate::CountTimeOfDay() { return static_cast<int32_t>(TimeOfDay(CountDated())); }

extern "C" DelaygateCountClock DelaygateUseCountClock(DelaygateCountClock clock) {
    const DelaygateCountClock before = delaygate::LoadPointer(&countClock);
    if (clock != nullptr) {
        // A clock installed starts its date from its count, whose half it
        // is in now: a wrap before its first reading is still counted.
        (void)delaygate::ExchangePointer(&countClock, clock);
        delaygate::StoreWord(&wraps, delaygate::CountWrapsAfter(0, clock()));
    }
    (void)delaygate::JudgedByCount(); // links the code that judges every timer by the count
    const DelaygateClock replaced = DelaygateUseClock(clock != nullptr ? delaygate::CountTimeOfDay : nullptr);
    return replaced == delaygate::CountTimeOfDay ? before : nullptr;
}
