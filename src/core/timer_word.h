// What a timer's 32-bit word means, and the operations on it that the
// numbered table and the caller's own timers share. Internal.
#ifndef DELAYGATE_TIMER_WORD_H
#define DELAYGATE_TIMER_WORD_H

#include <stdint.h>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "weak_link.h"
#include "word_access.h"

namespace delaygate {

constexpr int32_t kTrue = -1; // truth travels as all bits set
constexpr int32_t kFalse = 0;

// What a poll did: the DELAYGATE_STATUS_ values. The first two are the
// plain polls' answers too; those answer misuse as 0.
constexpr int32_t kStatusRunning = DELAYGATE_STATUS_RUNNING;
constexpr int32_t kStatusOver = DELAYGATE_STATUS_OVER;
constexpr int32_t kStatusMisuse = DELAYGATE_STATUS_MISUSE;
static_assert(kStatusRunning == kTrue && kStatusOver == kFalse, "the plain answers");

// What a poll is told: the public DELAYGATE_POLL_ flags, and whether
// misuse answers as the status forms say it (kStatusMisuse) or as the plain
// polls do (0, which is kStatusOver).
using How = uint8_t;
constexpr How kPollFlags = DELAYGATE_POLL_EVERY | DELAYGATE_POLL_AT | DELAYGATE_POLL_NO_CANCEL;
constexpr How kAnswersStatus = 0x80;
static_assert((kPollFlags & kAnswersStatus) == 0, "a flag of its own");

// What a refusal answers: the status forms' MISUSE, or a plain poll's 0.
inline int8_t Refusal(How how) {
    return static_cast<int8_t>((how & kAnswersStatus) != 0 ? kStatusMisuse : kStatusOver);
}

// The slot number a misuse report gives for a timer of the caller's.
constexpr int32_t kOwnTimer = -1;

// ---- The word ----
//
// All-zero is an idle timer. Every other state keeps what a poll needs in
// the one word, so that no poll can see a timer running with the deadline
// of an earlier delay:
//
//   1000000d dddddddd dddddddd dddddddd   running: a deadline below two days
//   01Dkkkkk kkkkkkkk kkkkkkkk kkkkkkkk   paused: the hundredths kept
//   110eeeee eeeeeeee eeeeeeee eeeeeeee   running a delay or period of days
//
// A running word's deadline is in hundredths from the start of the day it
// was armed in (a reading below a day plus a delay of at most one), judged
// against the time of day by the half-day rule. The header's inline check
// reads that layout as ABI. A paused timer keeps the time it had left (up
// to 16 days), and whether it ran a delay of days (D). A delay or period
// of more than half a day keeps its end as a dated reading (clock_seam.h),
// judged against dated readings whatever the gap between polls: bit 30
// set keeps it from the inline check.
constexpr uint32_t kRunning = 0x80000000U;
constexpr uint32_t kDeadlineBits = 0x01FFFFFFU;
static_assert(2 * kHundredthsPerDay - 1 <= kDeadlineBits, "a deadline fits beside the flag");
constexpr uint32_t kPaused = 0x40000000U;
constexpr uint32_t kPausedOfDays = 0x20000000U;
constexpr uint32_t kKeptBits = 0x1FFFFFFFU;
constexpr uint32_t kOfDays = kRunning | kPaused;

// The longest delay or period of the forms for days: 16 days, so that an
// end and a reading half a cycle apart still tell which came first.
constexpr uint32_t kLongest = kHundredthsPerCycle / 2;
static_assert(kLongest == DELAYGATE_MAX_LONG, "the longest delay as the header gives it");
static_assert(kLongest <= kKeptBits, "the longest time kept fits");

inline bool IsRunning(uint32_t word) { return (word & kRunning) != 0; }
inline uint32_t Deadline(uint32_t word) { return word & kDeadlineBits; }
// Paused, or running a delay of days: bit 30, which no other word has.
inline bool IsPausedOrOfDays(uint32_t word) { return (word & kPaused) != 0; }
inline bool IsPaused(uint32_t word) { return (word & kOfDays) == kPaused; }
inline bool IsOfDays(uint32_t word) { return (word & kOfDays) == kOfDays; }
inline uint32_t Kept(uint32_t word) { return word & kKeptBits; }
inline uint32_t EndOf(uint32_t word) { return word & kDatedBits; }

// Midnight rule: readings restart from 0 every day and no date is kept. A
// deadline more than half a day ahead can only mean the reading was taken
// on the day after the one the delay was armed in.
inline uint32_t JudgedReading(uint32_t deadline, uint32_t reading) {
    if (ToSigned(deadline - reading) > static_cast<int32_t>(kHundredthsPerHalfDay)) {
        return reading + kHundredthsPerDay;
    }
    return reading;
}

// Hundredths left of a running word with a deadline at `reading` (a time
// of day); 0 once the deadline is reached.
inline uint32_t LeftOf(uint32_t word, uint32_t reading) {
    const uint32_t deadline = Deadline(word);
    const uint32_t judged = JudgedReading(deadline, reading);
    return deadline > judged ? deadline - judged : 0;
}

// Hundredths left of a word of days at dated reading `dated`: its end lies
// ahead while the span to it is at most the longest delay; a span beyond
// that is an end passed, by less than 16 days.
[[gnu::always_inline]] inline uint32_t LeftOfDays(uint32_t word, uint32_t dated) {
    const uint32_t span = InlineSpan(dated, EndOf(word));
    return span <= kLongest ? span : 0;
}

// Whether a word of days runs on at dated reading `dated`: LeftOfDays is
// not 0. The dated words' difference, taken in 29 bits, keeps the day
// count in its top bits with a borrow where the end's time of day is the
// earlier: it lies in 1 .. 16 days' worth of those bits exactly when the
// span does in 1 .. kLongest. No multiplication, for the steady base's
// poll of a running word, which waits on it after the clock's reading.
constexpr uint32_t kLongestAsDated = (kLongest / kHundredthsPerDay) << kDayShift;
static_assert(kLongest % kHundredthsPerDay == 0, "the longest delay in whole days");
[[gnu::always_inline]] inline bool RunsOnAt(uint32_t word, uint32_t dated) {
    return ((EndOf(word) - dated) & kDatedBits) - 1U < kLongestAsDated;
}

// How long ago the end of a word of days came, from the span to it at a
// reading where it has come (0, or more than the longest delay).
inline uint32_t LateBy(uint32_t span) { return span == 0 ? 0 : kHundredthsPerCycle - span; }

// The next point of a period's phase: the end plus the fewest whole
// periods that put it ahead of a reading `late` hundredths after that end.
// Answers how far ahead of the reading it lies (1 .. period). A poll
// within one period of the end, the common case, needs no division, which
// an 8-bit core makes in a call of hundreds of cycles.
inline uint32_t AheadOnPhase(uint32_t late, uint32_t period) {
    return period - (late < period ? late : late % period);
}

// ---- Readings ----
//
// An operation is told where its readings come from by `how` and `now`.
// With DELAYGATE_POLL_AT in `how`, `now` is the reading the caller gave
// (an At form), and every reading the operation takes is that one.
// Without it, readings come from the clock; with kHeldReading, the first
// is `now`, which the poll's short path took from the clock already.
constexpr How kHeldReading = 0x40;
static_assert((kPollFlags & kHeldReading) == 0 && kHeldReading != kAnswersStatus, "a flag of its own");
// With kHeldDated, the moment a poll of a word of days takes is `now`, a
// dated reading of the clock that the poll took already (OnClock) and
// made the latest: one reading serves the whole poll.
constexpr How kHeldDated = 0x20;
static_assert(((kPollFlags | kHeldReading | kAnswersStatus) & kHeldDated) == 0, "a flag of its own");

inline bool IsGiven(How how) { return (how & DELAYGATE_POLL_AT) != 0; }

// ---- Operations shared by the files of the core ----

// The number of the slot whose word is *word, for a misuse report: its
// place in the table. Defined in slot_table.cpp.
int32_t SlotOf(const uint32_t* word);

// The same poll with a DELAYGATE_POLL_ sum, answering a status. `now`
// is looked at only with DELAYGATE_POLL_AT (outside the day: misuse).
int32_t WordStatus(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos);

// The whole poll of the timer whose word is *word, with readings as `how`
// and `now` say; `pos` names it in a misuse report. Never a cancel (Poll
// stores those). Answers
// kStatusRunning (the plain polls' -1), kStatusOver (0), or for misuse what
// `how` asks (kAnswersStatus: kStatusMisuse; else 0). Defined in
// timer.cpp.
int32_t PollFully(uint32_t* word, int32_t hsec, How how, int32_t pos, uint32_t now);

// ---- The short path ----

// A delay or period timed exactly: at most half a day, so that each
// deadline lies within half a day of the polls that judge it.
inline bool WithinHalfADay(int32_t hsec) {
    return static_cast<uint32_t>(hsec) - 1 < kHundredthsPerHalfDay; // 0 and negatives wrap high
}

// True when `word` runs with a deadline ahead of `reading` (below a day)
// by the half-day rule. One subtraction takes off the running state too:
// the deadline less the reading, less one, lies below half a day when the
// deadline is ahead on the same day, and from a day up to two days when
// the rule takes the reading to be the next day's and the deadline is
// still ahead. An idle word, any other state, or a deadline reached falls
// outside both. The header's inline check is the same judgement.
[[gnu::always_inline]] inline bool AheadOf(uint32_t word, uint32_t reading) {
    const uint32_t ahead = word - (kRunning + reading + 1);
    return ahead < kHundredthsPerHalfDay || ahead - kHundredthsPerDay < kHundredthsPerDay - 1;
}

// The common case, which the short paths answer at once: a timer
// running with a deadline (not paused, not of days) and a delay or period
// the half-day rule times. Anything else goes the whole way.
inline bool Common(uint32_t seen, int32_t hsec) {
    return (seen & ~kDeadlineBits) == kRunning && WithinHalfADay(hsec);
}

// A poll, with readings as `how` and `now` say, of the timer whose word
// runs a delay or period of days, as PollFully would poll it with the same
// hsec; and where the clock counts, of any timer with a valid delay or
// period (1 .. half a day), armed as a word of days and judged by dated
// readings, so that it ends at its point whatever the gap between polls.
// Answers kPollAgain, having changed nothing, when another poll made the
// word something else, and, having read nothing, for a word not of days
// that is not its to poll: PollFully then polls it from the top.
constexpr int32_t kPollAgain = 2;
int32_t PollOfDays(uint32_t* word, int32_t hsec, How how, int32_t pos,
                   uint32_t now) DELAYGATE_WEAK_REFERENCE;
// Whether the build's base is a steady one (the steady base on hosts, where
// every timer is one of days; millis() on Arduino, where timers of days
// run beside plain deadlines, as its base does not count): its polls go
// first to OnClock (inline where kBaseCounts, else PollOnClock, where the
// code for days is linked). No other build carries that choice.
constexpr bool kSteadyBase = DELAYGATE_TIME_BASE == DELAYGATE_TIME_BASE_STEADY;

// The latest dated reading the library took or placed, with kKnown set;
// 0 before the first. Read and written only through the word operations.
// Defined beside the code for days (long_timer.cpp), which each use links.
constexpr uint32_t kKnown = 0x80000000U;
extern uint32_t latestDated;

// Makes dated reading `dated` the latest, which a time of day without a
// day is placed beside. Stores only when it differs, so that polls within
// one hundredth only load it. Always inlined, for the steady base's poll
// of a running word; Remember is the same, out of line.
[[gnu::always_inline]] inline void InlineRemember(uint32_t dated) {
    if (LoadWord(&latestDated) != (dated | kKnown)) {
        StoreWord(&latestDated, dated | kKnown);
    }
}
void Remember(uint32_t dated);

// A poll on the clock of an idle timer, with a valid delay or period
// (periodic: a period), where the clock counts: armed as a word of days,
// as PollOfDays would arm it. Answers kPollAgain, having read nothing,
// where the clock does not count, and after both readings where another
// poll changed the word meanwhile: the poll body then polls it as it is.
// Linked only with a clock that counts (arm_on_clock.cpp); called only
// where kSteadyBase.
int32_t ArmOnClock(uint32_t* word, uint32_t hsec, bool periodic) DELAYGATE_WEAK_REFERENCE;

// Whether the build's base counts (DELAYGATE_TIME_BASE_COUNTS: the steady
// base on hosts), so that every timer it runs is a timer of days and the
// code for days is always linked: each poll body then makes the checks of
// OnClock itself, the running word of days as cheap as a deadline.
constexpr bool kBaseCounts = DELAYGATE_TIME_BASE_COUNTS != 0;
static_assert(!kBaseCounts || kSteadyBase, "a base that counts is a steady one");

// PollFully, first for a poll on the clock of a word of days with a valid
// delay or period: one that runs on at a dated reading of the clock, taken
// now and made the latest, is answered -1 from that reading and its
// difference from the end (RunsOnAt), storing nothing, the inline check's
// counterpart for words of days; one that has ended is polled on from the
// same reading. An idle timer, where the clock counts, is armed by
// ArmOnClock. Anything else goes to PollFully. `seen` is the word as the
// poll loaded it; `pos(word)` names the timer for a misuse report. Always
// inlined: where kBaseCounts, in each poll body; elsewhere where
// kSteadyBase (Arduino's millis(), whose timers of days are rare and whose
// code for days a sketch links only when it runs one), in PollOnClock.
template <typename Pos>
[[gnu::always_inline]] inline int32_t OnClock(uint32_t* word, uint32_t seen, int32_t hsec, How how, Pos pos,
                                              uint32_t now) {
    if (WithinHalfADay(hsec) && !IsGiven(how)) {
        if (IsOfDays(seen)) {
            const uint32_t dated = ClockDatedIfKept();
            if (dated != kNoDay) { // else a clock of the time of day alone: PollFully reads it, and may refuse it
                const bool runsOn = RunsOnAt(seen, dated);
                InlineRemember(dated); // the answer need not wait for it
                if (runsOn) {
                    return kStatusRunning;
                }
                const int32_t answer = PollOfDays(word, hsec, static_cast<How>(how | kHeldDated), pos(word), dated);
                if (answer != kPollAgain) {
                    return answer;
                }
            }
        } else if (seen == 0 && Linked(&ArmOnClock)) {
            // Idle, with a valid delay or period: misuse of nothing, so
            // PollFully's judging would tell nothing before handing it to
            // the code for days.
            const int32_t answer = ArmOnClock(word, static_cast<uint32_t>(hsec), (how & DELAYGATE_POLL_EVERY) != 0);
            if (answer != kPollAgain) {
                return answer;
            }
        }
    }
    return PollFully(word, hsec, how, pos(word), now);
}

// OnClock out of line, where kSteadyBase but not kBaseCounts: defined
// beside the code for days, and linked only with it.
int32_t PollOnClock(uint32_t* word, int32_t hsec, How how, int32_t pos,
                    uint32_t now) DELAYGATE_WEAK_REFERENCE;

// A poll: the short path, then the whole way. A running timer whose
// deadline lies ahead costs one load, one reading (the clock's, or with
// DELAYGATE_POLL_AT the `now` given, which the caller checked) and one
// comparison; a cancel, one store. Anything else goes the
// whole way, starting from the reading taken, so that the poll reads the
// clock as often as the whole way alone would. `pos(word)` names the
// timer for a misuse report, asked only off the short path. On a steady
// base the whole way starts at OnClock (kSteadyBase).
template <typename Pos>
[[gnu::always_inline]] inline int32_t Poll(uint32_t* word, int32_t hsec, How how, Pos pos, uint32_t now) {
    if (hsec == 0 && (how & DELAYGATE_POLL_NO_CANCEL) == 0) {
        StoreWord(word, 0);
        return kStatusOver;
    }
    const uint32_t seen = LoadWord(word);
    if (!Common(seen, hsec)) {
        if (kBaseCounts) {
            return OnClock(word, seen, hsec, how, pos, now);
        }
        return (kSteadyBase && Linked(&PollOnClock) ? PollOnClock : PollFully)(word, hsec, how, pos(word), now);
    }
    const uint32_t reading = IsGiven(how) ? now : NowHundredths();
    if (reading < kHundredthsPerDay && AheadOf(seen, reading)) {
        return kStatusRunning;
    }
    return PollFully(word, hsec, static_cast<How>(how | kHeldReading), pos(word), reading);
}

// The word of slot pos, or NULL for a number out of range, told as
// DELAYGATE_MISUSE_SLOT with hsec. Defined in slot_table.cpp.
uint32_t* SlotWord(int32_t pos, int32_t hsec);

// The status poll of the forms for days (DelaygateLong and
// DelaygateTimerLong) on the word. Defined in long_timer.cpp.
int32_t WordOfDays(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos);

// Pauses (resume false) or resumes the timer whose word is *word, with
// readings as `how` and `now` say. Pausing keeps what a running timer has
// left (0 once its end has passed); resuming runs a paused timer to the
// reading plus the time kept. Any other timer is left as it is, and no
// clock is read for it. One compare-and-swap, so a poll that reports an
// end and a pause never both take the same end. Defined in pause.cpp.
void SetPaused(uint32_t* word, bool resume, How how, uint32_t now, int32_t pos);

// A time of day for an operation on slot pos (kOwnTimer for a caller's
// timer): `now`, given or held (see Readings), or else the clock's. 0 ..
// kHundredthsPerDay - 1, or a day or more from a clock the application
// chose, told here as DELAYGATE_MISUSE_CLOCK, which the caller refuses.
// Defined in timer.cpp.
uint32_t DayReading(How how, uint32_t now, int32_t pos);

// ---- Delays of days (long_timer.cpp, linked only where one can run) ----

// A reading for the code for days: a dated reading of the clock, or a
// `now` given, as a time of day whose day is found (and remembered as the
// latest dated reading) only when a judgement needs it. So an At poll of
// a delay of up to half a day is the same whether the header's inline
// check answers it or the library does.
struct Moment {
    uint32_t reading; // dated, or a time of day
    bool dated;
};

// An At poll, with a valid delay or period (1 .. half a day), when `now`
// is the time of day of the latest dated reading (as it is for the pass
// that took it with DelaygateNow): a poll at `now` would date it to that
// reading as it stands, so the poll is made at that dated reading without
// the poll body. A word of days that runs on answers -1 and stores
// nothing; one whose end has come is polled on as PollOfDays would; where
// the clock counts, an idle timer is armed there, as PollDated would arm
// it. Answers kPollAgain, having changed nothing, for anything else or
// when another poll changed the word meanwhile: the poll body then polls
// it. Reads no clock.
int32_t PollAtLatest(uint32_t* word, int32_t hsec, How how, uint32_t now) DELAYGATE_WEAK_REFERENCE;

// A moment for an operation on slot pos: the `now` given, or a dated
// reading of the clock (the time base's own where it keeps a date; else a
// time of day dated beside the latest dated reading the library saw),
// which becomes the latest. False when a chosen clock answered outside the
// day (told).
bool TakeMoment(How how, uint32_t now, int32_t pos, Moment* moment) DELAYGATE_WEAK_REFERENCE;

// The moment for an operation that needs a dated one only where `dated`
// (the code for days is then linked): else the time of day DayReading
// gives. False when a chosen clock answered outside the day (told).
static inline bool ReadMoment(How how, uint32_t now, int32_t pos, bool dated, Moment* moment) {
    if (dated) {
        return TakeMoment(how, now, pos, moment);
    }
    *moment = Moment{DayReading(how, now, pos), false};
    return moment->reading < kHundredthsPerDay;
}

// What is left of a timer of days at `moment`; for a loop that sleeps on
// it (`sleep`), at most half a day where the clock keeps no date, the
// longest it may wait for its next reading.
uint32_t LeftOfDaysAt(uint32_t word, Moment* moment, bool sleep) DELAYGATE_WEAK_REFERENCE;

// The running word whose end lies `ahead` hundredths (1 .. kLongest) after
// `moment`: a deadline (ahead at most half a day), or with `ofDays` a word
// of days. Defined in long_timer.cpp, which pause and resume link.
uint32_t RunningWord(Moment* moment, uint32_t ahead, bool ofDays);

// The least time left over the running timers of timers[0 .. count - 1],
// with readings as `how` and `now` say; -1 when none runs. The reading is taken
// once, and only when a timer runs (a moment where a timer of days could
// run); a read that fails (already told) answers 0, so that a loop that
// sleeps on the answer wakes.
int32_t LeastLeft(const DelaygateTimer* timers, uint32_t count, How how, uint32_t now);

// LeastLeft at a moment already taken.
int32_t LeastLeftAt(const DelaygateTimer* timers, uint32_t count, Moment* moment);

// A dated reading of the installed counting clock, which becomes the
// latest (as TakeMoment's), with the count it was read from in *count.
// False, having read nothing, where no counting clock is installed.
// Defined beside the code for days (long_timer.cpp), which installing a
// counting clock links.
bool CountMoment(uint32_t* count, Moment* moment) DELAYGATE_WEAK_REFERENCE;

// The next end over timers[0 .. count - 1] as the public NextEnd forms
// give it: the least time left at one reading, and where a counting clock
// is installed and a timer runs, the count of that end in *end (unless
// NULL). Defined in next_end.cpp; the slots' form is a file of its own
// (slot_next_end.cpp), so that neither links the other's timers.
int32_t NextEndOf(const DelaygateTimer* timers, uint32_t count, uint32_t* end);

// Hundredths left of a timer, with readings as `how` and `now` say (at
// most one), reading the clock only for a
// timer that runs: the time a paused timer keeps, whatever the reading; 0
// for an idle timer or one whose end has come, and when a chosen clock
// answered outside the day (told). Defined in timer.cpp.
int32_t RemainingOf(const uint32_t* word, How how, uint32_t now, int32_t pos);

// Tells the installed misuse handler, if any. Defined in misuse.cpp,
// linked only with DelaygateOnMisuse (weak_link.h): without a handler,
// nobody is told.
void ReportMisuse(int32_t what, int32_t pos, int32_t value) DELAYGATE_WEAK_REFERENCE;

// Every misuse is told through Tell (clock_seam.h): out of line and cold,
// so that a check on the valid path is a compare and a branch.

// The checks and the reading that several files of the core make, each
// with its own copy (static), inlined or not as the compiler finds
// smaller there, as a function of the file's own would be.

// A NULL timer: told as misuse (with `hsec`). Every operation on a timer
// of the caller's asks here first, and does nothing for one. Always
// inlined: a call to it costs more than its test, on every core.
[[gnu::always_inline]] static inline bool Missing(const DelaygateTimer* timer, int32_t hsec) {
    if (timer != nullptr) {
        return false;
    }
    Tell(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, hsec);
    return true;
}

// A `now` outside the day's readings: told as misuse, and the operation
// touches nothing.
static inline bool BadNow(int32_t pos, int32_t now) {
    if (static_cast<uint32_t>(now) < kHundredthsPerDay) {
        return false;
    }
    Tell(DELAYGATE_MISUSE_NOW, pos, now);
    return true;
}

} // namespace delaygate

#endif
