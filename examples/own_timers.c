/*
 * A polling loop with timers of its own instead of numbered slots: a
 * 0.2 s tick, a 0.5 s tick and a one-second stop, each a DelaygateTimer in
 * the program's storage (zero: idle, no set-up). Each pass reads the clock
 * once and judges every timer against that reading. Prints what fired and
 * exits 0.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 199309L /* nanosleep under strict C99 */
#endif

#include <stdio.h>

#include <delaygate/delaygate.h>

#ifdef _WIN32
#include <windows.h>
static void Nap(void) { Sleep(1); }
#else
#include <time.h>
static void Nap(void) {
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, NULL);
}
#endif

int main(void) {
    DelaygateTimer fast = DELAYGATE_TIMER_INIT;
    DelaygateTimer slow = DELAYGATE_TIMER_INIT;
    DelaygateTimer stop = DELAYGATE_TIMER_INIT;
    int fastTicks = 0;
    int slowTicks = 0;
    int32_t now = DelaygateNow();
    DelaygateTimerPollAt(&stop, 100, now); /* arm the stop first */
    for (;;) {
        now = DelaygateNow(); /* one reading for the whole pass */
        if (DelaygateTimerEveryAt(&fast, 20, now) == 0) {
            ++fastTicks;
        }
        if (DelaygateTimerEveryAt(&slow, 50, now) == 0) {
            ++slowTicks;
        }
        if (DelaygateTimerPollAt(&stop, 100, now) == 0) {
            break;
        }
        Nap();
    }
    printf("one second: %d ticks of 0.2 s, %d ticks of 0.5 s\n", fastTicks, slowTicks);
    return fastTicks >= 4 && slowTicks >= 1 ? 0 : 1;
}
