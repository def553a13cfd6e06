/* The differential test: random sequences of every public operation, run
 * on the library and on the model of its documented rules with the same
 * clock, comparing every answer and every misuse report. Plain C99, so
 * that the same driver runs in the host tests, under libFuzzer and on the
 * microcontroller boards. */
#ifndef DELAYGATE_TESTS_DIFFERENTIAL_H
#define DELAYGATE_TESTS_DIFFERENTIAL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The clock both sides read, as the program that runs the driver sets it. */
typedef struct DiffClock {
    /* Required: from now on every read succeeds and gives `reading`
     * (0 .. 8639999) on day `day`, a count that only the clocks that keep
     * a date look at. */
    void (*set)(int32_t day, uint32_t reading);
    /* Optional: the next read still gives the time set, the reads after it
     * `reading` (same day). Lets an arming poll see the clock move between
     * its two readings. */
    void (*move_after_next_read)(uint32_t reading);
    /* Optional: every read fails until the next set. */
    void (*fail)(void); /* NOLINT(modernize-redundant-void-arg): C */
    /* How the time base answers a failed read: 1, the start of the second
     * of the latest good reading (the local base); 0, that reading itself
     * (the steady base). */
    int failure_keeps_second_start;
    /* The clock may be set back (a wall clock); 0 for a steady one. */
    int may_step_back;
    /* Optional: a public clock that reads the time base itself
     * (DelaygateLocalClock or DelaygateSteadyClock), for DelaygateUseClock
     * to choose and for a direct call. */
    int32_t (*base_clock)(void); /* NOLINT(modernize-redundant-void-arg): C */
    /* The time base keeps a date (the local base, the steady base), so
     * that its readings give the day; 0 where it gives only the time of
     * day (the application's ReadClock). */
    int keeps_date;
    /* The time base counts (the steady base): every timer is judged with
     * the day. */
    int counts;
} DiffClock;

/* Where the driver's choices come from: 1 and a value while there are any. */
typedef struct DiffSource {
    int (*take)(void *context, uint32_t *value);
    void *context;
} DiffSource;

/* A xorshift generator over a seed, for fixed-seed runs. */
typedef struct DiffSeeded {
    uint32_t state;
} DiffSeeded;
int DiffTakeSeeded(void *seeded, uint32_t *value);

/* Bytes taken four at a time, big-endian (fewer at the end), until they
 * run out: a fuzzer's input, or one it found, replayed. */
typedef struct DiffBytes {
    const uint8_t *data;
    size_t size;
    size_t at;
} DiffBytes;
int DiffTakeBytes(void *bytes, uint32_t *value);

/* The operations, as a failure names them. */
enum DiffOp {
    DIFF_DELAYGATE, DIFF_EVERY, DIFF_REMAINING, DIFF_NEXT_DUE, DIFF_SLOT,
    DIFF_TIMER_POLL, DIFF_TIMER_EVERY, DIFF_TIMER_REMAINING, DIFF_TIMER_CANCEL, DIFF_NOW,
    DIFF_TIMER_POLL_AT, DIFF_TIMER_EVERY_AT, DIFF_TIMER_REMAINING_AT, DIFF_STATUS,
    DIFF_TIMER_STATUS, DIFF_TIMERS_NEXT_DUE_AT, DIFF_TIMER_PAUSE, DIFF_TIMER_PAUSE_AT,
    DIFF_TIMER_RESUME, DIFF_TIMER_RESUME_AT, DIFF_TIMER_PAUSED, DIFF_PAUSE, DIFF_RESUME,
    DIFF_LONG, DIFF_TIMER_LONG, DIFF_RUNNING, DIFF_TIMER_RUNNING, DIFF_USE_CLOCK, DIFF_BASE_CLOCK,
    DIFF_DAY_HUNDREDTHS, DIFF_CLOCK_HUNDREDTHS, DIFF_NEXT_DUE_AT, DIFF_NEXT_END, DIFF_TIMERS_NEXT_END,
    DIFF_TIMERS_PASS, DIFF_CLOCK_STEP, DIFF_CLOCK_FAIL,
    DIFF_CHECK_TIMER, /* the state check after each step: RemainingAt of each timer */
    DIFF_OP_COUNT
};

/* What a step did: the operation, its arguments and the clock before it. */
typedef struct DiffStep {
    int32_t op;
    int32_t target; /* slot number; own timer k as -(k + 1) - 1000; NULL as -999 */
    int32_t hsec;
    int32_t now;
    int32_t how; /* the status forms' DELAYGATE_POLL_ sum */
    uint32_t clock;
} DiffStep;

/* Steps kept for a failure's report; fewer where RAM is scarce. */
/* NOLINTBEGIN(cppcoreguidelines-macro-usage): C has no constexpr */
#if defined(__AVR__)
#define DIFF_TRAIL 2
#else
#define DIFF_TRAIL 8
#endif
/* NOLINTEND(cppcoreguidelines-macro-usage) */

/* The first disagreement of a run. `field` says what differed: -1 the
 * run touched more slots than the model follows, 0 the answer, 1 the count of misuse reports, 2 + 3k + j report k's what
 * (j 0), pos (1) or value (2). */
typedef struct DiffFailure {
    int32_t step;
    int32_t field;
    int32_t library;
    int32_t model;
    DiffStep trail[DIFF_TRAIL]; /* the last steps, a ring from trail_start */
    int32_t trail_start;        /* the oldest step kept */
    int32_t trail_count;        /* steps kept, at most DIFF_TRAIL */
} DiffFailure;

/* Runs up to `steps` steps (or until the source runs dry) on the slots
 * and on timers of the driver's own, from all idle. Installs its own
 * misuse handler for the run and puts the previous one back. 0 when the
 * library agreed with the model throughout; 1 with *failure otherwise. */
int DiffRun(const DiffClock *clock, DiffSource source, int32_t steps, DiffFailure *failure);

#ifdef __cplusplus
}
#endif

#endif
