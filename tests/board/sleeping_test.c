/* A firmware that sleeps until its next end, on QEMU's mps2-an385 under
 * -icount: the counting clock and wake-up of src/cmsdk, three timers of
 * its own (periods of 50 and 300 hundredths, and a one-shot of 1000
 * re-armed in the pass that collects its end) over 60 seconds, aligned and
 * staggered, each by At polls and by DelaygateTimersPass, then one delay
 * of 16 days. Judged against a reference counter
 * that nothing reprograms (the CMSDK APB timer 0, at the board's 25 MHz):
 *   - wakeups: the distinct end points, plus one to arm each staggered
 *     timer, plus timer 1's wraps;
 *   - every end found in the hundredth it falls in;
 *   - the clock against the reference, within one count;
 *   - the library's instructions a wakeup, from the reference counter:
 *     under -icount shift=6 an instruction takes 64 ns of the board's
 *     time, and the reference counts 40 ns.
 * Prints its figures and a verdict line; exits through semihosting. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "cmsdk_clock.h"
/* As the example firmware: the header's inline check never answers a
 * timer of days, which every timer is on a counting clock. */
#define DELAYGATE_NO_INLINE 1
#include "delaygate/delaygate.h"

/* ---- The board: vectors, the reference counter ---- */

extern uint32_t __StackTop;
extern void _start(void);

void ResetHandler(void);
void ResetHandler(void) { _start(); }

static void FaultHandler(void) { exit(99); }

static volatile uint32_t interrupts; /* the dual timer's, each a wakeup's cause */
static volatile uint32_t wraps;      /* of them, timer 1's wraps */

static void DualTimerInterrupt(void) {
    interrupts = interrupts + 1U;
    if ((*(volatile uint32_t *)(CMSDK_DUAL_TIMER_BASE + 0x10UL) & 1U) != 0U) {
        wraps = wraps + 1U;
    }
    CmsdkDualTimerHandler();
}

__attribute__((section(".vectors"), used)) static void (*const vectors[16 + CMSDK_DUAL_TIMER_IRQ + 1])(void) = {
    (void (*)(void))&__StackTop, ResetHandler, FaultHandler, FaultHandler, FaultHandler,
    FaultHandler, FaultHandler, 0, 0, 0, 0, FaultHandler, FaultHandler, 0, FaultHandler, FaultHandler,
    [16 + CMSDK_DUAL_TIMER_IRQ] = DualTimerInterrupt,
};

/* CMSDK APB timer 0: counts down from 0xFFFFFFFF at 25 MHz, reloading. */
#define REFERENCE_CONTROL (*(volatile uint32_t *)0x40000000UL)
#define REFERENCE_VALUE (*(volatile uint32_t *)0x40000004UL)
#define REFERENCE_RELOAD (*(volatile uint32_t *)0x40000008UL)
#define REFERENCE_PER_COUNT 16U /* reference ticks in one count of the clock */

static uint32_t Reference(void) { return REFERENCE_VALUE; }

/* The build's base on bare metal is the application's ReadClock, which
 * the library links even where a counting clock answers every reading:
 * this firmware has no other clock, and its ReadClock is never read. */
ClockReading ReadClock(void) {
    const ClockReading midnight = {0, 0, 0, 0};
    return midnight;
}

/* ---- Measured library calls ---- */

static uint32_t libraryTicks; /* reference ticks spent in the library */
static uint32_t nowTicks;     /* of them, in DelaygateNow */
static uint32_t endTicks;     /* in DelaygateTimersNextEnd */
static uint32_t polls;        /* polls measured */
static uint32_t bracketTicks; /* what an empty measurement reads */
static uint32_t measured;     /* calls measured */

#define MEASURED(result, call)                                      \
    do {                                                            \
        const uint32_t before_ = Reference();                       \
        (result) = (call);                                          \
        libraryTicks += before_ - Reference();                      \
        ++measured;                                                 \
    } while (0)

/* Instructions in `ticks` of the reference: under -icount shift=N an
 * instruction takes 2^N ns, a tick 40 ns. */
#ifndef ICOUNT_SHIFT
#define ICOUNT_SHIFT 6
#endif
static uint32_t Instructions(uint32_t ticks) { return ticks * 40U / (1U << ICOUNT_SHIFT); }

/* The drift the run allows, in counts of the clock (640 ns each): one
 * count, and the clock's counts in the two instructions at which the
 * clock and the reference are read, at the start and at the end. Under
 * shift=6 an instruction is a tenth of a count, so one count; under the
 * spinning build's shift=10 an instruction spans 1.6 counts, which the
 * readings cannot resolve. */
#define DRIFT_ALLOWED (1L + (long)(2UL * (1UL << ICOUNT_SHIFT) / 640UL))

/* The budgets the board test holds, every timer being one of days on a
 * counting clock. The At polls and the next end: 1.7 measures 680 aligned
 * and 665 staggered (1076 and 1020 before the At polls took an end and an
 * arming at the pass's own reading). The same pass in one
 * DelaygateTimersPass, one reading and a timer that runs on judged with
 * no call: 312 and 302. */
#define INSTRUCTION_BUDGET 750U
#define PASS_BUDGET 350U

static void Calibrate(void) {
    uint32_t k;
    uint32_t total = 0U;
    for (k = 0; k < 64U; ++k) {
        volatile int32_t sink = 0;
        const uint32_t before = Reference();
        sink = 0;
        total += before - Reference();
        (void)sink;
    }
    bracketTicks = total / 64U;
}

/* ---- The runs ---- */

static int failures;

static void Check(int ok, const char *what, long got, long want) {
    if (!ok) {
        printf("  FAILED: %s: %ld, expected %ld\n", what, got, want);
        ++failures;
    }
}

/* Whether some timer ends at hundredth `t` of a run: a period of `length`
 * armed at `start` ends at start + k * length; the one-shot too, as the
 * pass that collects its end re-arms it. */
static int EndsAt(uint32_t t, const uint32_t *starts, const uint32_t *lengths) {
    int k;
    for (k = 0; k < 3; ++k) {
        if (t > starts[k] && (t - starts[k]) % lengths[k] == 0U) {
            return 1;
        }
    }
    return 0;
}

#define RUN_HUNDREDTHS 6000U

static void Run(const char *name, const uint32_t *stagger, int pass) {
    static DelaygateTimer timers[3];
    static const uint32_t lengths[3] = {50U, 300U, 1000U};
    static const int32_t periods[3] = {50, 300, 1000};
    uint32_t next[3] = {0U, 0U, 0U};
    const uint32_t stop = RUN_HUNDREDTHS + stagger[2];
    uint32_t start = 0U;
    uint32_t startRest = 0U;
    uint32_t referenceStart = 0U;
    uint32_t expected = 0U;
    uint32_t wakeups = 0U;
    uint32_t ends = 0U;
    uint32_t late = 0U;
    uint32_t t;
    int k;
    const uint32_t wrapsBefore = wraps;
    for (k = 0; k < 3; ++k) {
        DelaygateTimerCancel(&timers[k]);
    }
    libraryTicks = 0U;
    nowTicks = 0U;
    endTicks = 0U;
    measured = 0U;
    polls = 0U;
    __asm__ volatile("cpsid i" : : : "memory");
    /* The reference read just before the clock, at the start and at the
     * end alike, so that the reading's own time cancels. */
    referenceStart = Reference();
    startRest = CmsdkClockCounts(&start);
    for (;;) {
        uint32_t count = 0U;
        uint32_t end = 0U;
        uint32_t wake = 0U;
        int32_t now = 0;
        int32_t left = 0;
        int32_t answers[3] = {0, 0, 0};
        (void)CmsdkClockCounts(&count);
        if (pass) {
            /* The timers armed so far, a prefix: all three are periods, the
             * one-shot re-armed from its own end being one. */
            int32_t armed = 0;
            while (armed < 3 && count - start >= stagger[armed]) {
                ++armed;
            }
            MEASURED(left, DelaygateTimersPass(timers, periods, armed, answers, &end));
        } else {
            nowTicks -= libraryTicks;
            MEASURED(now, DelaygateNow());
            nowTicks += libraryTicks - bracketTicks;
        }
        for (k = 0; k < 3; ++k) {
            int32_t answer = answers[k];
            if (count - start < stagger[k]) {
                continue;
            }
            if (pass) {
                /* polled by the pass */
            } else if (k == 2) {
                ++polls;
                MEASURED(answer, DelaygateTimerPollAt(&timers[k], (int32_t)lengths[k], now));
            } else {
                ++polls;
                MEASURED(answer, DelaygateTimerEveryAt(&timers[k], (int32_t)lengths[k], now));
            }
            if (answer == 0) {
                const uint32_t by = count - next[k];
                ++ends;
                late = by > late ? by : late;
                if (k == 2 && !pass) { /* the pass that collects a delay's end re-arms it */
                    ++polls;
                    MEASURED(answer, DelaygateTimerPollAt(&timers[k], (int32_t)lengths[k], now));
                }
                next[k] = count + lengths[k];
            } else if (next[k] == 0U) {
                next[k] = count + lengths[k];
            }
        }
        if (!pass) {
            endTicks -= libraryTicks;
            MEASURED(left, DelaygateTimersNextEnd(timers, 3, &end));
            endTicks += libraryTicks - bracketTicks;
        }
        /* A timer not armed yet wakes the loop to arm it. */
        wake = left >= 0 ? end : start + stop + 1U;
        for (k = 0; k < 3; ++k) {
            if (next[k] == 0U && start + stagger[k] - count < wake - count) {
                wake = start + stagger[k];
                left = (int32_t)(wake - count);
            }
        }
        if (wake - start > stop) {
            break;
        }
        if (CmsdkSleepUntil(left, wake)) {
            ++wakeups;
        }
        __asm__ volatile("cpsie i\n\tisb\n\tcpsid i" : : : "memory"); /* the wake-up's interrupt */
    }
    {
        const uint32_t referenceEnd = Reference();
        uint32_t clockEnd = 0U;
        const uint32_t clockRest = CmsdkClockCounts(&clockEnd);
        __asm__ volatile("cpsie i" : : : "memory");
        /* The clock's counts over the run, against the reference's. */
        const int64_t clockCounts = (int64_t)(clockEnd - start) * CMSDK_COUNTS_PER_HUNDREDTH +
                                    (int64_t)clockRest - (int64_t)startRest;
        const int64_t referenceCounts = (int64_t)((referenceStart - referenceEnd) / REFERENCE_PER_COUNT);
        const long drift = (long)(clockCounts - referenceCounts);
        const uint32_t runWraps = wraps - wrapsBefore;
        const uint32_t arming = (stagger[1] != 0U ? 1U : 0U) + (stagger[2] != 0U ? 1U : 0U);
        const uint32_t passes = wakeups + 1U;
        const uint32_t instructions = Instructions(libraryTicks - measured * bracketTicks) / passes;
        const uint32_t pollTicks = libraryTicks - measured * bracketTicks - nowTicks - endTicks;
        const uint32_t starts[3] = {stagger[0], stagger[1], stagger[2]};
        for (t = 1U; t <= stop; ++t) {
            expected += (uint32_t)EndsAt(t, starts, lengths);
        }
        printf("%s: %lu wakeups for %lu distinct end points, %lu to arm, %lu wraps of the counter; "
               "%lu ends, at most %lu hundredths late; drift %ld counts\n",
               name, (unsigned long)wakeups, (unsigned long)expected, (unsigned long)arming,
               (unsigned long)runWraps, (unsigned long)ends, (unsigned long)late, drift);
        if (pass) {
            printf("%s: the library's instructions a wakeup: %lu, all in DelaygateTimersPass\n", name,
                   (unsigned long)instructions);
        } else {
            printf("%s: the library's instructions a wakeup: %lu (DelaygateNow %lu, a poll %lu, "
                   "DelaygateTimersNextEnd %lu)\n",
                   name, (unsigned long)instructions, (unsigned long)(Instructions(nowTicks) / passes),
                   (unsigned long)(Instructions(pollTicks) / polls),
                   (unsigned long)(Instructions(endTicks) / passes));
        }
        Check(wakeups == expected + arming + runWraps, "wakeups", (long)wakeups,
              (long)(expected + arming + runWraps));
        Check(late == 0U, "hundredths late", (long)late, 0);
        Check(ends == 120U + 20U + 6U, "ends", (long)ends, 146);
        Check(drift >= -DRIFT_ALLOWED && drift <= DRIFT_ALLOWED, "drift in counts (the bound either way)", drift,
              DRIFT_ALLOWED);
        Check(instructions <= (pass ? PASS_BUDGET : INSTRUCTION_BUDGET), "library instructions a wakeup",
              (long)instructions, (long)(pass ? PASS_BUDGET : INSTRUCTION_BUDGET));
    }
}

#ifndef CMSDK_SLEEP_SPIN /* 16 days of spinning would take the emulator an hour */
/* One delay of 16 days, slept on: one wakeup for its end and one for each
 * wrap of timer 1 (every 45.8 minutes). */
static void SixteenDays(void) {
    static DelaygateTimer delay;
    uint32_t wakeups = 0U;
    uint32_t start = 0U;
    uint32_t endedAt = 0U;
    const uint32_t wrapsBefore = wraps;
    __asm__ volatile("cpsid i" : : : "memory");
    start = CmsdkClockCount();
    (void)DelaygateTimerLong(&delay, DELAYGATE_MAX_LONG, 0, 0);
    for (;;) {
        uint32_t end = 0U;
        const int32_t left = DelaygateTimersNextEnd(&delay, 1, &end);
        if (CmsdkSleepUntil(left, end)) {
            ++wakeups;
        }
        __asm__ volatile("cpsie i\n\tisb\n\tcpsid i" : : : "memory");
        if (DelaygateTimerLong(&delay, DELAYGATE_MAX_LONG, 0, 0) == DELAYGATE_STATUS_OVER) {
            endedAt = CmsdkClockCount();
            break;
        }
        if (wakeups > 1000U) {
            break;
        }
    }
    __asm__ volatile("cpsie i" : : : "memory");
    {
        const uint32_t runWraps = wraps - wrapsBefore;
        printf("a 16-day delay: %lu wakeups, %lu of them the counter's wraps; ended %ld hundredths "
               "after its point\n",
               (unsigned long)wakeups, (unsigned long)runWraps,
               (long)(endedAt - start) - (long)DELAYGATE_MAX_LONG);
        Check(wakeups == 1U + runWraps, "wakeups for 16 days", (long)wakeups, (long)(1U + runWraps));
        Check(endedAt - start == (uint32_t)DELAYGATE_MAX_LONG, "hundredths to its end",
              (long)(endedAt - start), DELAYGATE_MAX_LONG);
    }
}
#endif

int main(void) {
    static const uint32_t aligned[3] = {0U, 0U, 0U};
    static const uint32_t staggered[3] = {0U, 7U, 13U};
    REFERENCE_CONTROL = 0U;
    REFERENCE_RELOAD = 0xFFFFFFFFU;
    REFERENCE_VALUE = 0xFFFFFFFFU;
    REFERENCE_CONTROL = 1U;
    /* The counter's first wrap 30 s into the first run, between two ends. */
    CmsdkClockStart(3025U * CMSDK_COUNTS_PER_HUNDREDTH);
    (void)DelaygateUseCountClock(CmsdkClockCount);
    Calibrate();
    Run("aligned", aligned, 0);
    Run("staggered", staggered, 0);
    Run("aligned, one pass", aligned, 1);
    Run("staggered, one pass", staggered, 1);
#ifndef CMSDK_SLEEP_SPIN
    SixteenDays();
#endif
    printf("sleeping firmware: %s\n", failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
