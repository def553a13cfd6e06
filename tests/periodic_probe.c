/*
 * Polls one periodic slot (DelaygateEvery) every millisecond for a while
 * and prints how many periods ended: the real-clock tests run it under
 * libfaketime to see what a change of the wall clock does to a periodic
 * job in each time base.
 *
 *   periodic_probe SECONDS PERIOD
 *
 * SECONDS is measured on CLOCK_MONOTONIC, which the tests leave real.
 */
/* NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): a feature-test macro */
#define _POSIX_C_SOURCE 199309L

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <delaygate/delaygate.h>

static double Seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    const struct timespec millisecond = {0, 1000000L};
    double seconds = 0.0;
    int32_t period = 0;
    double start = 0.0;
    long ends = 0;
    if (argc != 3) {
        (void)fputs("usage: periodic_probe SECONDS PERIOD\n", stderr);
        return 2;
    }
    seconds = strtod(argv[1], NULL);
    period = (int32_t)strtol(argv[2], NULL, 10);
    start = Seconds();
    if (DelaygateEvery(0, period) != -1) {
        (void)fputs("periodic_probe: the slot did not arm\n", stderr);
        return 1;
    }
    while (Seconds() - start < seconds) {
        if (DelaygateEvery(0, period) == 0) {
            ++ends;
        }
        nanosleep(&millisecond, NULL);
    }
    printf("%ld\n", ends);
    return 0;
}
