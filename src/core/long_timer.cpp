// Delays and periods of days: the polls that arm them, what follows a word
// of days (timer_word.h), and the dated readings they are judged by. In a
// file of its own, so that firmware that never arms one, and never
// resumes a timer, links none of it (weak_link.h).
//
// A timer of days keeps its end as a dated reading: the time of day and
// the day, modulo a cycle of 32 days. A poll judges it against a dated
// reading, so that it ends at its point whatever the gap between polls,
// up to 16 days past its end. Where the time base keeps a date, each
// clock reading is dated by it. Where it does not (the application's
// ReadClock, a clock chosen with DelaygateUseClock), and for every `now`
// an At form is given, a time of day is dated by the latest dated reading
// the library saw: it is taken to lie within half a day of it. That is
// why such a clock must be read, for a timer of days or by DelaygateNow,
// at least every 12 hours.
//
// Where the clock counts (the steady base, a counting clock), every timer,
// however short, is armed and judged so: a delay of a second polled 13
// hours late has ended, which the time of day alone cannot tell.

// This file defines a function whose common case the public header
// otherwise judges inline: it must see its plain declaration.
#define DELAYGATE_NO_INLINE 1 // NOLINT(cppcoreguidelines-macro-usage): read by the header

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

uint32_t delaygate::latestDated;

namespace {

// The dated reading of time of day `timeOfDay` that lies within half a day
// of the latest: up to half a day after it, or less than half a day
// before. Day 0 of the cycle before any.
uint32_t Place(uint32_t timeOfDay) {
    const uint32_t kept = LoadWord(&latestDated);
    if ((kept & kKnown) == 0) {
        return Dated(0, timeOfDay);
    }
    uint32_t day = DayOf(kept & kDatedBits);
    const uint32_t keptTime = TimeOfDay(kept);
    if (timeOfDay > keptTime && timeOfDay - keptTime > kHundredthsPerHalfDay) {
        day += kDaysPerCycle - 1; // later in the day, but more than half a day on: the day before
    } else if (timeOfDay < keptTime && keptTime - timeOfDay >= kHundredthsPerHalfDay) {
        day += 1; // half a day or more back: the next day
    }
    return Dated(day, timeOfDay);
}

// A time of day placed as the moment's dated reading, which becomes the
// latest.
uint32_t Dating(Moment* moment) {
    moment->reading = Place(moment->reading);
    moment->dated = true;
    Remember(moment->reading);
    return moment->reading;
}

// The moment's dated reading: a time of day is placed within half a day
// of the latest dated reading, and becomes the latest. The test is inline:
// a loop over timers finds the moment dated after its first.
[[gnu::always_inline]] inline uint32_t DatedOf(Moment* moment) {
    return moment->dated ? moment->reading : Dating(moment);
}

} // namespace

void delaygate::Remember(uint32_t dated) { InlineRemember(dated); }

void delaygate::DateFromBase() {
    if ((LoadWord(&latestDated) & kKnown) == 0 && BaseKeepsDate()) {
        Remember(BaseDated());
    }
}

namespace {

// A delay or period for the forms for days: more than half a day, and up
// to the longest. Any other goes to the status form.
bool OfDays(int32_t hsec) {
    return hsec > static_cast<int32_t>(kHundredthsPerHalfDay) &&
           static_cast<uint32_t>(hsec) <= kLongest;
}

// What a poll at `now` makes of the running word `seen` (a deadline or a
// word of days), and its answer: the word as it was while its end lies
// ahead; at its end kStatusOver, with the timer idle or, for a period
// (`period` not 0), run on to the next point of its phase, as a word of
// days where `ofDays`. A deadline is judged by the time of day alone.
struct Outcome {
    uint32_t next;
    int32_t answer;
};

// The end of a running word at `now`, which came `late` hundredths before.
Outcome Ended(Moment* now, uint32_t late, uint32_t period, bool ofDays) {
    if (period == 0) {
        return Outcome{0, kStatusOver};
    }
    return Outcome{RunningWord(now, AheadOnPhase(late, period), ofDays), kStatusOver};
}

Outcome Follow(uint32_t seen, Moment* now, uint32_t period, bool ofDays) {
    uint32_t late = 0; // how long ago the end came
    if (IsOfDays(seen)) {
        const uint32_t span = Span(DatedOf(now), EndOf(seen));
        if (span != 0 && span <= kLongest) {
            return Outcome{seen, kStatusRunning};
        }
        late = LateBy(span);
    } else {
        const uint32_t deadline = Deadline(seen);
        const uint32_t judged = JudgedReading(deadline, TimeOfDay(now->reading));
        if (deadline > judged) {
            return Outcome{seen, kStatusRunning};
        }
        late = judged - deadline;
    }
    return Ended(now, late, period, ofDays);
}

} // namespace

bool delaygate::TakeMoment(How how, uint32_t now, int32_t pos, Moment* moment) {
    if (IsGiven(how)) {
        *moment = Moment{now, false};
        return true;
    }
    if ((how & kHeldDated) != 0) {
        *moment = Moment{now, true}; // the latest already
        return true;
    }
    uint32_t dated = ClockDatedIfKept();
    if (dated == kNoDay) {
        const uint32_t reading = DayReading(0, 0, pos);
        if (reading >= kHundredthsPerDay) {
            return false; // told
        }
        dated = Place(reading);
    }
    Remember(dated);
    *moment = Moment{dated, true};
    return true;
}

int32_t delaygate::PollAtLatest(uint32_t* word, int32_t hsec, How how, uint32_t now) {
    const uint32_t kept = LoadWord(&latestDated);
    if ((kept & kKnown) == 0 || TimeOfDay(kept) != now) {
        return kPollAgain;
    }
    Moment moment{kept & kDatedBits, true};
    uint32_t seen = LoadWord(word);
    Outcome outcome{};
    if (IsOfDays(seen)) {
        const uint32_t span = InlineSpan(moment.reading, EndOf(seen));
        if (span != 0 && span <= kLongest) {
            return kStatusRunning; // runs on: stores nothing
        }
        // Its end, as PollOfDays follows it: idle, or a period on its phase.
        outcome = Ended(&moment, LateBy(span), (how & DELAYGATE_POLL_EVERY) != 0 ? static_cast<uint32_t>(hsec) : 0, false);
    } else if (!IsRunning(seen) && !IsPaused(seen) && ClockCounts()) {
        // Idle: both readings of the arming are this one, so it runs.
        outcome = Outcome{RunningWord(&moment, static_cast<uint32_t>(hsec), true), kStatusRunning};
    } else {
        return kPollAgain; // a deadline or a paused timer, or armed by the half-day rule
    }
    return CompareExchangeWord(word, &seen, outcome.next) ? outcome.answer : kPollAgain;
}

#if DELAYGATE_TIME_BASE == DELAYGATE_TIME_BASE_STEADY && !DELAYGATE_TIME_BASE_COUNTS // the only builds that call it
int32_t delaygate::PollOnClock(uint32_t* word, int32_t hsec, How how, int32_t pos, uint32_t now) {
    return OnClock(word, LoadWord(word), hsec, how, [pos](const uint32_t* /*word*/) { return pos; }, now);
}
#endif

bool delaygate::CountMoment(uint32_t* count, Moment* moment) {
    if (!CountClockInstalled()) {
        return false;
    }
    const uint32_t dated = CountDatedOf(count);
    Remember(dated);
    *moment = Moment{dated, true};
    return true;
}

uint32_t delaygate::RunningWord(Moment* moment, uint32_t ahead, bool ofDays) {
    if (!ofDays && !ClockCounts()) {
        return kRunning | (TimeOfDay(moment->reading) + ahead);
    }
    return kOfDays | Advance(DatedOf(moment), ahead);
}

uint32_t delaygate::LeftOfDaysAt(uint32_t word, Moment* moment, bool sleep) {
    const uint32_t left = LeftOfDays(word, DatedOf(moment));
    return sleep && left > kHundredthsPerHalfDay && !ClockKeepsDate() ? kHundredthsPerHalfDay : left;
}

namespace {

// A poll that judges the timer by dated readings, as `source` and `now`
// say: an idle timer armed with `hsec` as a word of days, a running one
// followed to its end, where it goes idle or, for a period (`period` not
// 0), runs on along its phase as a word of days. A read that fails (told)
// answers `refusal`.
int32_t PollDated(uint32_t* word, uint32_t hsec, How source, uint32_t now, int32_t pos,
                  uint32_t period, int32_t refusal) {
    uint32_t seen = LoadWord(word);
    // Both readings of an arming poll come before the word changes, as for
    // any poll.
    for (;;) {
        if (IsPaused(seen)) {
            return kStatusRunning; // waits for its resume, and reads no clock
        }
        const bool running = IsRunning(seen);
        Moment moment{};
        if (!TakeMoment(source, now, pos, &moment)) {
            return refusal;
        }
        uint32_t current = seen;
        if (!running) {
            current = RunningWord(&moment, hsec, true); // armed at the first reading
            if (!TakeMoment(source, now, pos, &moment)) {
                return refusal;
            }
        }
        const Outcome outcome = Follow(current, &moment, period, true);
        if (!running && outcome.answer == kStatusOver && period == 0) {
            return kStatusOver; // armed and over at once: stays idle
        }
        if (outcome.next == seen || CompareExchangeWord(word, &seen, outcome.next)) {
            return outcome.answer; // a poll that changes nothing stores nothing
        }
    }
}

} // namespace

int32_t delaygate::PollOfDays(uint32_t* word, int32_t hsec, How how, int32_t pos, uint32_t now) {
    if (!IsOfDays(LoadWord(word))) {
        // Idle or a deadline: where the clock counts, a valid delay or
        // period is armed and judged as a word of days.
        if (!WithinHalfADay(hsec) || !ClockCounts()) {
            return kPollAgain; // the half-day rule's, in the poll body
        }
        const auto length = static_cast<uint32_t>(hsec);
        return PollDated(word, length, static_cast<How>(how & DELAYGATE_POLL_AT), now, pos,
                         (how & DELAYGATE_POLL_EVERY) != 0 ? length : 0, Refusal(how));
    }
    // A plain or status poll's period re-arms only if the half-day rule
    // can time it, as a deadline.
    const bool rearms = (how & DELAYGATE_POLL_EVERY) != 0 && WithinHalfADay(hsec);
    const uint32_t period = rearms ? static_cast<uint32_t>(hsec) : 0;
    // A word of days is judged by a dated reading of the clock, taken
    // afresh (or held: the poll took it already), or by the `now` given.
    Moment moment{};
    if (!TakeMoment(how, now, pos, &moment)) {
        return Refusal(how);
    }
    uint32_t seen = LoadWord(word);
    while (IsOfDays(seen)) {
        const Outcome outcome = Follow(seen, &moment, period, false); // an end, whatever else it was told
        if (outcome.next == seen || CompareExchangeWord(word, &seen, outcome.next)) {
            return outcome.answer; // a poll that changes nothing stores nothing
        }
    }
    return kPollAgain; // another poll changed it: the poll body polls it again
}

int32_t delaygate::WordOfDays(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos) {
    if (!OfDays(hsec)) {
        return WordStatus(word, hsec, now, how, pos);
    }
    const bool given = (how & DELAYGATE_POLL_AT) != 0;
    if (given && BadNow(pos, now)) {
        return kStatusMisuse;
    }
    const auto length = static_cast<uint32_t>(hsec);
    return PollDated(word, length, given ? DELAYGATE_POLL_AT : 0, static_cast<uint32_t>(now), pos,
                     (how & DELAYGATE_POLL_EVERY) != 0 ? length : 0, kStatusMisuse);
}

extern "C" int32_t DelaygateTimerLong(DelaygateTimer* timer, int32_t hsec, int32_t now,
                                      int32_t how) {
    if (Missing(timer, hsec)) {
        return kStatusMisuse;
    }
    return WordOfDays(&timer->state_, hsec, now, how, kOwnTimer);
}

#if DELAYGATE_TIME_BASE != DELAYGATE_TIME_BASE_STEADY // else beside ArmOnClock (arm_on_clock.cpp)
bool delaygate::JudgedByCount() { return true; }
#endif
