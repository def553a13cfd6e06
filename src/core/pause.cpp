// Pause and resume of a caller's timer, and the word operation they share
// with the numbered slots' forms (slot_pause.cpp). In a file of their own:
// a resume of more than half a day runs as a delay of days, so this links
// that code, and a program that never pauses links neither.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

void delaygate::SetPaused(uint32_t* word, bool resume, How how, uint32_t now, int32_t pos) {
    uint32_t seen = LoadWord(word);
    while (resume ? IsPaused(seen) : IsRunning(seen)) {
        // A pause keeps the whole time left, and whether it runs a delay of
        // days. A resume runs a delay of days again as one, and so too one
        // of more than half a day kept, so that the half-day rule never
        // takes its deadline for the next day's. Each takes the reading its
        // word is judged by.
        const bool ofDays = resume ? (seen & kPausedOfDays) != 0 || Kept(seen) > kHundredthsPerHalfDay
                                   : IsOfDays(seen);
        // Where the clock counts, every running word is one of days: the
        // reading has its day (ClockCounts is true only where that code is
        // linked).
        Moment moment{};
        if (!ReadMoment(how, now, pos, ofDays || ClockCounts(), &moment)) {
            return;
        }
        uint32_t next = 0;
        if (resume) {
            next = RunningWord(&moment, Kept(seen), ofDays);
        } else if (ofDays) {
            next = kPaused | kPausedOfDays | LeftOfDaysAt(seen, &moment, false);
        } else {
            next = kPaused | LeftOf(seen, TimeOfDay(moment.reading));
        }
        if (CompareExchangeWord(word, &seen, next)) {
            return;
        }
    }
}

namespace {

// The own-timer forms: the timer checked (NULL is misuse), then a given
// `now` (outside the day is misuse); nothing changes for either.
void OwnSetPaused(DelaygateTimer* timer, bool resume, int32_t now, bool given) {
    if (!Missing(timer, 0) && !(given && BadNow(kOwnTimer, now))) {
        SetPaused(&timer->state_, resume, given ? DELAYGATE_POLL_AT : 0,
                  static_cast<uint32_t>(now), kOwnTimer);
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
