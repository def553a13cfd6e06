// A sleeping loop's whole pass over its periods in one call: one reading,
// each period polled at it, and the next end at the same reading. Where a
// counting clock is installed, every timer is one of days, and one that
// runs on is answered here from a load and a span, without the layers of a
// poll; anything else is polled as DelaygateTimerEveryAt would poll it.
// Linked only by DelaygateTimersPass; the code for days comes with the
// counting clock, which installing one links.

// The pass calls the polls it stands for: it must see their plain
// declarations, not the header's inline check, which never answers the
// timers of days a counting clock runs.
#define DELAYGATE_NO_INLINE 1 // NOLINT(cppcoreguidelines-macro-usage): read by the header

#include <stdint.h>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

namespace {

// The pass without a counting clock: the composition it stands for.
int32_t PassAtNow(DelaygateTimer* timers, const int32_t* periods, uint32_t count, int32_t* answers) {
    const int32_t now = DelaygateNow();
    if (now < 0) {
        return 0; // told: a loop sleeping on the answer wakes
    }
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t answer = DelaygateTimerEveryAt(&timers[k], periods[k], now);
        if (answers != nullptr) {
            answers[k] = answer;
        }
    }
    return LeastLeft(timers, count, DELAYGATE_POLL_AT, static_cast<uint32_t>(now));
}

// A NULL array where `count` asks for timers: told as a NULL timer.
bool MissingArrays(const DelaygateTimer* timers, const int32_t* periods) {
    if (Missing(timers, 0)) {
        return true;
    }
    if (periods != nullptr) {
        return false;
    }
    Tell(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, 0);
    return true;
}

// One period polled at the pass's moment, a counting clock's reading and
// the latest: the poll's answer, and in *left what the timer then has left
// (more than the longest delay where it does not run). An At poll at the
// moment's time of day is made at this very moment.
[[gnu::always_inline]] inline int32_t PollInPass(DelaygateTimer* timer, int32_t period, Moment* moment,
                                                 uint32_t* left) {
    const uint32_t dated = moment->reading;
    const uint32_t seen = LoadWord(&timer->state_);
    const uint32_t span = InlineSpan(dated, EndOf(seen));
    const bool valid = WithinHalfADay(period);
    if (IsOfDays(seen) && valid) {
        if (span != 0 && span <= kLongest) {
            *left = span; // runs on: stores nothing
            return kStatusRunning;
        }
        // Its end: on to the next point of its phase, as a poll at this
        // reading moves it.
        *left = AheadOnPhase(LateBy(span), static_cast<uint32_t>(period));
        uint32_t expected = seen;
        if (CompareExchangeWord(&timer->state_, &expected, RunningWord(moment, *left, true))) {
            return kStatusOver;
        }
    }
    // An idle timer to arm, a misuse to tell, a timer of another kind, or
    // one another poll changed meanwhile: the poll itself, and what it left.
    const int32_t answer = DelaygateTimerEveryAt(timer, period, static_cast<int32_t>(TimeOfDay(dated)));
    const int32_t after = LeastLeftAt(timer, 1, moment);
    *left = after < 0 ? kLongest + 1 : static_cast<uint32_t>(after);
    return answer;
}

} // namespace

extern "C" int32_t DelaygateTimersPass(DelaygateTimer* timers, const int32_t* periods, int32_t count,
                                       int32_t* answers, uint32_t* end) {
    if (count > 0 && MissingArrays(timers, periods)) {
        return 0;
    }
    const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0U;
    uint32_t counted = 0;
    Moment moment{};
    if (!Linked(&CountMoment) || !CountMoment(&counted, &moment)) {
        return PassAtNow(timers, periods, n, answers);
    }
    uint32_t least = kLongest + 1; // more than any time left
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t left = 0;
        const int32_t answer = PollInPass(&timers[k], periods[k], &moment, &left);
        if (answers != nullptr) {
            answers[k] = answer;
        }
        least = left < least ? left : least;
    }
    if (least > kLongest) {
        return -1; // none runs
    }
    if (end != nullptr) {
        *end = counted + least; // wraps with the count
    }
    return static_cast<int32_t>(least);
}
