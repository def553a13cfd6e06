// What the timers ask of the clock: a reading of the time of day, and,
// for delays of days, the same reading with the day it falls in. A
// platform's clock includes this seam and nothing else of the core; a
// clock that keeps state shares it through the word operations (and,
// where they mask interrupts, InterruptMask) that come with it.
#ifndef DELAYGATE_CLOCK_SEAM_H
#define DELAYGATE_CLOCK_SEAM_H

#include <stdint.h>

#include "delaygate/delaygate.h"
#include "time_units.h"
#include "weak_link.h"
#include "word_access.h"

namespace delaygate {

// ---- Dated readings ----
//
// A dated reading is a time of day and the day it falls in, counted
// modulo a cycle of 32 days, in one word: bits 24 to 28 the day (0..31),
// bits 0 to 23 the hundredths of that day (0..8639999). Two dated readings
// less than 16 days apart tell which came first and by how much; the
// time of day alone tells that only within half a day.
constexpr uint32_t kDaysPerCycle = 32;
constexpr uint32_t kDayShift = 24;
constexpr uint32_t kTimeOfDayBits = 0x00FFFFFFU;
constexpr uint32_t kDatedBits = 0x1FFFFFFFU;
constexpr uint32_t kHundredthsPerCycle = kDaysPerCycle * kHundredthsPerDay; // 276480000
static_assert(kHundredthsPerDay - 1 <= kTimeOfDayBits, "a time of day fits below the day");
static_assert(((kDaysPerCycle - 1) << kDayShift | kTimeOfDayBits) == kDatedBits, "29 bits");

// What a time base that keeps no date answers for a dated reading: no
// dated reading has these bits.
constexpr uint32_t kNoDay = 0xFFFFFFFFU;

// The dated reading of `day` (any count of days; only its place in the
// cycle is kept) at `timeOfDay` (0..8639999).
inline uint32_t Dated(uint32_t day, uint32_t timeOfDay) {
    return (day % kDaysPerCycle) << kDayShift | timeOfDay;
}
inline uint32_t TimeOfDay(uint32_t dated) { return dated & kTimeOfDayBits; }
inline uint32_t DayOf(uint32_t dated) { return dated >> kDayShift; }

// Hundredths from dated reading `from` on to dated reading `to`, around the
// cycle: 0 .. kHundredthsPerCycle - 1. Always inlined, for the checks a
// sleeping loop's pass makes of every timer, where a call would cost a
// third of the work; Span is the same, inlined or not as the compiler
// finds smaller.
[[gnu::always_inline]] inline uint32_t InlineSpan(uint32_t from, uint32_t to) {
    const uint32_t days = (DayOf(to) - DayOf(from)) % kDaysPerCycle;
    const uint32_t span = days * kHundredthsPerDay + TimeOfDay(to) - TimeOfDay(from);
    return span < kHundredthsPerCycle ? span : span + kHundredthsPerCycle; // wrapped below 0
}
inline uint32_t Span(uint32_t from, uint32_t to) { return InlineSpan(from, to); }

// The dated reading `ahead` hundredths (at most the longest delay) after
// `dated`, by days and the rest: no division, which an 8-bit core makes in
// a call of hundreds of cycles.
inline uint32_t Advance(uint32_t dated, uint32_t ahead) {
    uint32_t day = DayOf(dated);
    uint32_t time = TimeOfDay(dated) + ahead;
    while (time >= kHundredthsPerDay) {
        time -= kHundredthsPerDay;
        ++day;
    }
    return Dated(day, time);
}

// ---- The time base ----

// The table's time: the clock the application chose with
// DelaygateUseClock, or else the time base the library was built with, the
// local time of day (the same value as ClockHundredths(ReadClock())) or a
// steady clock taken modulo one day. The build's base always answers
// 0..8639999; a chosen clock may answer anything, and a reading of a day
// or more (a negative one included) is the caller's to tell
// (TellBadClock) and refuse. One file per base defines it with ChosenOr;
// where ReadClock is all there is (bare metal, the tests' fake clock),
// clock_from_reading.cpp does.
uint32_t NowHundredths();

// Whether the build's own time base keeps a date (the local date, the
// steady clock's count, millis()), or only the time of day (the
// application's ReadClock). Reads no clock.
bool BaseKeepsDate();

// Whether the build's own time base counts: it never steps, so that every
// timer, however short, can be judged by how long really passed (the
// steady base). The local base keeps a date but steps with the wall
// clock; it keeps the half-day rule for delays of up to half a day. Reads
// no clock; a base that counts links the code that judges so (see
// JudgedByCount).
bool BaseCounts();

// The build's own time base as a dated reading, where it keeps a date;
// kNoDay, read from no clock, where it does not. Asked for only by the
// code for days.
uint32_t BaseDated();

// The clock DelaygateUseClock installed; NULL for the build's own base.
// Defined in chosen_clock.cpp, linked only with DelaygateUseClock
// (weak_link.h).
extern DelaygateClock chosenClock DELAYGATE_WEAK_REFERENCE;

// Tells a chosen clock's reading outside the day as misuse of slot pos
// (DELAYGATE_MISUSE_CLOCK). Only a chosen clock can give one, so it is
// defined in chosen_clock.cpp, linked with DelaygateUseClock.
void TellBadClock(int32_t pos, uint32_t reading) DELAYGATE_WEAK_REFERENCE;

// The chosen clock, or NULL for the build's own base.
inline DelaygateClock Chosen() { return Linked(&chosenClock) ? LoadPointer(&chosenClock) : nullptr; }

// ---- A counting clock (count_clock.cpp, linked by DelaygateUseCountClock) ----
//
// An installed counting clock is read through the chosen clock's place:
// CountTimeOfDay stands there, answering the count's hundredth of its day,
// and its address tells that a counting clock is installed. CountDated is
// the same reading as a dated one.
int32_t CountTimeOfDay() DELAYGATE_WEAK_REFERENCE;
uint32_t CountDated() DELAYGATE_WEAK_REFERENCE;
// CountDated, with the count it was read from in *count: one reading.
uint32_t CountDatedOf(uint32_t* count) DELAYGATE_WEAK_REFERENCE;

// Whether `chosen` is the counting clock's stand-in (an unlinked one has
// no address, and NULL is the build's base).
inline bool IsCountClock(DelaygateClock chosen) { return chosen != nullptr && chosen == &CountTimeOfDay; }

// Whether a counting clock is installed.
inline bool CountClockInstalled() { return IsCountClock(Chosen()); }

// Whether the clock the library reads now keeps a date: the build's base
// where it does and no clock is chosen, or a counting clock.
inline bool ClockKeepsDate() {
    const DelaygateClock chosen = Chosen();
    return chosen == nullptr ? BaseKeepsDate() : IsCountClock(chosen);
}

// Whether the clock the library reads now counts (see BaseCounts): the
// build's base where it does and no clock is chosen, or a counting clock.
inline bool ClockCounts() {
    const DelaygateClock chosen = Chosen();
    return chosen == nullptr ? BaseCounts() : IsCountClock(chosen);
}

// A dated reading of the clock the library reads now, where it keeps a
// date (ClockKeepsDate); kNoDay, having read nothing, where it does not.
// One load tells which clock that is.
inline uint32_t ClockDatedIfKept() {
    const DelaygateClock chosen = Chosen();
    if (chosen == nullptr) {
        return BaseDated();
    }
    return IsCountClock(chosen) ? CountDated() : kNoDay;
}

// True: the code that judges every timer by dated readings where the clock
// counts is linked. Defined beside that code (long_timer.cpp), or where
// the base is steady beside the arming on such a clock (arm_on_clock.cpp),
// which draws that code in; a base that counts answers BaseCounts with
// it, and DelaygateUseCountClock calls it, which links that code.
bool JudgedByCount();

// Where no dated reading is known yet and the build's base keeps a date,
// makes the base's dated reading the latest: so that a clock chosen before
// anything was read dates its readings as the base would, and a switch
// back to the base moves nothing when the two clocks agree. Defined beside
// the code for days (long_timer.cpp); DelaygateUseClock asks it first.
void DateFromBase() DELAYGATE_WEAK_REFERENCE;

// Tells misuse: the core's one way, which a clock uses for a reading
// outside the day. Defined in timer.cpp.
void Tell(int32_t what, int32_t pos, int32_t value);

// A reading of the chosen clock, or of `base` when none is chosen: one
// load and a branch on the default path, so that the build's base costs no
// indirect call.
template <typename Base>
inline uint32_t ChosenOr(Base base) {
    const DelaygateClock chosen = Chosen();
    return chosen == nullptr ? base() : static_cast<uint32_t>(chosen());
}

// The steady clock's reading, 0..8639999, whatever the base, and the same
// as a dated reading. Defined on hosts, by the platform's steady clock.
uint32_t SteadyNowHundredths();
uint32_t SteadyDated();

// The local time of day now, in hundredths: ReadClock() before it is split
// into fields; and the same with the local date. Defined by the platform's
// local clock.
uint32_t LocalNowHundredths();
uint32_t LocalDated();

// A reading of hundredths of day (0..8639999) split into its fields: what
// a clock's ReadClock returns. Inline, so that a build whose ReadClock is
// the application's carries no copy of it.
inline ClockReading ReadingOf(uint32_t hundredthsOfDay) {
    ClockReading reading{};
    reading.hours = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerHour);
    reading.minutes = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerMinute % kMinutesPerHour);
    reading.seconds = static_cast<uint8_t>(hundredthsOfDay / kHundredthsPerSecond % kSecondsPerMinute);
    reading.hundredths = static_cast<uint8_t>(hundredthsOfDay % kHundredthsPerSecond);
    return reading;
}

} // namespace delaygate

#endif
