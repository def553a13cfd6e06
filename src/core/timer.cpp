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
    // A poll within one period of the end, the common case, needs no
    // division, which an 8-bit core makes in a call of hundreds of cycles.
    const uint32_t late = judged - deadline;
    const uint32_t periods = late < period ? 1 : late / period + 1;
    const uint32_t next = deadline + periods * period;
    return kRunning | (judged >= kHundredthsPerDay ? next - kHundredthsPerDay : next);
}

// Where a poll's readings come from: the clock, or one reading the caller
// took for a whole pass. Built for speed, each has a poll body of its own;
// built for size (a microcontroller's firmware), one body serves both and
// asks at each read which it has.
//
// Polls on the clock take a short path of their own (PollOnClock) where it
// pays: built for speed, and on 8-bit cores, where a whole poll's entry
// costs more than the short path's bytes. A 32-bit core built for size
// takes the whole way. Where the short path exists, a third kind serves
// the whole way after it: the reading the short path took first, then the
// clock.
#if !defined(__OPTIMIZE_SIZE__) || defined(__AVR__)
#define DELAYGATE_SHORT_CLOCK_PATH 1 // NOLINT(cppcoreguidelines-macro-usage)
#endif

#if defined(__OPTIMIZE_SIZE__) && !defined(DELAYGATE_SHORT_CLOCK_PATH)
// One word: a given reading is below a day, so kReadTheClock can stand
// for the clock, and the poll takes one argument fewer. Out of line
// where a call is smaller than the second copy an arming poll's second
// reading would make; not on Cortex-M0, whose calls cost more.
#if defined(__ARM_ARCH_6M__)
#define DELAYGATE_READING_CALL_ inline // NOLINT(cppcoreguidelines-macro-usage)
#else
#define DELAYGATE_READING_CALL_ [[gnu::noinline]] // NOLINT(cppcoreguidelines-macro-usage)
#endif
struct Reading {
    uint32_t now;
    DELAYGATE_READING_CALL_ uint32_t operator()() const {
        return now < kHundredthsPerDay ? now : NowHundredths();
    }
};
inline Reading ReadTheClock() { return Reading{kReadTheClock}; }
inline Reading GivenReading(uint32_t now) { return Reading{now}; }
inline uint32_t ForDays(Reading reading) { return reading.now; } // as PollWayOfDays takes it
constexpr bool kReadingKept = true; // ForDays reads no clock
#elif defined(__OPTIMIZE_SIZE__)
// One word: a given reading is below a day, so kReadTheClock can stand
// for the clock, and the poll takes one argument fewer. A reading taken
// first (always below a day) is kept with the top bit set, which
// kReadTheClock alone also has.
constexpr uint32_t kTakenFirst = 0x80000000U;
struct Reading {
    uint32_t now;
    uint32_t operator()();
};
[[gnu::noinline]] uint32_t Reading::operator()() {
    if (now < kHundredthsPerDay) {
        return now;
    }
    if (now != kReadTheClock) {
        const uint32_t first = now - kTakenFirst;
        now = kReadTheClock;
        return first;
    }
    return NowHundredths();
}
inline Reading ReadTheClock() { return Reading{kReadTheClock}; }
inline Reading GivenReading(uint32_t now) { return Reading{now}; }
inline Reading FirstReading(uint32_t first) { return Reading{first + kTakenFirst}; }
inline uint32_t ForDays(Reading reading) { return reading.now; } // as PollWayOfDays takes it
constexpr bool kReadingKept = true; // ForDays reads no clock
#else
struct FromTheClock {
    uint32_t operator()() const { return NowHundredths(); }
};
struct Given {
    uint32_t now;
    uint32_t operator()() const { return now; }
};
struct FirstThenClock {
    uint32_t first;
    bool taken;
    uint32_t operator()() {
        if (taken) {
            return NowHundredths();
        }
        taken = true;
        return first;
    }
};
inline FromTheClock ReadTheClock() { return FromTheClock{}; }
inline Given GivenReading(uint32_t now) { return Given{now}; }
inline FirstThenClock FirstReading(uint32_t first) { return FirstThenClock{first, false}; }
template <typename Read>
uint32_t ForDays(Read& reading) {
    return reading();
}
constexpr bool kReadingKept = false; // ForDays reads the clock
#endif

// Every misuse this file tells goes through one call, out of line and
// cold: the valid path pays a compare and a branch at each site, and
// passes what it tells in the fewest registers.
[[gnu::noinline, gnu::cold]] void TellMisuse(uint8_t what, Slot pos, int32_t value) {
    if (Linked(&ReportMisuseAt)) {
        ReportMisuseAt(what, pos, value);
    }
}

// A clock the application chose answered `reading`, outside the day.
inline void TellBadClock(int32_t pos, uint32_t reading) {
    TellMisuse(DELAYGATE_MISUSE_CLOCK, static_cast<Slot>(pos), ToSigned(reading));
}

// What the polls below are told: the public DELAYGATE_POLL_ flags, and
// whether misuse answers as the status forms say it (kStatusMisuse) or as
// the plain polls do (0, which is kStatusOver). A byte, so that passing it
// costs an 8-bit chip one register.
using How = uint8_t;
constexpr How kPollFlags = DELAYGATE_POLL_EVERY | DELAYGATE_POLL_AT | DELAYGATE_POLL_NO_CANCEL;
constexpr How kAnswerStatus = kAnswersStatus;
static_assert((kPollFlags & kAnswerStatus) == 0, "a flag of its own");

// What a poll makes of its delay or period, judged once: timed exactly
// (valid), or misuse, told here. An idle timer is armed only with a valid
// delay or period, or with a delay up to a day (which is over on the poll
// that arms it).
struct Judgement {
    bool valid;
    bool armable;
    int32_t misuse;  // what a refusal for misuse answers
    int32_t refused; // what a poll that changes nothing answers
};

[[gnu::always_inline]] inline Judgement Judge(int32_t hsec, How how, int32_t pos) {
    const bool periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    Judgement judged{};
    judged.valid = WithinHalfADay(hsec);
    judged.armable = judged.valid || (!periodic && Armable(hsec));
    judged.misuse = (how & kAnswerStatus) != 0 ? kStatusMisuse : kStatusOver;
    judged.refused = kStatusOver;
    if (!judged.valid) {
        TellMisuse(periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY,
                   static_cast<Slot>(pos), hsec);
        judged.refused = judged.misuse;
    }
    return judged;
}

// A poll of a paused timer, or of one that runs a way of days, which goes
// to its own code, linked wherever a word can have bit 30 set. A paused
// timer waits for its resume (built for speed, answered here, so that no
// clock is read to pass on). kPollAgain: another poll changed the word.
template <typename Read>
[[gnu::always_inline]] inline int32_t PollPausedOrOfDays(uint32_t* word, uint32_t seen, int32_t hsec,
                                                         How how, int32_t pos, Read& reading) {
    if ((!kReadingKept && !IsRunning(seen)) || !Linked(&PollWayOfDays)) {
        return kStatusRunning;
    }
    return PollWayOfDays(word, hsec, how, pos, ForDays(reading));
}

// The reading a poll judges at: for an idle timer (not `running`), the
// first reading arms it (*deadline, when in the day) and a second one
// judges; a running timer's one reading does both.
template <typename Read>
[[gnu::always_inline]] inline uint32_t ReadToJudge(bool running, int32_t hsec, Read& reading,
                                                   uint32_t* deadline) {
    const uint32_t now = reading();
    if (running || now >= kHundredthsPerDay) {
        return now;
    }
    *deadline = now + static_cast<uint32_t>(hsec); // armed at the first reading
    return reading();
}

// One poll. A delay leaves the timer idle at its end; a periodic timer
// (DELAYGATE_POLL_EVERY) is re-armed on its phase in the same
// compare-and-swap that reports the end, so it is never idle in between.
// Answers kStatusRunning (the plain polls' -1), kStatusOver (0), or for
// misuse what `how` asks. The running and over answers are the plain
// polls' own, so those call this and return what it answers.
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
//
// kStatus says whether `how` may carry the status forms' flags
// (DELAYGATE_POLL_NO_CANCEL and kAnswerStatus): the plain polls' body is
// an instance of its own, which carries none of their code.
template <bool kStatus, typename Reading>
[[gnu::noinline]] int32_t PollFully(uint32_t* word, int32_t hsec, How how, int32_t pos,
                                    Reading reading) {
    if (!kStatus) {
        how = static_cast<How>(how & DELAYGATE_POLL_EVERY);
    }
    if (hsec == 0 && (how & DELAYGATE_POLL_NO_CANCEL) == 0) {
        StoreWord(word, 0);
        return kStatusOver;
    }
    const Judgement judged = Judge(hsec, how, pos);
    const bool periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    // Each pass loads the word, judges it as `seen` and decides what it
    // becomes; a compare-and-swap that finds it changed by another poll
    // starts a new pass. One compare-and-swap serves the arming and the
    // end: exactly one poll reports an end, the one that moves the word on.
    for (;;) {
        uint32_t seen = LoadWord(word);
        if (IsPausedOrOfDays(seen)) {
            const int32_t answer = PollPausedOrOfDays(word, seen, hsec, how, pos, reading);
            if (answer != kPollAgain) {
                return answer;
            }
            continue; // another poll changed it: this one comes after
        }
        const bool running = IsRunning(seen);
        if (!running && !judged.armable) {
            return judged.refused; // the timer stays idle, and no clock is read
        }
        uint32_t deadline = Deadline(seen);
        const uint32_t now = ReadToJudge(running, hsec, reading, &deadline);
        if (now >= kHundredthsPerDay) {
            TellBadClock(pos, now); // refused as a bad `now` is: nothing changes
            return judged.misuse;
        }
        const uint32_t then = JudgedReading(deadline, now);
        uint32_t next = deadline;
        int32_t answer = kStatusOver; // an end, whatever else the poll was told
        if (deadline > then) {
            if (running) {
                return kStatusRunning;
            }
            next |= kRunning;
            answer = kStatusRunning;
        } else if (periodic && judged.valid) {
            next = NextOnPhase(deadline, then, static_cast<uint32_t>(hsec));
        } else if (!running) {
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
// True when `word` is a running timer whose deadline lies ahead of
// `reading` (below a day) by the half-day rule. One subtraction takes off
// the running state too: the deadline less the reading, less one, lies
// below half a day when the deadline is ahead on the same day, and from a
// day up to two days when the rule takes the reading to be the next day's
// and the deadline is still ahead. An idle word, any other state, or a
// deadline reached falls outside both. The header's inline check is the
// same judgement.
inline bool AheadOf(uint32_t word, uint32_t reading) {
    const uint32_t ahead = word - (kRunning + reading + 1);
    return ahead < kHundredthsPerHalfDay || ahead - kHundredthsPerDay < kHundredthsPerDay - 1;
}

template <bool kStatus>
int32_t PollGiven(uint32_t* word, int32_t hsec, How how, int32_t pos, uint32_t now) {
    const uint32_t seen = LoadWord(word);
    if (IsRunning(seen) && WithinHalfADay(hsec) &&
        Deadline(seen) > JudgedReading(Deadline(seen), now)) {
        return kStatusRunning;
    }
    return PollFully<kStatus>(word, hsec, how, pos, GivenReading(now));
}

// Who a poll on the clock serves, asked only off its short path: the
// DELAYGATE_POLL_ flags it was told and the slot a misuse report names.
// A numbered slot's poll keeps them folded in its site until then.
// (The attribute tidy asks for is C++17; AVR builds this file as C++11.)
struct OwnSite {
    static constexpr bool kOutOfLine = false;
    How flags;
    How how() const { return flags; } // NOLINT(modernize-use-nodiscard): C++11
    static int32_t pos() { return kOwnTimer; }
};
#if defined(DELAYGATE_FOLDED_SLOT_SITE)
struct NumberedSite {
    static constexpr bool kOutOfLine = true;
    uint16_t folded;
    How how() const { return static_cast<How>(folded & 1U); } // NOLINT(modernize-use-nodiscard): C++11
    int32_t pos() const { return static_cast<int32_t>(folded / 2U); } // NOLINT(modernize-use-nodiscard): C++11
};
static_assert(DELAYGATE_POLL_EVERY == 1, "a folded site's low bit is the flag");
#else
struct NumberedSite {
    static constexpr bool kOutOfLine = true;
    How flags;
    int32_t slot;
    How how() const { return flags; } // NOLINT(modernize-use-nodiscard): C++11
    int32_t pos() const { return slot; } // NOLINT(modernize-use-nodiscard): C++11
};
#endif
struct StatusSite {
    static constexpr bool kOutOfLine = false;
    How flags;
    int32_t slot;
    How how() const { return flags; } // NOLINT(modernize-use-nodiscard): C++11
    int32_t pos() const { return slot; } // NOLINT(modernize-use-nodiscard): C++11
};

#if defined(DELAYGATE_SHORT_CLOCK_PATH)
// A poll on the clock after its short path: the whole way, from the
// reading the short path took. Out of line, so that the short path keeps
// only what it judges across its reading.
template <bool kStatus>
[[gnu::noinline]] int32_t PollFromReading(uint32_t* word, int32_t hsec, How how, int32_t pos,
                                          uint32_t reading) {
    if (reading >= kHundredthsPerDay) {
        TellBadClock(pos, reading); // refused here as the whole way would refuse it
        return kStatus && (how & kAnswerStatus) != 0 ? kStatusMisuse : kStatusOver;
    }
    return PollFully<kStatus>(word, hsec, how, pos, FirstReading(reading));
}
#endif

// The common case of a poll on the clock, on a short path of its own: a
// running timer, a valid delay or period, and a deadline ahead of one
// reading. One load, one reading and one comparison; anything else goes
// the whole way, with that reading as its first, so that the poll still
// reads the clock as often as it always did.
template <bool kStatus, typename Site>
[[gnu::always_inline]] inline int32_t PollOnClock(uint32_t* word, int32_t hsec, Site site) {
#if !defined(DELAYGATE_SHORT_CLOCK_PATH)
    return PollFully<kStatus>(word, hsec, site.how(), site.pos(), ReadTheClock());
#else
    const uint32_t seen = LoadWord(word);
    if (!IsRunning(seen) || !WithinHalfADay(hsec)) {
        return PollFully<kStatus>(word, hsec, site.how(), site.pos(), ReadTheClock());
    }
    const uint32_t reading = NowHundredths();
    if (!Site::kOutOfLine) {
        if (reading >= kHundredthsPerDay) {
            TellBadClock(site.pos(), reading); // refused here as the whole way would refuse it
            return kStatus && (site.how() & kAnswerStatus) != 0 ? kStatusMisuse : kStatusOver;
        }
        if (AheadOf(seen, reading)) {
            return kStatusRunning;
        }
        return PollFully<kStatus>(word, hsec, site.how(), site.pos(), FirstReading(reading));
    }
    if (reading < kHundredthsPerDay && AheadOf(seen, reading)) {
        return kStatusRunning;
    }
    return PollFromReading<kStatus>(word, hsec, site.how(), site.pos(), reading);
#endif
}

// A NULL timer: told as misuse. Every operation on a timer of the caller's
// asks here first, and only here. Out of line, so that the check on the
// valid path is a compare and a branch.
inline void TellNullTimer(int32_t hsec) { TellMisuse(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, hsec); }

inline bool Missing(const DelaygateTimer* timer, int32_t hsec) {
    if (timer != nullptr) {
        return false;
    }
    TellNullTimer(hsec);
    return true;
}

// A `now` outside the day's readings: told as misuse, and the operation
// touches nothing. Out of line, as TellNullTimer is.
inline void TellBadNow(int32_t pos, int32_t now) {
    TellMisuse(DELAYGATE_MISUSE_NOW, static_cast<Slot>(pos), now);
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
    return PollOnClock<false>(&timer->state_, hsec, OwnSite{how});
}

// An At poll of a caller's timer, inlined into each At operation so that
// the checks on the valid path are compares and branches, with no call.
[[gnu::always_inline]] inline int32_t OwnAt(DelaygateTimer* timer, int32_t hsec, How how,
                                            int32_t now) {
    if (Missing(timer, hsec) || BadNow(kOwnTimer, now)) {
        return kFalse;
    }
    return PollGiven<false>(&timer->state_, hsec, how, kOwnTimer, static_cast<uint32_t>(now));
}

} // namespace

#if defined(DELAYGATE_FOLDED_SLOT_SITE)
int32_t delaygate::PollWord(uint32_t* word, uint16_t site, int32_t hsec) {
    return PollOnClock<false>(word, hsec, NumberedSite{site});
}
#else
int32_t delaygate::PollWord(uint32_t* word, int32_t hsec, bool periodic, int32_t pos) {
    return PollOnClock<false>(word, hsec, NumberedSite{static_cast<How>(periodic ? DELAYGATE_POLL_EVERY : 0), pos});
}
#endif

int32_t delaygate::WordStatus(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos) {
    const How flags = static_cast<How>((how & kPollFlags) | kAnswerStatus); // other bits mean nothing
    if ((flags & DELAYGATE_POLL_AT) == 0) {
        return PollOnClock<true>(word, hsec, StatusSite{flags, pos});
    }
    if (BadNow(pos, now)) {
        return kStatusMisuse;
    }
    return PollGiven<true>(word, hsec, flags, pos, static_cast<uint32_t>(now));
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

// A pass's one reading: with the build's base, one jump to it; a chosen
// clock is read once and checked.
extern "C" int32_t DelaygateNow(void) {
    const DelaygateClock chosen = Chosen();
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
