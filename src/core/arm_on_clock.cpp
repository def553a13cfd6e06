// Where the clock counts (the steady base, a counting clock), every timer
// is a timer of days; on a build whose base is steady, this file arms an
// idle one on the clock in one piece. It is what a clock that counts links
// (JudgedByCount), and it draws in the code for days (long_timer.cpp): a
// program whose clock never counts, such as an Arduino sketch on millis(),
// carries none of it.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

#if DELAYGATE_TIME_BASE == DELAYGATE_TIME_BASE_STEADY // kSteadyBase: OnClock, its one caller
// Here, not in long_timer.cpp, where the base is steady: what links it
// links this file too, and this file's use of the latest dated reading,
// defined there, links the code for days. Elsewhere ArmOnClock has no
// caller, and long_timer.cpp defines it.
bool delaygate::JudgedByCount() { return true; }

// The arming PollDated would make, from the same two readings: the first
// dated reading arms, the second judges and becomes the latest (the later
// of the two, as PollDated leaves it), and one compare-and-swap stores the
// word. A clock that counts keeps a date, so neither reading is refused.
// The end is worked out after the second reading, which then need not
// wait for it, and judged without the span's multiplication.
int32_t delaygate::ArmOnClock(uint32_t* word, uint32_t hsec, bool periodic) {
    if (!ClockCounts()) {
        return kPollAgain;
    }
    const uint32_t first = ClockDatedIfKept();
    const uint32_t second = ClockDatedIfKept();
    const uint32_t end = Advance(first, hsec);
    InlineRemember(second);
    uint32_t next = kOfDays | end;
    int32_t answer = kStatusRunning;
    if (!RunsOnAt(next, second)) { // its end came by the second reading
        if (!periodic) {
            return kStatusOver; // armed and over at once: stays idle
        }
        const uint32_t late = LateBy(Span(second, end));
        next = kOfDays | Advance(second, AheadOnPhase(late, hsec)); // a whole period passed: runs on
        answer = kStatusOver;
    }
    uint32_t idle = 0;
    return CompareExchangeWord(word, &idle, next) ? answer : kPollAgain;
}
#endif
