// What a timer's 32-bit word means, and the polls over it that the
// numbered table and the caller's own timers share. Internal.
#ifndef DELAYGATE_TIMER_WORD_H
#define DELAYGATE_TIMER_WORD_H

#include <stdint.h>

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

// The flag, beside the DELAYGATE_POLL_ flags a poll is told, that asks for
// misuse to be answered as the status forms answer it.
constexpr uint32_t kAnswersStatus = 0x80;

// The slot number a misuse report gives for a timer of the caller's.
constexpr int32_t kOwnTimer = -1;

// One word holds both the running flag and the deadline, so that no poll
// can see a timer running with the deadline of an earlier delay. A
// deadline is below two days (a reading below one day plus a delay of at
// most one), so it fits in 25 bits. All-zero is an idle timer.
constexpr uint32_t kRunning = 0x80000000U;
constexpr uint32_t kDeadlineBits = 0x01FFFFFFU;
static_assert(2 * kHundredthsPerDay - 1 <= kDeadlineBits, "a deadline fits beside the flag");

inline bool IsRunning(uint32_t word) { return (word & kRunning) != 0; }
inline uint32_t Deadline(uint32_t word) { return word & kDeadlineBits; }

// A delay or period of days runs as whole half days after its deadline:
// bits 31 and 30 both set, bits 25 to 29 counting the half days (1 to
// 31), and the deadline, the first point on its way, never more than half
// a day ahead of the poll that set it. So the half-day rule judges it as
// any deadline, and a poll that finds it reached moves it on by half a
// day (StepHalfDays). The end lies at the deadline plus the half days: 31
// of them and half a day of deadline make 16 days. A running word with no
// half days is laid out as it always was (bit 30 clear), which the
// header's inline check reads as ABI; one with some has bit 30 set, which
// that check sends to the library, and which the poll body's first test,
// the one for a paused timer, sends to the code for days.
constexpr uint32_t kHalfDaysShift = 25;
constexpr uint32_t kHalfDaysBits = 0x3E000000U;
constexpr uint32_t kMostHalfDays = kHalfDaysBits >> kHalfDaysShift; // 31
constexpr uint32_t kLongest = (kMostHalfDays + 1) * kHundredthsPerHalfDay; // 16 days
static_assert(kLongest == DELAYGATE_MAX_LONG, "the longest delay as the header gives it");

// A paused timer keeps the time it had left instead of a deadline: bit 30
// set and bit 31 clear, and the hundredths kept (up to 16 days) in bits 0
// to 29. Its running bit is clear, so nothing that looks for a running
// timer takes it for one, the header's inline check included.
constexpr uint32_t kPaused = 0x40000000U;
constexpr uint32_t kKeptBits = 0x3FFFFFFFU;
static_assert(kLongest <= kKeptBits, "the longest time kept fits");
constexpr uint32_t kWayOfDays = kRunning | kPaused;
// Paused, or running a way of days: bit 30, which no other word has.
inline bool IsPausedOrOfDays(uint32_t word) { return (word & kPaused) != 0; }
inline bool IsPaused(uint32_t word) { return (word & kWayOfDays) == kPaused; }
inline bool HasHalfDays(uint32_t word) { return (word & kWayOfDays) == kWayOfDays; }
inline uint32_t HalfDays(uint32_t word) {
    return HasHalfDays(word) ? (word & kHalfDaysBits) >> kHalfDaysShift : 0;
}
inline uint32_t Kept(uint32_t word) { return word & kKeptBits; }

// Midnight rule: readings restart from 0 every day and no date is kept. A
// deadline more than half a day ahead can only mean the reading was taken
// on the day after the one the delay was armed in.
inline uint32_t JudgedReading(uint32_t deadline, uint32_t reading) {
    if (ToSigned(deadline - reading) > static_cast<int32_t>(kHundredthsPerHalfDay)) {
        return reading + kHundredthsPerDay;
    }
    return reading;
}

// The running word whose end lies `ahead` hundredths (1 .. kLongest) after
// `reading` (below a day): the deadline at most half a day ahead, and the
// rest as whole half days. Out of line, in long_timer.cpp: only delays and
// periods of days, and a resume of more than half a day, need it.
uint32_t RunningWord(uint32_t reading, uint32_t ahead);

// The word a poll that judged `word` (running, with half days) at `judged`
// makes of it: its deadline moved on by half days while it is reached and
// half days are left; moved back a day with a judged reading of the next
// day while it is still ahead. A deadline reached with none left is the
// end (a running word with no half days, at or before `judged`).
uint32_t StepHalfDays(uint32_t word, uint32_t judged);

// A poll of a timer that is paused or runs a way of days, as PollWord or
// WordStatus would poll it with the same hsec and `how` (DELAYGATE_POLL_
// flags, and kAnswersStatus), at `reading`: a clock reading (a day or
// more only from a chosen clock, refused as the poll body refuses it) or
// a given `now`. Built for size, `reading` is the poll body's reading as
// it keeps it (kReadTheClock for the clock; on 8-bit cores, one the short
// path took, with the top bit set). A paused timer answers
// kStatusRunning. In long_timer.cpp; firmware built for size links it
// only where a word can have bit 30 set: with a form for days, or pause.
// Answers kPollAgain, having changed nothing, when another poll made the
// word something else: the poll body then polls it again from the top.
constexpr int32_t kPollAgain = 2;
int32_t PollWayOfDays(uint32_t* word, int32_t hsec, uint32_t how, int32_t pos, uint32_t reading)
    DELAYGATE_WEAK_REFERENCE;

// Hundredths left of a running timer's whole way, half days included, at
// `reading`; 0 once its end is reached.
inline uint32_t LeftOf(uint32_t word, uint32_t reading) {
    const uint32_t deadline = Deadline(word);
    const uint32_t judged = JudgedReading(deadline, reading);
    const uint32_t end = deadline + HalfDays(word) * kHundredthsPerHalfDay;
    return end > judged ? end - judged : 0;
}

// Polls the numbered slot `pos` whose word is *word, reading the clock: a
// delay or (periodic) a period. The slot is named in a misuse report.
// Defined once, in timer.cpp.
//
// An 8-bit core is told the slot and whether the poll is periodic folded
// into 16 bits, pos * 2 + periodic: the poll's three arguments then travel
// in the registers a call may clobber, and it keeps two bytes, not five,
// across its clock read. hsec comes last, in the registers in which
// Delaygate and DelaygateEvery receive it, so that they never move it.
// Elsewhere four arguments travel in registers.
#if defined(__AVR__) && DELAYGATE_SLOT_COUNT <= 32767
#define DELAYGATE_FOLDED_SLOT_SITE 1 // NOLINT(cppcoreguidelines-macro-usage)
int32_t PollWord(uint32_t* word, uint16_t site, int32_t hsec);
inline int32_t PollWord(uint32_t* word, int32_t hsec, bool periodic, int32_t pos) {
    const auto site = static_cast<uint16_t>(static_cast<uint16_t>(pos) * 2U + (periodic ? 1U : 0U));
    return PollWord(word, site, hsec);
}
#else
int32_t PollWord(uint32_t* word, int32_t hsec, bool periodic, int32_t pos);
#endif

// A slot number as the polls carry it: 16 bits where PollWord folds it,
// so that on an 8-bit core a misuse report's arguments travel in
// registers a call may clobber, and the poll body keeps two bytes of it.
#if defined(DELAYGATE_FOLDED_SLOT_SITE)
using Slot = int16_t;
#else
using Slot = int32_t;
#endif

// The same poll with a DELAYGATE_POLL_ sum, answering a status. `now`
// is looked at only with DELAYGATE_POLL_AT.
int32_t WordStatus(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos);

// The word of slot pos, or NULL for a number out of range, told as
// DELAYGATE_MISUSE_SLOT with hsec. Defined in slot_table.cpp.
uint32_t* SlotWord(int32_t pos, int32_t hsec);

// The status poll of a delay or period of days on the word (DelaygateLong
// and DelaygateTimerLong); any other hsec polls as WordStatus does.
// Defined in long_timer.cpp.
int32_t WordOfDays(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos);

// Hundredths left of the timer whose word is `word`, at `reading`: the
// time a paused timer keeps, whatever the reading.
inline int32_t RemainingOf(uint32_t word, uint32_t reading) {
    if (IsPaused(word)) {
        return static_cast<int32_t>(Kept(word));
    }
    return IsRunning(word) ? static_cast<int32_t>(LeftOf(word, reading)) : 0;
}

// A reading that stands for the clock where an operation takes one: any
// value a day or more, so never a reading the caller may give.
constexpr uint32_t kReadTheClock = 0xFFFFFFFFU;

// Pauses (resume false) or resumes the timer whose word is *word, at `now`
// or, for kReadTheClock, at a clock reading taken only for a timer it
// changes. Pausing keeps what a running timer has left (0 once its
// deadline has passed); resuming sets a paused timer's deadline to the
// reading plus the time kept (below two days, as any deadline). Any other
// timer is left as it is. One compare-and-swap, so a poll that reports an
// end and a pause never both take the same deadline. Out of line: rarely
// called, and one body serves every form.
// `pos` names the timer in a misuse report, as for PollWord.
void SetPaused(uint32_t* word, bool resume, uint32_t now, int32_t pos);

// A reading of the clock for an operation on slot pos (kOwnTimer for a
// caller's timer): true with *reading in 0 .. kHundredthsPerDay - 1, or
// false, told as DELAYGATE_MISUSE_CLOCK, when a clock the application
// chose answered outside the day. Defined in timer.cpp.
bool ReadDayClock(int32_t pos, uint32_t* reading);


// The least time left over the running timers of timers[0 .. count - 1],
// at the reading that `read(&now)` gives; -1 when none runs. The reading
// is taken once, and only when a timer runs; a read that fails (already
// told) answers 0, so that a loop that sleeps on the answer wakes.
template <typename Read>
int32_t LeastLeft(const DelaygateTimer* timers, uint32_t count, Read read) {
    uint32_t least = kKeptBits; // more than any time left
    bool haveReading = false;
    uint32_t now = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t word = LoadWord(&timers[k].state_);
        if (!IsRunning(word)) {
            continue;
        }
        if (!haveReading) {
            if (!read(&now)) {
                return 0;
            }
            haveReading = true;
        }
        const uint32_t left = LeftOf(word, now);
        least = left < least ? left : least;
    }
    return haveReading ? static_cast<int32_t>(least) : -1;
}

// Tells the installed misuse handler, if any. Cold: only misuse gets here.
// Defined in misuse.cpp, which a size build links only with
// DelaygateOnMisuse (weak_link.h): without a handler, nobody is told.
void ReportMisuse(int32_t what, int32_t pos, int32_t hsec) DELAYGATE_WEAK_REFERENCE;

// ReportMisuse with `what` and the slot in the fewest registers: the one
// report of the poll body, whose every call site then saves no register.
// Defined in misuse.cpp beside ReportMisuse, and linked with it.
void ReportMisuseAt(uint8_t what, Slot pos, int32_t value) DELAYGATE_WEAK_REFERENCE;

// Every misuse is told through here, but the poll body's (ReportMisuseAt).
inline void Tell(int32_t what, int32_t pos, int32_t value) {
    if (Linked(&ReportMisuse)) {
        ReportMisuse(what, pos, value);
    }
}

} // namespace delaygate

#endif
