// Delays and periods of days: the polls that arm them, and what follows a
// running word with half days on its way (timer_word.h). In a file of its
// own, so that firmware that never arms one, and never resumes a timer,
// links none of it.
// This file defines a function whose common case the public header
// otherwise judges inline: it must see its plain declaration.
#define DELAYGATE_NO_INLINE 1 // NOLINT(cppcoreguidelines-macro-usage): read by the header

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

namespace {

// The running word of a deadline with half days after it: laid out as it
// always was with none, as a way of days with some.
uint32_t WordOf(uint32_t deadline, uint32_t halfDays) {
    return halfDays == 0 ? kRunning | deadline : kWayOfDays | (halfDays << kHalfDaysShift) | deadline;
}

} // namespace

uint32_t delaygate::RunningWord(uint32_t reading, uint32_t ahead) {
    // At most 31 rounds, each a subtraction: no division, which an 8-bit
    // core makes in a call of hundreds of cycles.
    uint32_t halfDays = 0;
    while (ahead > kHundredthsPerHalfDay) {
        ahead -= kHundredthsPerHalfDay;
        ++halfDays;
    }
    return WordOf(reading + ahead, halfDays);
}

uint32_t delaygate::StepHalfDays(uint32_t word, uint32_t judged) {
    uint32_t deadline = Deadline(word);
    uint32_t halfDays = HalfDays(word);
    // A poll within 12 hours of the last finds the deadline at most half a
    // day behind: one step. More steps only follow a longer silence.
    while (halfDays > 0 && deadline <= judged) {
        deadline += kHundredthsPerHalfDay;
        --halfDays;
    }
    if (deadline > judged && judged >= kHundredthsPerDay) {
        deadline -= kHundredthsPerDay; // the day has turned: keep below two days
    }
    return WordOf(deadline, halfDays);
}

namespace {

// The word after the end `end` of a period, reached at `judged`: the next
// point of the same phase ahead of the reading (the end plus the fewest
// whole periods), as a running word, moved back a day with a judged
// reading of the next day. A period of up to half a day gives the word the
// poll body's own re-arm gives.
uint32_t NextOnPhase(uint32_t end, uint32_t judged, uint32_t period) {
    const uint32_t late = judged - end;
    const uint32_t periods = late < period ? 1 : late / period + 1;
    uint32_t next = end + periods * period;
    uint32_t from = judged;
    if (judged >= kHundredthsPerDay) {
        next -= kHundredthsPerDay;
        from -= kHundredthsPerDay;
    }
    return RunningWord(from, next - from);
}

// What a poll at `reading` (in the day) makes of the running word
// `current`: the word it leaves (points on the way passed), and whether
// the end has come, in which case `next` is the end, at or before the
// judged reading.
struct Way {
    uint32_t next;
    uint32_t judged;
    bool ended;
};

Way Follow(uint32_t current, uint32_t reading) {
    const uint32_t judged = JudgedReading(Deadline(current), reading);
    if (Deadline(current) > judged) {
        return Way{current, judged, false};
    }
    const uint32_t next = StepHalfDays(current, judged);
    const uint32_t end = Deadline(next);
    return Way{next, judged, end <= JudgedReading(end, reading)};
}

// A reading for the poll: `now` given, or the clock's (false when a chosen
// clock answered outside the day, told).
bool Take(bool given, int32_t now, int32_t pos, uint32_t* reading) {
    if (given) {
        *reading = static_cast<uint32_t>(now);
        return true;
    }
    return ReadDayClock(pos, reading);
}

// The word a poll that judged the running word `current` at `reading`
// leaves, and its answer: kStatusRunning on the way, kStatusOver at the
// end, which leaves the timer idle or, for a period (`period` not 0), runs
// on to the next point of its phase.
struct Outcome {
    uint32_t next;
    int32_t answer;
};

Outcome Judge(uint32_t current, uint32_t reading, uint32_t period) {
    const Way way = Follow(current, reading);
    if (!way.ended) {
        return Outcome{way.next, kStatusRunning};
    }
    const uint32_t end = Deadline(way.next);
    return Outcome{period != 0 ? NextOnPhase(end, way.judged, period) : end, kStatusOver};
}

// The poll of the forms for days on the word: the status form's rules
// with a limit of kLongest, and points on the way. Both readings of an
// arming poll come before the word changes, as for any poll.
int32_t PollOfDays(uint32_t* word, int32_t hsec, uint32_t how, int32_t now, int32_t pos) {
    const bool periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    const bool given = (how & DELAYGATE_POLL_AT) != 0;
    const bool valid = static_cast<uint32_t>(hsec) - 1 < kLongest; // 0 and negatives wrap high
    if (!valid) {
        Tell(periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY, pos, hsec);
    }
    const uint32_t period = periodic && valid ? static_cast<uint32_t>(hsec) : 0;
    uint32_t seen = LoadWord(word);
    for (;;) {
        if (IsPaused(seen)) {
            return kStatusRunning; // a paused timer waits for its resume
        }
        const bool running = IsRunning(seen);
        if (!running && !valid) {
            return kStatusMisuse; // the timer stays idle, and no clock is read
        }
        uint32_t reading = 0;
        if (!Take(given, now, pos, &reading)) {
            return kStatusMisuse;
        }
        uint32_t current = seen;
        if (!running) {
            current = RunningWord(reading, static_cast<uint32_t>(hsec)); // armed at the first reading
            if (!Take(given, now, pos, &reading)) {
                return kStatusMisuse;
            }
        }
        const Outcome outcome = Judge(current, reading, period);
        if (!running && outcome.answer == kStatusOver && period == 0) {
            return kStatusOver; // armed and over at once: stays idle
        }
        if (outcome.next == seen || CompareExchangeWord(word, &seen, outcome.next)) {
            return outcome.answer; // a poll that changes nothing stores nothing
        }
    }
}

} // namespace

int32_t delaygate::PollWayOfDays(uint32_t* word, int32_t hsec, uint32_t how, int32_t pos,
                                 uint32_t reading) {
    uint32_t seen = LoadWord(word);
    if (IsPaused(seen)) {
        return kStatusRunning; // a paused timer waits for its resume, and reads no clock
    }
#if defined(__OPTIMIZE_SIZE__)
    constexpr uint32_t kTakenFirst = 0x80000000U;
    if (reading == kReadTheClock) {
        reading = NowHundredths();
    } else if (reading >= kHundredthsPerDay) {
        reading -= kTakenFirst;
    }
#endif
    if (reading >= kHundredthsPerDay) {
        Tell(DELAYGATE_MISUSE_CLOCK, pos, ToSigned(reading)); // refused as the poll body refuses it
        return (how & kAnswersStatus) != 0 ? kStatusMisuse : kStatusOver;
    }
    // A plain poll's period re-arms only if the half-day rule can time it.
    const bool rearms = (how & DELAYGATE_POLL_EVERY) != 0 &&
                        static_cast<uint32_t>(hsec) - 1 < kHundredthsPerHalfDay;
    const uint32_t period = rearms ? static_cast<uint32_t>(hsec) : 0;
    for (;;) {
        if (!HasHalfDays(seen)) {
            return kPollAgain; // another poll changed it: the poll body polls it again
        }
        const Outcome outcome = Judge(seen, reading, period); // an end, whatever else it was told
        if (outcome.next == seen || CompareExchangeWord(word, &seen, outcome.next)) {
            return outcome.answer; // a poll that changes nothing stores nothing
        }
    }
}

int32_t delaygate::WordOfDays(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos) {
    if ((how & DELAYGATE_POLL_AT) != 0 && static_cast<uint32_t>(now) >= kHundredthsPerDay) {
        Tell(DELAYGATE_MISUSE_NOW, pos, now);
        return kStatusMisuse;
    }
    if (hsec == 0 && (how & DELAYGATE_POLL_NO_CANCEL) == 0) {
        StoreWord(word, 0); // a cancel
        return kStatusOver;
    }
    return PollOfDays(word, hsec, static_cast<uint32_t>(how), now, pos);
}

extern "C" int32_t DelaygateTimerLong(DelaygateTimer* timer, int32_t hsec, int32_t now,
                                      int32_t how) {
    if (timer == nullptr) {
        Tell(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, hsec);
        return kStatusMisuse;
    }
    return WordOfDays(&timer->state_, hsec, now, how, kOwnTimer);
}
