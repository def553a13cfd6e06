// A timer's poll and queries: the one implementation behind the caller's
// own timers and the numbered slots. Lock-free where the processor has
// atomics: every operation may run in any number of threads at once.
// Elsewhere (ARMv6-M, AVR) each word operation masks interrupts for a few
// instructions, so a main loop and interrupt handlers may share a timer.
// Portable C++11 that needs nothing of the C++ standard library.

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
// took for a whole pass. Built for speed, each has a poll body of its own;
// built for size (a microcontroller's firmware), one body serves both and
// asks at each read which it has.
#if defined(__OPTIMIZE_SIZE__)
// One word: a given reading is below a day, so kReadTheClock can stand
// for the clock, and the poll takes one argument fewer.
struct Reading {
    uint32_t now;
    uint32_t operator()() const { return now < kHundredthsPerDay ? now : NowHundredths(); }
};
inline Reading ReadTheClock() { return Reading{kReadTheClock}; }
inline Reading GivenReading(uint32_t now) { return Reading{now}; }
#else
struct FromTheClock {
    uint32_t operator()() const { return NowHundredths(); }
};
struct Given {
    uint32_t now;
    uint32_t operator()() const { return now; }
};
inline FromTheClock ReadTheClock() { return FromTheClock{}; }
inline Given GivenReading(uint32_t now) { return Given{now}; }
#endif

// A poll's view of a word it found as `seen`: the deadline and the judged
// reading it compares. For an idle timer, the deadline of a delay of hsec
// armed now. Both readings come before anything changes the word: a delay
// already over by the second one must never be seen running by another
// poll, which could otherwise report its end and lose its own delay.
// A reading of a day or more can come only from a clock the application
// chose: the view then holds it in `bad`, and the poll refuses.
struct View {
    uint32_t deadline;
    uint32_t lastReading;
    uint32_t bad;
};

template <typename Reading>
View Look(uint32_t seen, int32_t hsec, Reading reading) {
    View view{};
    if (IsRunning(seen)) {
        view.deadline = Deadline(seen);
    } else {
        const uint32_t first = reading();
        view.deadline = first + static_cast<uint32_t>(hsec);
        view.bad = first;
        if (first >= kHundredthsPerDay) {
            return view;
        }
    }
    const uint32_t second = reading();
    view.bad = second;
    view.lastReading = JudgedReading(view.deadline, second);
    return view;
}

// A clock the application chose answered `reading`, outside the day: told
// as misuse. Out of line and cold, as the other reports are.
[[gnu::noinline, gnu::cold]] void TellBadClock(int32_t pos, uint32_t reading) {
    ReportMisuse(DELAYGATE_MISUSE_CLOCK, pos, ToSigned(reading));
}

// What the polls below are told: the public DELAYGATE_POLL_ flags, and
// whether misuse answers as the status forms say it (kStatusMisuse) or as
// the plain polls do (0, which is kStatusOver). A byte, so that passing it
// costs an 8-bit chip one register.
using How = uint8_t;
constexpr How kPollFlags = DELAYGATE_POLL_EVERY | DELAYGATE_POLL_AT | DELAYGATE_POLL_NO_CANCEL;
constexpr How kAnswerStatus = 0x80;
static_assert((kPollFlags & kAnswerStatus) == 0, "a flag of its own");

// What a poll makes of its delay or period, judged once: timed exactly
// (valid), or misuse, told here. Misuse still polls a running timer, and an
// end it finds is answered as an end: a poll never takes an end without
// saying so. An idle timer is armed only with a valid delay or period, or
// with a delay up to a day (which is over on the poll that arms it).
struct Judgement {
    bool neverArmed; // an idle timer stays idle, and no clock is read
    bool rearm;      // an end re-arms the timer on its phase
    int32_t refused; // what a poll that changes nothing answers
};

[[gnu::always_inline]] inline Judgement Judge(int32_t hsec, How how, int32_t pos) {
    const bool periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    const bool valid = WithinHalfADay(hsec);
    if (!valid) {
        ReportMisuse(periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY, pos, hsec);
    }
    Judgement judgement{};
    judgement.neverArmed = !valid && (periodic || !Armable(hsec));
    judgement.rearm = periodic && valid;
    judgement.refused = valid || (how & kAnswerStatus) == 0 ? kStatusOver : kStatusMisuse;
    return judgement;
}

// One poll. A delay leaves the timer idle at its end; a periodic timer
// (DELAYGATE_POLL_EVERY) is re-armed on its phase in the same
// compare-and-swap that reports the end, so it is never idle in between.
// Answers kStatusRunning (the plain polls' -1), kStatusOver (0), or for
// misuse what `how` asks. The running and over answers are the plain
// polls' own, so those call this and return what it answers.
template <typename Reading>
[[gnu::noinline]] int32_t PollFully(uint32_t* word, int32_t hsec, How how, int32_t pos,
                                    Reading reading) {
    if (hsec == 0 && (how & DELAYGATE_POLL_NO_CANCEL) == 0) {
        StoreWord(word, 0);
        return kStatusOver;
    }
    const Judgement judged = Judge(hsec, how, pos);
    uint32_t seen = LoadWord(word);
    // Each pass judges the word as `seen` and decides what it becomes; a
    // compare-and-swap that finds it changed by another poll starts a new
    // pass with what it holds. One compare-and-swap serves the arming and
    // the end: exactly one poll reports an end, the one that moves the word
    // on.
    for (;;) {
        if (IsPaused(seen)) {
            return kStatusRunning; // a paused timer waits for its resume
        }
        if (!IsRunning(seen) && judged.neverArmed) {
            return judged.refused; // the timer stays idle, and no clock is read
        }
        const View view = Look(seen, hsec, reading);
        if (view.bad >= kHundredthsPerDay) {
            TellBadClock(pos, view.bad); // refused as a bad `now` is: nothing changes
            return (how & kAnswerStatus) != 0 ? kStatusMisuse : kStatusOver;
        }
        uint32_t next = view.deadline;
        int32_t answer = kStatusOver; // an end, whatever else the poll was told
        if (view.deadline > view.lastReading) {
            if (IsRunning(seen)) {
                return kStatusRunning;
            }
            next |= kRunning;
            answer = kStatusRunning;
        } else if (judged.rearm) {
            next = NextOnPhase(view.deadline, view.lastReading, static_cast<uint32_t>(hsec));
        } else if (!IsRunning(seen)) {
            return judged.refused; // armed and over at once: the timer stays as it was
        }
        if (CompareExchangeWord(word, &seen, next)) {
            return answer;
        }
    }
}

// The common case on a short path of its own, which a pass over many
// timers against one reading inlines: a running timer, a valid delay or
// period, and a deadline ahead. One load and one comparison; anything else
// goes the whole way. The caller has checked `word` and `now`.
inline int32_t PollGiven(uint32_t* word, int32_t hsec, How how, int32_t pos, uint32_t now) {
    const uint32_t seen = LoadWord(word);
    if (IsRunning(seen) && WithinHalfADay(hsec) &&
        Deadline(seen) > JudgedReading(Deadline(seen), now)) {
        return kStatusRunning;
    }
    return PollFully(word, hsec, how, pos, GivenReading(now));
}

// A NULL timer: told as misuse. Every operation on a timer of the caller's
// asks here first, and only here. Out of line, so that the check on the
// valid path is a compare and a branch.
[[gnu::noinline, gnu::cold]] void TellNullTimer(int32_t hsec) {
    ReportMisuse(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, hsec);
}

inline bool Missing(const DelaygateTimer* timer, int32_t hsec) {
    if (timer != nullptr) {
        return false;
    }
    TellNullTimer(hsec);
    return true;
}

// A `now` outside the day's readings: told as misuse, and the operation
// touches nothing. Out of line, as TellNullTimer is.
[[gnu::noinline, gnu::cold]] void TellBadNow(int32_t pos, int32_t now) {
    ReportMisuse(DELAYGATE_MISUSE_NOW, pos, now);
}

inline bool BadNow(int32_t pos, int32_t now) {
    if (static_cast<uint32_t>(now) < kHundredthsPerDay) {
        return false;
    }
    TellBadNow(pos, now);
    return true;
}

// A poll of a caller's timer on the clock: one body for both plain polls.
[[gnu::noinline]] int32_t OwnPoll(DelaygateTimer* timer, int32_t hsec, How how) {
    if (Missing(timer, hsec)) {
        return kFalse;
    }
    return PollFully(&timer->state_, hsec, how, kOwnTimer, ReadTheClock());
}

// An At poll of a caller's timer, inlined into each At operation so that
// the checks on the valid path are compares and branches, with no call.
[[gnu::always_inline]] inline int32_t OwnAt(DelaygateTimer* timer, int32_t hsec, How how,
                                            int32_t now) {
    if (Missing(timer, hsec) || BadNow(kOwnTimer, now)) {
        return kFalse;
    }
    return PollGiven(&timer->state_, hsec, how, kOwnTimer, static_cast<uint32_t>(now));
}

} // namespace

int32_t delaygate::PollWord(uint32_t* word, int32_t hsec, bool periodic, int32_t pos) {
    return PollFully(word, hsec, periodic ? DELAYGATE_POLL_EVERY : 0, pos, ReadTheClock());
}

int32_t delaygate::WordStatus(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos) {
    const How flags = static_cast<How>((how & kPollFlags) | kAnswerStatus); // other bits mean nothing
    if ((flags & DELAYGATE_POLL_AT) == 0) {
        return PollFully(word, hsec, flags, pos, ReadTheClock());
    }
    if (BadNow(pos, now)) {
        return kStatusMisuse;
    }
    return PollGiven(word, hsec, flags, pos, static_cast<uint32_t>(now));
}

extern "C" int32_t DelaygateTimerPoll(DelaygateTimer* timer, int32_t hsec) {
    return OwnPoll(timer, hsec, 0);
}

extern "C" int32_t DelaygateTimerEvery(DelaygateTimer* timer, int32_t hsec) {
    return OwnPoll(timer, hsec, DELAYGATE_POLL_EVERY);
}

extern "C" int32_t DelaygateTimerPollAt(DelaygateTimer* timer, int32_t hsec, int32_t now) {
    return OwnAt(timer, hsec, DELAYGATE_POLL_AT, now);
}

extern "C" int32_t DelaygateTimerEveryAt(DelaygateTimer* timer, int32_t hsec, int32_t now) {
    return OwnAt(timer, hsec, DELAYGATE_POLL_AT | DELAYGATE_POLL_EVERY, now);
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
    const uint32_t word = LoadWord(&timer->state_);
    uint32_t reading = 0; // the clock only if it runs
    if (IsRunning(word) && !ReadDayClock(kOwnTimer, &reading)) {
        return 0;
    }
    return RemainingOf(word, reading);
}

extern "C" int32_t DelaygateTimerRemainingAt(const DelaygateTimer* timer, int32_t now) {
    if (Missing(timer, 0) || BadNow(kOwnTimer, now)) {
        return 0;
    }
    return RemainingOf(LoadWord(&timer->state_), static_cast<uint32_t>(now));
}

extern "C" int32_t DelaygateTimersNextDueAt(const DelaygateTimer* timers, int32_t count,
                                            int32_t now) {
    if ((count > 0 && Missing(timers, 0)) || BadNow(kOwnTimer, now)) {
        return 0;
    }
    return LeastLeft(timers, count > 0 ? static_cast<uint32_t>(count) : 0U,
                     [now](uint32_t* reading) {
                         *reading = static_cast<uint32_t>(now);
                         return true;
                     });
}

bool delaygate::ReadDayClock(int32_t pos, uint32_t* reading) {
    *reading = NowHundredths();
    if (*reading < kHundredthsPerDay) {
        return true;
    }
    TellBadClock(pos, *reading);
    return false;
}

void delaygate::SetPaused(uint32_t* word, bool resume, uint32_t now, int32_t pos) {
    uint32_t seen = LoadWord(word);
    while (resume ? IsPaused(seen) : IsRunning(seen)) {
        uint32_t reading = now;
        if (now == kReadTheClock && !ReadDayClock(pos, &reading)) {
            return;
        }
        const uint32_t next = resume ? kRunning | (reading + Kept(seen))
                                     : kPaused | Left(Deadline(seen), reading);
        if (CompareExchangeWord(word, &seen, next)) {
            return;
        }
    }
}

namespace {

// The own-timer forms: the timer checked, then a given `now`.
void OwnSetPaused(DelaygateTimer* timer, bool resume, int32_t now, bool given) {
    if (!Missing(timer, 0) && !(given && BadNow(kOwnTimer, now))) {
        SetPaused(&timer->state_, resume, given ? static_cast<uint32_t>(now) : kReadTheClock,
                  kOwnTimer);
    }
}

} // namespace

extern "C" void DelaygateTimerPause(DelaygateTimer* timer) { OwnSetPaused(timer, false, 0, false); }

extern "C" void DelaygateTimerPauseAt(DelaygateTimer* timer, int32_t now) {
    OwnSetPaused(timer, false, now, true);
}

extern "C" void DelaygateTimerResume(DelaygateTimer* timer) { OwnSetPaused(timer, true, 0, false); }

extern "C" void DelaygateTimerResumeAt(DelaygateTimer* timer, int32_t now) {
    OwnSetPaused(timer, true, now, true);
}

extern "C" int32_t DelaygateTimerPaused(const DelaygateTimer* timer) {
    if (Missing(timer, 0)) {
        return kFalse;
    }
    return IsPaused(LoadWord(&timer->state_)) ? kTrue : kFalse;
}

extern "C" void DelaygateTimerCancel(DelaygateTimer* timer) {
    if (!Missing(timer, 0)) {
        StoreWord(&timer->state_, 0);
    }
}

// A pass's one reading: with the build's base, one jump to it; a chosen
// clock is read once and checked.
extern "C" int32_t DelaygateNow(void) {
    const DelaygateClock chosen = LoadPointer(&chosenClock);
    if (chosen == nullptr) {
        return static_cast<int32_t>(BaseNowHundredths());
    }
    const auto reading = static_cast<uint32_t>(chosen());
    if (reading < kHundredthsPerDay) {
        return static_cast<int32_t>(reading);
    }
    TellBadClock(kOwnTimer, reading);
    return -1;
}
