// The next end as a point of a counting clock, for a firmware that sleeps
// until a count: one reading gives both the count and the time left, so
// that the count of the end is exact to the hundredth, and a port never
// works out how much of the current hundredth has gone. Linked only by the
// NextEnd forms; the code for days comes with the counting clock, which
// installing one links.
#include <stdint.h>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

int32_t delaygate::NextEndOf(const DelaygateTimer* timers, uint32_t count, uint32_t* end) {
    uint32_t counted = 0;
    Moment moment{};
    if (!Linked(&CountMoment) || !CountMoment(&counted, &moment)) {
        // No count to give: next-due at a pass's reading, which a refused
        // read (told) answers with 0, so that a loop sleeping on it wakes.
        const int32_t now = DelaygateNow();
        return now < 0 ? 0 : LeastLeft(timers, count, DELAYGATE_POLL_AT, static_cast<uint32_t>(now));
    }
    const int32_t left = LeastLeftAt(timers, count, &moment);
    if (left >= 0 && end != nullptr) {
        *end = counted + static_cast<uint32_t>(left); // wraps with the count
    }
    return left;
}

extern "C" int32_t DelaygateTimersNextEnd(const DelaygateTimer* timers, int32_t count, uint32_t* end) {
    if (count > 0 && Missing(timers, 0)) {
        return 0;
    }
    return NextEndOf(timers, count > 0 ? static_cast<uint32_t>(count) : 0U, end);
}
