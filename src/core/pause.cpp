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

void delaygate::SetPaused(uint32_t* word, bool resume, uint32_t now, int32_t pos) {
    uint32_t seen = LoadWord(word);
    while (resume ? IsPaused(seen) : IsRunning(seen)) {
        uint32_t reading = now;
        if (now == kReadTheClock && !ReadDayClock(pos, &reading)) {
            return;
        }
        // A pause keeps the whole time left, half days included. A resume
        // of more than half a day runs as a delay of days would, so that
        // the half-day rule never takes its deadline for the next day's.
        const uint32_t kept = Kept(seen);
        const uint32_t next = !resume                        ? kPaused | LeftOf(seen, reading)
                              : kept > kHundredthsPerHalfDay ? RunningWord(reading, kept)
                                                             : kRunning | (reading + kept);
        if (CompareExchangeWord(word, &seen, next)) {
            return;
        }
    }
}

namespace {

// The own-timer forms: the timer checked (NULL is misuse), then a given
// `now` (outside the day is misuse); nothing changes for either.
[[gnu::noinline, gnu::cold]] void TellOwn(int32_t what, int32_t value) {
    Tell(what, kOwnTimer, value);
}

void OwnSetPaused(DelaygateTimer* timer, bool resume, int32_t now, bool given) {
    if (timer == nullptr) {
        TellOwn(DELAYGATE_MISUSE_NULL_TIMER, 0);
    } else if (given && static_cast<uint32_t>(now) >= kHundredthsPerDay) {
        TellOwn(DELAYGATE_MISUSE_NOW, now);
    } else {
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
    if (timer == nullptr) {
        TellOwn(DELAYGATE_MISUSE_NULL_TIMER, 0);
        return kFalse;
    }
    return IsPaused(LoadWord(&timer->state_)) ? kTrue : kFalse;
}
