/* A plain model of the timer's documented rules, written from the public
 * header's contracts and sharing no code with the library: what every
 * public operation answers, how it leaves the timer, which clock readings
 * it takes and which misuse it tells. The differential test drives the
 * library and this model with the same calls and compares the two.
 *
 * Plain C99 with 32-bit arithmetic spelled out, so that the same model
 * runs on the host and on 8-bit and 32-bit microcontrollers. */
#ifndef DELAYGATE_TESTS_TIMER_MODEL_H
#define DELAYGATE_TESTS_TIMER_MODEL_H

#include <stdint.h>

#include <delaygate/config.h> /* the build's slot count */

#ifdef __cplusplus
extern "C" {
#endif

/* NOLINTBEGIN(cppcoreguidelines-macro-usage): C99 has no constexpr */
#define MODEL_DAY ((uint32_t)8640000UL)
#define MODEL_HALF_DAY ((uint32_t)4320000UL)
#define MODEL_SLOTS DELAYGATE_SLOT_COUNT
#define MODEL_OWN_TIMERS 3
/* Slots the model can follow at once: every slot starts idle, so it keeps
 * only those a run has touched, which leaves room on an 8-bit chip. */
#define MODEL_TRACKED_SLOTS 8
#define MODEL_MAX_REPORTS 4
/* NOLINTEND(cppcoreguidelines-macro-usage) */

/* One timer: idle, running towards a deadline in hundredths of the day it
 * was armed in (a deadline may lie beyond that day's end), running a delay
 * or period of days towards an end in hundredths of the clock's cycle of
 * 32 days, or paused with the time it kept. */
typedef struct ModelTimer {
    uint8_t running; /* bytes: 8-bit chips have little RAM */
    uint8_t paused;
    uint8_t of_days;
    uint32_t deadline;
    uint32_t end;
    uint32_t kept;
} ModelTimer;

/* One misuse report: what, the slot number (-1 for an own timer) and the
 * value told (the hsec, or the `now`). */
typedef struct ModelReport {
    int32_t what;
    int32_t pos;
    int32_t value;
} ModelReport;

/* The clock as the model sees it. A read answers `now` on day `day`; with
 * `move_pending` set, the first read still answers `now` and every read
 * after it `later` (the same day). While `failing`, a read answers what
 * the time base keeps: the latest good reading, or the start of its second
 * on the local base. Where the time base keeps a date (`keeps_date`), its
 * reads give the day too. */
typedef struct ModelClock {
    uint32_t now;
    int32_t day;
    uint32_t later;
    int move_pending;
    int failing;
    int failure_keeps_second_start;
    int keeps_date;
    /* The time base counts (the steady base): nothing steps it, so every
     * timer is judged with the day. */
    int counts;
    /* A counting clock's count, and its instant in hundredths of the
     * 32-day cycle, which its reads answer while it is chosen
     * (MODEL_COUNTING). Installing it starts the instant from the count;
     * from then on the instant moves on with the count, across its wrap. */
    uint32_t count;
    uint32_t count_instant;
    /* With `count_move_pending` set, the next read of the count still
     * answers it, and then the count moves on by `count_later_by`. */
    uint32_t count_later_by;
    int count_move_pending;
    uint32_t last_good; /* 0 before any good read */
    int32_t last_good_day;
    int32_t reads; /* reads taken, good or failed */
    /* The clock the application chose: MODEL_BASE (none, or a public clock
     * that reads the time base itself), or MODEL_CHOSEN, which every read
     * answers with `chosen_value`, whatever it is. With
     * `chosen_move_pending` set, the next read still answers `chosen_value`
     * and every read after it `chosen_later`. */
    int chosen;
    int32_t chosen_value;
    int32_t chosen_later;
    int chosen_move_pending;
} ModelClock;

/* A slot a run has touched. */
typedef struct ModelSlotEntry {
    int32_t pos;
    ModelTimer timer;
} ModelSlotEntry;

typedef struct Model {
    ModelSlotEntry slots[MODEL_TRACKED_SLOTS]; /* untouched slots are idle */
    int slot_count;
    int overflow; /* more slots touched than the model can follow */
    ModelTimer own[MODEL_OWN_TIMERS];
    ModelClock clock;
    ModelReport reports[MODEL_MAX_REPORTS];
    int report_count; /* may exceed MODEL_MAX_REPORTS: only the first are kept */
    int32_t misuses;  /* every report ever told */
    /* The latest reading with its day that the library saw, in hundredths
     * of the 32-day cycle; a time of day without one is placed beside it. */
    uint32_t latest;
    int latest_known;
} Model;

/* Which timer a timer operation is given: a slot, an own timer, or NULL. */
typedef enum ModelTimerKind { MODEL_SLOT, MODEL_OWN, MODEL_NULL } ModelTimerKind;
typedef struct ModelTimerRef {
    ModelTimerKind kind;
    int32_t index;
} ModelTimerRef;

void ModelReset(Model *m);

/* The numbered operations. */
int32_t ModelDelaygate(Model *m, int32_t pos, int32_t hsec);
int32_t ModelEvery(Model *m, int32_t pos, int32_t hsec);
int32_t ModelRemaining(Model *m, int32_t pos);
int32_t ModelNextDue(Model *m);
int32_t ModelNextDueAt(Model *m, int32_t now);
/* DelaygateNextEnd and DelaygateTimersNextEnd (own timers first ..
 * first + count - 1, or a NULL array as first -1). */
int32_t ModelNextEnd(Model *m, uint32_t *end);
int32_t ModelTimersNextEnd(Model *m, int32_t first, int32_t count, uint32_t *end);
/* DelaygateTimersPass over own timers first .. first + count - 1 (or a
 * NULL array as first -1, or periods NULL), answers unless NULL. */
int32_t ModelTimersPass(Model *m, int32_t first, int32_t count, const int32_t *periods,
                        int32_t *answers, uint32_t *end);
/* DelaygateSlot: 1 with *ref for a slot in the table, 0 (and told) for
 * one out of range, where *ref becomes the NULL timer. */
int ModelSlot(Model *m, int32_t pos, ModelTimerRef *ref);

/* The operations on a timer. */
int32_t ModelTimerPoll(Model *m, ModelTimerRef t, int32_t hsec);
int32_t ModelTimerEvery(Model *m, ModelTimerRef t, int32_t hsec);
int32_t ModelTimerRemaining(Model *m, ModelTimerRef t);
void ModelTimerCancel(Model *m, ModelTimerRef t);
int32_t ModelNow(Model *m);
int32_t ModelTimerPollAt(Model *m, ModelTimerRef t, int32_t hsec, int32_t now);
int32_t ModelTimerEveryAt(Model *m, ModelTimerRef t, int32_t hsec, int32_t now);
int32_t ModelTimerRemainingAt(Model *m, ModelTimerRef t, int32_t now);
/* DelaygateTimersNextDueAt over own timers first .. first + count - 1, or
 * over a NULL array when first < 0. */
int32_t ModelTimersNextDueAt(Model *m, int32_t first, int32_t count, int32_t now);

/* Pause and resume: with `given` NULL they read the clock. */
void ModelTimerPause(Model *m, ModelTimerRef t, const int32_t *given);
void ModelTimerResume(Model *m, ModelTimerRef t, const int32_t *given);
int32_t ModelTimerPaused(Model *m, ModelTimerRef t);
void ModelPause(Model *m, int32_t pos);
void ModelResume(Model *m, int32_t pos);

/* DelaygateUseClock. `chosen` is what the library is given: MODEL_NONE
 * (NULL), MODEL_CHOSEN (a clock that answers `value`) or MODEL_BASE_CLOCK
 * (a public clock of the time base); or DelaygateUseCountClock with a
 * counting clock, MODEL_COUNTING. Answers the one it replaces. */
/* NOLINTBEGIN(cppcoreguidelines-macro-usage): C99 has no constexpr */
#define MODEL_NONE 0
#define MODEL_CHOSEN 1
#define MODEL_BASE_CLOCK 2
#define MODEL_COUNTING 3
/* NOLINTEND(cppcoreguidelines-macro-usage) */
int ModelUseClock(Model *m, int chosen, int32_t value);
/* A counting clock's count moves on by `hundredths` (its reads answer the
 * instant it reaches, whether or not it is chosen). */
void ModelCountMoves(Model *m, uint32_t hundredths);
/* The counting clock's next read answers as before; then its count
 * moves on by `hundredths`. */
void ModelCountMovesAfterNextRead(Model *m, uint32_t hundredths);
/* The chosen clock's next read answers as before, the reads after it
 * `later` (in the day or not). */
void ModelChosenClockMoves(Model *m, int32_t later);
/* A public clock that reads the time base itself (DelaygateLocalClock on
 * the local base, DelaygateSteadyClock on the steady one), called
 * directly: a base reading, whatever clock is chosen. */
int32_t ModelBaseClock(Model *m);

/* The status forms: how is a sum of DELAYGATE_POLL_ flags. */
int32_t ModelStatus(Model *m, int32_t pos, int32_t hsec, int32_t now, int32_t how);
int32_t ModelTimerStatus(Model *m, ModelTimerRef t, int32_t hsec, int32_t now, int32_t how);

/* The forms for delays and periods of days, and the running query. */
int32_t ModelLong(Model *m, int32_t pos, int32_t hsec, int32_t now, int32_t how);
int32_t ModelTimerLong(Model *m, ModelTimerRef t, int32_t hsec, int32_t now, int32_t how);
int32_t ModelRunning(Model *m, int32_t pos);
int32_t ModelTimerRunning(Model *m, ModelTimerRef t);

/* The hundredths the C++ layer's after(d) arms for d milliseconds (d > 0):
 * d rounded up to whole hundredths, and one more, so that the delay never
 * ends before d has passed. */
int32_t ModelAfterHundredths(uint32_t milliseconds);

/* The pure time-of-day arithmetic. */
int32_t ModelDayHundredths(int32_t hours, int32_t minutes, int32_t seconds, int32_t hundredths);
int32_t ModelClockHundredths(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);

#ifdef __cplusplus
}
#endif

#endif
