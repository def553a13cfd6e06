/*
 * A polling loop that serves 100 periodic slots and, between passes,
 * sleeps until the next deadline: DelaygateNextDue() hundredths, at most a
 * second. It wakes on time and spends almost no processor time waiting.
 * With `own` it serves 1,000 periodic timers of its own instead, judged
 * against one reading a pass, and sleeps DelaygateTimersNextDueAt() over
 * them.
 *
 *   sleeping_loop [seconds] [busy | own]
 *
 * Runs for `seconds` (default 10); with `busy` it polls the slots without
 * sleeping, for comparison. Prints the processor time used as a share of the time
 * that passed, how many periods ended against how many the time allows for
 * each slot, and how late each end was seen (from its deadline to the poll
 * that returned 0, in hundredths).
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 199309L /* nanosleep and clock_gettime under strict C99 */
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <delaygate/delaygate.h>

#ifdef _WIN32
#include <windows.h>
static void SleepHundredths(int32_t n) { Sleep((DWORD)n * 10); }
static double Seconds(void) { return (double)GetTickCount64() / 1000.0; }
#else
static void SleepHundredths(int32_t n) {
    struct timespec span;
    span.tv_sec = n / 100;
    span.tv_nsec = (long)(n % 100) * 10000000L;
    nanosleep(&span, NULL);
}
static double Seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}
#endif

enum {
    SLOTS = 100,
    OWN_TIMERS = 1000,
    LONGEST_SLEEP = 100 /* hundredths: wake at least once a second */
};

/* Timer i of n has a period of 5 to 300 hundredths, spread over them. */
static int n = SLOTS;
static int32_t PeriodOf(int i) { return 5 + i * 295 / (n - 1); }

static DelaygateTimer own[OWN_TIMERS]; /* zeroed: idle */

/* One pass over the timers: 1 for each that ended, in ended[i]; *due the
 * hundredths to the next deadline (-1 when none runs). The slots read the
 * clock in each poll; the program's own timers are judged against one
 * reading for the whole pass. */
static void Pass(int ownTimers, unsigned char *ended, int32_t *due) {
    int i;
    if (!ownTimers) {
        for (i = 0; i < n; ++i) {
            ended[i] = DelaygateEvery(i, PeriodOf(i)) == 0;
        }
        *due = DelaygateNextDue();
        return;
    }
    {
        const int32_t now = DelaygateNow();
        for (i = 0; i < n; ++i) {
            ended[i] = DelaygateTimerEveryAt(&own[i], PeriodOf(i), now) == 0;
        }
        *due = DelaygateTimersNextDueAt(own, n, now);
    }
}

/* The time left of timer i, to tell how late its end was seen. */
static int32_t RemainingOf(int ownTimers, int i) {
    return ownTimers ? DelaygateTimerRemaining(&own[i]) : DelaygateRemaining(i);
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    const int busy = argc > 2 && strcmp(argv[2], "busy") == 0;
    const int ownTimers = argc > 2 && strcmp(argv[2], "own") == 0;
    static long count[OWN_TIMERS];
    static unsigned char ended[OWN_TIMERS];
    long lateness[5] = {0}; /* 0, 1, 2, 3 and more hundredths late */
    long ends = 0;
    int32_t latest = 0;
    long worstMiss = 0;
    double start;
    clock_t cpuStart;
    int32_t due = -1;
    int i;

    n = ownTimers ? OWN_TIMERS : SLOTS;
    (void)ReadClock(); /* loads the time zone now, not inside the loop */
    start = Seconds();
    cpuStart = clock();
    Pass(ownTimers, ended, &due); /* arms them all */
    while (Seconds() - start < seconds) {
        Pass(ownTimers, ended, &due);
        for (i = 0; i < n; ++i) {
            if (ended[i]) {
                /* Re-armed on its phase: the time to the next deadline
                 * tells how late this end was seen. */
                const int32_t late = PeriodOf(i) - RemainingOf(ownTimers, i);
                ++lateness[late < 4 ? late : 4];
                latest = late > latest ? late : latest;
                ++count[i];
                ++ends;
            }
        }
        if (busy) {
            continue;
        }
        if (due < 0 || due > LONGEST_SLEEP) { /* -1: nothing runs */
            due = LONGEST_SLEEP;
        }
        if (due > 0) {
            SleepHundredths(due);
        }
    }
    {
        const double wall = Seconds() - start;
        const double cpu = (double)(clock() - cpuStart) / CLOCKS_PER_SEC;
        for (i = 0; i < n; ++i) {
            const long expected = (long)(wall * 100.0) / PeriodOf(i);
            const long miss = labs(count[i] - expected);
            worstMiss = miss > worstMiss ? miss : worstMiss;
        }
        printf("%s loop over %d %s, %.1f s: %ld ends; late by 0: %ld, 1: %ld, 2: %ld, 3: %ld, more: %ld "
               "hundredths; latest %ld; within one hundredth %.2f%%; counts off by at most %ld; "
               "cpu %.2f%% of wall\n",
               busy ? "busy" : "sleeping", n, ownTimers ? "own timers" : "slots", wall, ends, lateness[0], lateness[1], lateness[2],
               lateness[3], lateness[4], (long)latest,
               ends ? 100.0 * (double)(lateness[0] + lateness[1]) / (double)ends : 100.0,
               worstMiss, 100.0 * cpu / wall);
    }
    return 0;
}
