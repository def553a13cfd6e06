/*
 * A polling loop with three delay slots: a 0.2 s tick, a 0.5 s tick and a
 * one-second stop. The loop never blocks on a timer; it naps a millisecond
 * per pass only to spare the processor. Prints what fired and exits 0.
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

enum { FAST = 0, SLOW = 1, STOP = 2 };

int main(void) {
    int fastTicks = 0;
    int slowTicks = 0;
    Delaygate(STOP, 100); /* arm the stop first: it runs while the others tick */
    for (;;) {
        if (Delaygate(FAST, 20) == 0) {
            ++fastTicks;
        }
        if (Delaygate(SLOW, 50) == 0) {
            ++slowTicks;
        }
        if (Delaygate(STOP, 100) == 0) {
            break;
        }
        Nap();
    }
    printf("one second: %d ticks of 0.2 s, %d ticks of 0.5 s\n", fastTicks, slowTicks);
    return fastTicks >= 3 && slowTicks >= 1 ? 0 : 1;
}
