// A timer's poll and queries: the one implementation behind the caller's
// own timers and the numbered slots, on every target. Lock-free where the
// processor has atomics: every operation may run in any number of threads
// at once. Elsewhere (ARMv6-M, AVR, RISC-V without atomics) each word
// operation masks interrupts for a few instructions, so a main loop and
// interrupt handlers may share a timer. Portable C++11 that needs nothing
// of the C++ standard library.

// This file defines the functions whose common case the public header
// otherwise judges inline: it must see their plain declarations.
#define DELAYGATE_NO_INLINE 1 // NOLINT(cppcoreguidelines-macro-usage): read by the header

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

namespace {

static_assert(sizeof(DelaygateTimer) == 4, "4 bytes a timer");

// A delay the half-day rule can time: a negative one or one longer than a
// day would put the deadline where no later reading reaches it.
bool Armable(int32_t hsec) { return hsec > 0 && static_cast<uint32_t>(hsec) <= kHundredthsPerDay; }

// What a poll makes of its delay or period, judged once: timed exactly
// (valid), or misuse, told here. An idle timer is armed only with a valid
// delay or period, or with a delay up to a day (which is over on the poll
// that arms it, unless midnight passes between its two readings).
struct Judgement {
    bool valid;
    bool armable;
    int8_t misuse;  // what a refusal for misuse answers
    int8_t refused; // what a poll that changes nothing answers
};

Judgement Judge(int32_t hsec, How how, int32_t pos) {
    const bool periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    Judgement judged{};
    judged.valid = WithinHalfADay(hsec);
    judged.armable = judged.valid || (!periodic && Armable(hsec));
    judged.misuse = Refusal(how);
    judged.refused = kStatusOver;
    if (!judged.valid) {
        Tell(periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY, pos, hsec);
        judged.refused = judged.misuse;
    }
    return judged;
}

// A timer of the caller's has no number.
inline int32_t Unnumbered(const uint32_t* /*word*/) { return kOwnTimer; }

// The polls of a caller's timer: on the clock, and at a `now`.
[[gnu::noinline]] int32_t OwnPoll(DelaygateTimer* timer, int32_t hsec, How how) {
    return Missing(timer, hsec) ? kFalse : Poll(&timer->state_, hsec, how, Unnumbered, 0);
}

[[gnu::noinline]] int32_t OwnPollAt(DelaygateTimer* timer, int32_t hsec, How how, int32_t now) {
    if (Missing(timer, hsec) || BadNow(kOwnTimer, now)) {
        return kFalse;
    }
    // A sleeping loop's pass polls every timer at the reading it just
    // took: a timer of days, and where the clock counts an idle one, is
    // polled here at that dated reading, the inline check's counterpart.
    if (Linked(&PollAtLatest) && WithinHalfADay(hsec)) {
        const int32_t answer = PollAtLatest(&timer->state_, hsec, how, static_cast<uint32_t>(now));
        if (answer != kPollAgain) {
            return answer;
        }
    }
    return Poll(&timer->state_, hsec, how, Unnumbered, static_cast<uint32_t>(now));
}

} // namespace

[[gnu::noinline, gnu::cold]] void delaygate::Tell(int32_t what, int32_t pos, int32_t value) {
    if (Linked(&ReportMisuse)) {
        ReportMisuse(what, pos, value);
    }
}

namespace {

// What one pass of a poll makes of the word `seen`, a timer idle or running
// with a deadline: the word it becomes and the answer. Where nothing
// changes, the word it becomes is `seen`; every change makes another word
// (an arming sets the running bit, an end clears it, a period moves its
// deadline on). `*how` loses kHeldReading once
// that reading has served.
struct Pass {
    uint32_t next;
    int32_t answer;
};

Pass Decide(uint32_t seen, int32_t hsec, How* how, int32_t pos, uint32_t now, const Judgement& judged) {
    const bool running = IsRunning(seen);
    if (!running && !judged.armable) {
        return Pass{seen, judged.refused}; // the timer stays idle, and no clock is read
    }
    uint32_t reading = DayReading(*how, now, pos);
    *how = static_cast<How>(*how & ~kHeldReading); // a held reading serves once
    if (reading >= kHundredthsPerDay) {
        return Pass{seen, judged.misuse}; // refused as a bad `now` is: nothing changes
    }
    uint32_t deadline = Deadline(seen);
    if (!running) {
        deadline = reading + static_cast<uint32_t>(hsec); // armed at the first reading
        reading = DayReading(*how, now, pos);
        if (reading >= kHundredthsPerDay) {
            return Pass{seen, judged.misuse};
        }
    }
    const uint32_t then = JudgedReading(deadline, reading);
    if (deadline > then) {
        return Pass{kRunning | deadline, kStatusRunning};
    }
    if ((*how & DELAYGATE_POLL_EVERY) != 0 && judged.valid) {
        // The next point of the phase, moved back a day with a judged
        // reading of the next day: deadlines stay below two days however
        // long the timer keeps running.
        const uint32_t ahead = AheadOnPhase(then - deadline, static_cast<uint32_t>(hsec));
        return Pass{kRunning | ((then >= kHundredthsPerDay ? then - kHundredthsPerDay : then) + ahead),
                    kStatusOver};
    }
    if (!running) {
        return Pass{seen, judged.refused}; // armed and over at once: the timer stays as it was
    }
    return Pass{deadline, kStatusOver}; // its end: idle, the deadline kept unused
}

} // namespace

// The whole poll. A delay leaves the timer idle at its end; a periodic
// timer (DELAYGATE_POLL_EVERY) is re-armed on its phase in the same
// compare-and-swap that reports the end, so it is never idle in between.
//
// The delay or period is judged once (Judge). Misuse still polls a running
// timer, and an end it finds is answered as an end: a poll never takes an
// end without saying so.
//
// Both readings of an arming poll come before anything changes the word:
// a delay already over by the second one must never be seen running by
// another poll, which could otherwise report its end and lose its own
// delay. A reading of a day or more can come only from a clock the
// application chose: the poll then refuses, as for a bad `now`.
int32_t delaygate::PollFully(uint32_t* word, int32_t hsec, How how, int32_t pos, uint32_t now) {
    const Judgement judged = Judge(hsec, how, pos);
    // A word of days, and where the clock counts any word with a valid
    // delay or period, is the code for days' to poll; it answers
    // kPollAgain for any other, which the passes below poll.
    if (Linked(&PollOfDays)) {
        const int32_t answer = PollOfDays(word, hsec, how, pos, now);
        if (answer != kPollAgain) {
            return answer;
        }
    }
    // Each pass loads the word, judges it as `seen` and decides what it
    // becomes; a compare-and-swap that finds it changed by another poll
    // starts a new pass. One compare-and-swap serves the arming and the
    // end: exactly one poll reports an end, the one that moves the word on.
    for (;;) {
        uint32_t seen = LoadWord(word);
        if (IsPaused(seen)) {
            return kStatusRunning; // waits for its resume, and reads no clock
        }
        if (IsOfDays(seen) && Linked(&PollOfDays)) {
            const int32_t answer = PollOfDays(word, hsec, how, pos, now);
            if (answer != kPollAgain) {
                return answer;
            }
            continue; // another poll changed it: this one comes after
        }
        const Pass pass = Decide(seen, hsec, &how, pos, now, judged);
        if (pass.next == seen || CompareExchangeWord(word, &seen, pass.next)) {
            return pass.answer;
        }
    }
}

uint32_t delaygate::DayReading(How how, uint32_t now, int32_t pos) {
    const uint32_t reading = (how & (DELAYGATE_POLL_AT | kHeldReading)) != 0 ? now : NowHundredths();
    if (reading >= kHundredthsPerDay && Linked(&TellBadClock)) {
        TellBadClock(pos, reading); // only a chosen clock gives one
    }
    return reading;
}

int32_t delaygate::WordStatus(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos) {
    const auto flags = static_cast<How>((static_cast<How>(how) & kPollFlags) | kAnswersStatus); // other bits mean nothing
    if (IsGiven(flags) && BadNow(pos, now)) {
        return kStatusMisuse;
    }
    return Poll(word, hsec, flags, [pos](const uint32_t* /*word*/) { return pos; },
                IsGiven(flags) ? static_cast<uint32_t>(now) : 0);
}

int32_t delaygate::RemainingOf(const uint32_t* word, How how, uint32_t now, int32_t pos) {
    const uint32_t seen = LoadWord(word);
    if (IsPaused(seen)) {
        return static_cast<int32_t>(Kept(seen));
    }
    if (!IsRunning(seen)) {
        return 0;
    }
    const bool days = IsOfDays(seen) && Linked(&TakeMoment);
    Moment moment{};
    if (!ReadMoment(how, now, pos, days, &moment)) {
        return 0;
    }
    return static_cast<int32_t>(days ? LeftOfDaysAt(seen, &moment, false) : LeftOf(seen, moment.reading));
}

int32_t delaygate::LeastLeft(const DelaygateTimer* timers, uint32_t count, How how, uint32_t now) {
    for (uint32_t k = 0; k < count; ++k) {
        if (IsRunning(LoadWord(&timers[k].state_))) {
            // A moment where a timer of days could run: it gives the time
            // of day too, so that one reading serves every timer.
            Moment moment{};
            if (!ReadMoment(how, now, kOwnTimer, Linked(&TakeMoment), &moment)) {
                return 0;
            }
            return LeastLeftAt(timers + k, count - k, &moment);
        }
    }
    return -1;
}

int32_t delaygate::LeastLeftAt(const DelaygateTimer* timers, uint32_t count, Moment* moment) {
    uint32_t least = kLongest + 1; // more than any time left
    bool any = false;
    const bool days = Linked(&TakeMoment);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t word = LoadWord(&timers[k].state_);
        if (!IsRunning(word)) {
            continue;
        }
        const uint32_t left = IsOfDays(word) && days ? LeftOfDaysAt(word, moment, true)
                                                     : LeftOf(word, TimeOfDay(moment->reading));
        least = left < least ? left : least;
        any = true;
    }
    return any ? static_cast<int32_t>(least) : -1;
}

extern "C" int32_t DelaygateTimerPoll(DelaygateTimer* timer, int32_t hsec) {
    return OwnPoll(timer, hsec, 0);
}

extern "C" int32_t DelaygateTimerEvery(DelaygateTimer* timer, int32_t hsec) {
    return OwnPoll(timer, hsec, DELAYGATE_POLL_EVERY);
}

extern "C" int32_t DelaygateTimerPollAt(DelaygateTimer* timer, int32_t hsec, int32_t now) {
    return OwnPollAt(timer, hsec, DELAYGATE_POLL_AT, now);
}

extern "C" int32_t DelaygateTimerEveryAt(DelaygateTimer* timer, int32_t hsec, int32_t now) {
    return OwnPollAt(timer, hsec, DELAYGATE_POLL_AT | DELAYGATE_POLL_EVERY, now);
}

extern "C" int32_t DelaygateTimerStatus(DelaygateTimer* timer, int32_t hsec, int32_t now,
                                        int32_t how) {
    if (Missing(timer, hsec)) {
        return kStatusMisuse;
    }
    return WordStatus(&timer->state_, hsec, now, how, kOwnTimer);
}

extern "C" int32_t DelaygateTimerRemaining(const DelaygateTimer* timer) {
    if (Missing(timer, 0)) {
        return 0;
    }
    return RemainingOf(&timer->state_, 0, 0, kOwnTimer);
}

extern "C" int32_t DelaygateTimerRemainingAt(const DelaygateTimer* timer, int32_t now) {
    if (Missing(timer, 0) || BadNow(kOwnTimer, now)) {
        return 0;
    }
    return RemainingOf(&timer->state_, DELAYGATE_POLL_AT, static_cast<uint32_t>(now), kOwnTimer);
}

extern "C" int32_t DelaygateTimersNextDueAt(const DelaygateTimer* timers, int32_t count,
                                            int32_t now) {
    if ((count > 0 && Missing(timers, 0)) || BadNow(kOwnTimer, now)) {
        return 0;
    }
    return LeastLeft(timers, count > 0 ? static_cast<uint32_t>(count) : 0U, DELAYGATE_POLL_AT,
                     static_cast<uint32_t>(now));
}

extern "C" int32_t DelaygateTimerRunning(const DelaygateTimer* timer) {
    if (Missing(timer, 0)) {
        return kFalse;
    }
    return IsRunning(LoadWord(&timer->state_)) ? kTrue : kFalse;
}

extern "C" void DelaygateTimerCancel(DelaygateTimer* timer) {
    if (!Missing(timer, 0)) {
        StoreWord(&timer->state_, 0);
    }
}

// A pass's one reading. Where delays of days can run, it is a dated one,
// which becomes the latest the library saw: the `now` of the At forms is
// placed beside it.
extern "C" int32_t DelaygateNow(void) {
    Moment moment{};
    uint32_t count = 0;
    if (Linked(&CountMoment) && CountMoment(&count, &moment)) {
        return static_cast<int32_t>(TimeOfDay(moment.reading)); // a sleeping firmware's pass, in one step
    }
    return ReadMoment(0, 0, kOwnTimer, Linked(&TakeMoment), &moment)
               ? static_cast<int32_t>(TimeOfDay(moment.reading))
               : -1;
}
