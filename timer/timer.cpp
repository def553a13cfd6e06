// A timer's poll and queries: the one implementation behind the caller's
// own timers and the numbered slots. Lock-free where the processor has
// atomics: every operation may run in any number of threads at once.
// Elsewhere (ARMv6-M, AVR) each word operation masks interrupts for a few
// instructions, so a main loop and interrupt handlers may share a timer.
// Portable C++11 that needs nothing of the C++ standard library.
#include "clock_seam.h"
#include "delaygate/delay_slots.h"
#include "slot_word.h"
#include "time_units.h"
#include "timer_word.h"

using namespace delaygate;

namespace {

static_assert(sizeof(DelaygateTimer) == 4, "4 bytes a timer");

// A delay the half-day rule can time: a negative one or one longer than a
// day would put the deadline where no later reading reaches it.
bool Armable(int32_t hsec) { return hsec > 0 && static_cast<uint32_t>(hsec) <= kHundredthsPerDay; }

// A delay or period timed exactly: at most half a day, so that each
// deadline lies within half a day of the polls that judge it.
bool WithinHalfADay(int32_t hsec) {
    return static_cast<uint32_t>(hsec) - 1 < kHundredthsPerHalfDay; // 0 and negatives wrap high
}

// The word after a reached deadline, for a periodic poll: the next point of
// the same phase that lies ahead of the judged reading (deadline plus the
// least whole number of periods), however many periods the poll came late.
// A judged reading in the next day means the day has turned: the new
// deadline moves back a day with it, so deadlines stay below two days
// however long the timer keeps running.
uint32_t NextOnPhase(uint32_t deadline, uint32_t judged, uint32_t period) {
    const uint32_t periods = (judged - deadline) / period + 1;
    const uint32_t next = deadline + periods * period;
    return kRunning | (judged >= kHundredthsPerDay ? next - kHundredthsPerDay : next);
}

// Where a poll's readings come from: the clock, or one reading the caller
// took for a whole pass.
struct ReadTheClock {
    uint32_t operator()() const { return NowHundredths(); }
};
struct GivenReading {
    uint32_t now;
    uint32_t operator()() const { return now; }
};

// A poll's view of a word it found as `seen`: the deadline and the judged
// reading it compares. For an idle timer, the deadline of a delay of hsec
// armed now. Both readings come before anything changes the word: a delay
// already over by the second one must never be seen running by another
// poll, which could otherwise report its end and lose its own delay.
struct View {
    uint32_t deadline;
    uint32_t lastReading;
};

template <typename Reading>
View Look(uint32_t seen, int32_t hsec, Reading reading) {
    View view{};
    view.deadline = IsRunning(seen) ? Deadline(seen) : reading() + static_cast<uint32_t>(hsec);
    view.lastReading = JudgedReading(view.deadline, reading());
    return view;
}

// A NULL timer: told as misuse, answered 0. Out of line, so that the
// check on the valid path is a compare and a branch.
[[gnu::noinline, gnu::cold]] int32_t NullTimer(int32_t hsec) {
    ReportMisuse(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, hsec);
    return kFalse;
}

// One poll. A delay (periodic false) leaves the timer idle at its end; a
// periodic timer is re-armed on its phase in the same compare-and-swap
// that reports the end, so it is never idle in between.
template <typename Reading>
[[gnu::noinline]] int32_t PollFully(uint32_t* word, int32_t hsec, bool periodic, int32_t pos,
                                    Reading reading) {
    if (word == nullptr) {
        return NullTimer(hsec); // only a caller's timer can be NULL
    }
    if (hsec == 0) {
        StoreWord(word, 0);
        return kFalse;
    }
    const bool rearm = periodic && WithinHalfADay(hsec);
    const bool armable = periodic ? rearm : Armable(hsec);
    if (!(periodic ? rearm : WithinHalfADay(hsec))) {
        ReportMisuse(periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY, pos, hsec);
    }
    uint32_t seen = LoadWord(word);
    // Each pass judges the word as `seen`; a compare-and-swap that finds it
    // changed by another poll starts a new pass with what it holds.
    for (;;) {
        if (!IsRunning(seen) && !armable) {
            return kFalse; // over before it began; the timer stays idle
        }
        const View view = Look(seen, hsec, reading);
        if (view.deadline > view.lastReading) {
            if (IsRunning(seen) || CompareExchangeWord(word, &seen, kRunning | view.deadline)) {
                return kTrue;
            }
            continue;
        }
        if (!IsRunning(seen) && !rearm) {
            return kFalse; // armed and over at once: the timer stays as it was
        }
        // The deadline is reached. Exactly one poll reports it: the one
        // whose compare-and-swap moves the word on.
        const uint32_t next =
            rearm ? NextOnPhase(view.deadline, view.lastReading, static_cast<uint32_t>(hsec))
                  : view.deadline;
        if (CompareExchangeWord(word, &seen, next)) {
            return kFalse;
        }
    }
}

// The common case on a short path of its own, which a pass over many
// timers against one reading inlines: a running timer, a valid delay or
// period, and a deadline ahead. One load and one comparison; anything else
// goes the whole way. The caller has checked `word` and `now`.
inline int32_t PollGiven(uint32_t* word, int32_t hsec, bool periodic, uint32_t now) {
    const uint32_t seen = LoadWord(word);
    if (IsRunning(seen) && WithinHalfADay(hsec) &&
        Deadline(seen) > JudgedReading(Deadline(seen), now)) {
        return kTrue;
    }
    return PollFully(word, hsec, periodic, kOwnTimer, GivenReading{now});
}

// A `now` outside the day's readings: told as misuse, answered 0, and
// nothing touched. Out of line, as NullTimer is.
[[gnu::noinline, gnu::cold]] int32_t BadNow(int32_t now) {
    ReportMisuse(DELAYGATE_MISUSE_NOW, kOwnTimer, now);
    return kFalse;
}

bool NowInDay(int32_t now) { return static_cast<uint32_t>(now) < kHundredthsPerDay; }

bool ValidNow(int32_t now) { return NowInDay(now) || BadNow(now) != kFalse; }

bool ValidTimer(const DelaygateTimer* timer, int32_t hsec) {
    return timer != nullptr || NullTimer(hsec) != kFalse;
}

// The word of a caller's timer; NULL for a NULL timer, which Poll tells.
uint32_t* WordOf(DelaygateTimer* timer) { return timer != nullptr ? &timer->state_ : nullptr; }

int32_t PollOwn(DelaygateTimer* timer, int32_t hsec, bool periodic) {
    return PollFully(WordOf(timer), hsec, periodic, kOwnTimer, ReadTheClock{});
}

// Inlined into each At operation, so that the checks on the valid path
// are compares and branches, with no call.
[[gnu::always_inline]] inline int32_t PollOwnAt(DelaygateTimer* timer, int32_t hsec, bool periodic,
                                                int32_t now) {
    if (timer == nullptr) {
        return NullTimer(hsec);
    }
    if (!NowInDay(now)) {
        return BadNow(now);
    }
    return PollGiven(&timer->state_, hsec, periodic, static_cast<uint32_t>(now));
}

} // namespace

int32_t delaygate::PollWord(uint32_t* word, int32_t hsec, bool periodic, int32_t pos) {
    return PollFully(word, hsec, periodic, pos, ReadTheClock{});
}

extern "C" int32_t DelaygateTimerPoll(DelaygateTimer* timer, int32_t hsec) {
    return PollOwn(timer, hsec, false);
}

extern "C" int32_t DelaygateTimerEvery(DelaygateTimer* timer, int32_t hsec) {
    return PollOwn(timer, hsec, true);
}

extern "C" int32_t DelaygateTimerPollAt(DelaygateTimer* timer, int32_t hsec, int32_t now) {
    return PollOwnAt(timer, hsec, false, now);
}

extern "C" int32_t DelaygateTimerEveryAt(DelaygateTimer* timer, int32_t hsec, int32_t now) {
    return PollOwnAt(timer, hsec, true, now);
}

extern "C" int32_t DelaygateTimerRemaining(const DelaygateTimer* timer) {
    if (!ValidTimer(timer, 0)) {
        return 0;
    }
    const uint32_t word = LoadWord(&timer->state_);
    return IsRunning(word) ? RemainingOf(word, NowHundredths()) : 0; // no clock for an idle one
}

extern "C" int32_t DelaygateTimerRemainingAt(const DelaygateTimer* timer, int32_t now) {
    if (!ValidTimer(timer, 0) || !ValidNow(now)) {
        return 0;
    }
    return RemainingOf(LoadWord(&timer->state_), static_cast<uint32_t>(now));
}

extern "C" void DelaygateTimerCancel(DelaygateTimer* timer) {
    if (ValidTimer(timer, 0)) {
        StoreWord(&timer->state_, 0);
    }
}

extern "C" int32_t DelaygateNow(void) { return static_cast<int32_t>(NowHundredths()); }
