// Delays and periods of days: the polls that arm them, and what follows a
// running word with half days on its way (timer_word.h). In a file of its
// own, so that firmware that never arms one, and never resumes a timer,
// links none of it.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

uint32_t delaygate::RunningWord(uint32_t reading, uint32_t ahead) {
    // At most 31 rounds, each a subtraction: no division, which an 8-bit
    // core makes in a call of hundreds of cycles.
    uint32_t halfDays = 0;
    while (ahead > kHundredthsPerHalfDay) {
        ahead -= kHundredthsPerHalfDay;
        ++halfDays;
    }
    return kRunning | (halfDays << kHalfDaysShift) | (reading + ahead);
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
    return kRunning | (halfDays << kHalfDaysShift) | deadline;
}

namespace {

// The word after the end `end` of a period of days, reached at `judged`:
// the next point of the same phase ahead of the reading, as a running word.
uint32_t NextOnLongPhase(uint32_t end, uint32_t judged, uint32_t period) {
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

// A delay or period of more than half a day, up to kLongest: true for one.
bool OfDays(int32_t hsec) {
    return static_cast<uint32_t>(hsec) - (kHundredthsPerHalfDay + 1) < kLongest - kHundredthsPerHalfDay;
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

// The poll of a delay or period of days on the word: the status form's
// rules, with deadlines on the way. Both readings of an arming poll come
// before the word changes, as for any poll.
int32_t PollOfDays(uint32_t* word, uint32_t hsec, bool periodic, bool given, int32_t now,
                   int32_t pos) {
    uint32_t seen = LoadWord(word);
    for (;;) {
        if (IsPaused(seen)) {
            return kStatusRunning; // a paused timer waits for its resume
        }
        const bool running = IsRunning(seen);
        uint32_t reading = 0;
        if (!Take(given, now, pos, &reading)) {
            return kStatusMisuse;
        }
        uint32_t current = seen;
        if (!running) {
            current = RunningWord(reading, hsec); // armed at the first reading
            if (!Take(given, now, pos, &reading)) {
                return kStatusMisuse;
            }
        }
        uint32_t next = current;
        int32_t answer = kStatusRunning;
        const uint32_t judged = JudgedReading(Deadline(current), reading);
        if (Deadline(current) <= judged) {
            next = StepHalfDays(current, judged);
            const uint32_t end = Deadline(next);
            if (end <= JudgedReading(end, reading)) { // its end has come
                answer = kStatusOver;
                if (periodic) {
                    next = NextOnLongPhase(end, judged, hsec);
                } else if (running) {
                    next = end; // idle
                } else {
                    return kStatusOver; // armed and over at once: stays idle
                }
            }
        }
        if (next == seen) {
            return answer;
        }
        if (CompareExchangeWord(word, &seen, next)) {
            return answer;
        }
    }
}

} // namespace

int32_t delaygate::WordOfDays(uint32_t* word, int32_t hsec, int32_t now, int32_t how, int32_t pos) {
    if (!OfDays(hsec)) {
        return WordStatus(word, hsec, now, how, pos); // as the status form: short, cancel, misuse
    }
    const bool given = (how & DELAYGATE_POLL_AT) != 0;
    if (given && static_cast<uint32_t>(now) >= kHundredthsPerDay) {
        Tell(DELAYGATE_MISUSE_NOW, pos, now);
        return kStatusMisuse;
    }
    return PollOfDays(word, static_cast<uint32_t>(hsec), (how & DELAYGATE_POLL_EVERY) != 0, given,
                      now, pos);
}

extern "C" int32_t DelaygateTimerLong(DelaygateTimer* timer, int32_t hsec, int32_t now,
                                      int32_t how) {
    if (timer == nullptr) {
        Tell(DELAYGATE_MISUSE_NULL_TIMER, kOwnTimer, hsec);
        return kStatusMisuse;
    }
    return WordOfDays(&timer->state_, hsec, now, how, kOwnTimer);
}
