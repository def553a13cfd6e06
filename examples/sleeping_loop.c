/*
 * A polling loop that serves 100 delay slots and, between passes, sleeps
 * until the next deadline: DelaygateNextDue() hundredths. It wakes on time
 * and spends almost no processor time waiting.
 *
 *   sleeping_loop [seconds] [busy]
 *
 * Runs for `seconds` (default 10); with `busy` it polls without sleeping,
 * for comparison. Prints how many delays ended, how late each end was seen
 * (from its deadline to the poll that returned 0, in hundredths), and the
 * processor time used as a share of the time that passed.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 199309L /* nanosleep and clock_gettime under strict C99 */
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <delaygate/delay_slots.h>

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

enum { SLOTS = 100, DAY = 8640000 };

static int32_t Now(void) { return ClockHundredths(ReadClock()); }

/* Slot i waits 5 to 300 hundredths, spread over the slots. */
static int32_t DelayOf(int i) { return 5 + i * 295 / (SLOTS - 1); }

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    const int busy = argc > 2 && strcmp(argv[2], "busy") == 0;
    int32_t deadline[SLOTS];
    long lateness[5] = {0}; /* 0, 1, 2, 3 and more hundredths late */
    long ends = 0;
    int32_t latest = 0;
    const double start = Seconds();
    const clock_t cpuStart = clock();
    int i;

    for (i = 0; i < SLOTS; ++i) {
        deadline[i] = Now() + DelayOf(i); /* the arming poll reads no earlier */
        Delaygate(i, DelayOf(i));
    }
    while (Seconds() - start < seconds) {
        for (i = 0; i < SLOTS; ++i) {
            if (Delaygate(i, DelayOf(i)) == 0) {
                const int32_t late = ((Now() - deadline[i]) % DAY + DAY) % DAY;
                ++lateness[late < 4 ? late : 4];
                latest = late > latest ? late : latest;
                ++ends;
                deadline[i] = Now() + DelayOf(i);
                Delaygate(i, DelayOf(i)); /* the next period starts now */
            }
        }
        if (!busy) {
            const int32_t due = DelaygateNextDue();
            if (due > 0) {
                SleepHundredths(due);
            }
        }
    }
    {
        const double wall = Seconds() - start;
        const double cpu = (double)(clock() - cpuStart) / CLOCKS_PER_SEC;
        printf("%s loop, %.1f s: %ld ends; late by 0: %ld, 1: %ld, 2: %ld, 3: %ld, more: %ld "
               "hundredths; latest %ld; within one hundredth %.2f%%; cpu %.2f%% of wall\n",
               busy ? "busy" : "sleeping", wall, ends, lateness[0], lateness[1], lateness[2],
               lateness[3], lateness[4], (long)latest,
               ends ? 100.0 * (double)(lateness[0] + lateness[1]) / (double)ends : 100.0,
               100.0 * cpu / wall);
    }
    return 0;
}
