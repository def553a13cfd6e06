/*
 * Polls the table from a SIGALRM handler, every millisecond, while the main
 * loop keeps calling localtime_r for a second. In the steady time base a
 * poll takes no lock, so this ends; where a poll converts local time, the
 * handler can interrupt localtime_r holding the C library's zone lock and
 * wait on it for ever (the test's time limit catches that).
 */
/* NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): a feature-test macro */
#define _POSIX_C_SOURCE 200809L

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <delaygate/delaygate.h>

static volatile sig_atomic_t handled;

static void OnAlarm(int signal) {
    int32_t pos = 0;
    (void)signal;
    for (pos = 0; pos < 10; ++pos) {
        (void)Delaygate(pos, 3);
        (void)DelaygateEvery(50 + pos, 2);
    }
    (void)DelaygateNextDue();
    ++handled;
}

static double Seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(void) {
    struct sigaction action;
    struct itimerval every;
    long conversions = 0;
    const double start = Seconds();
    memset(&action, 0, sizeof action);
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, NULL);
    memset(&every, 0, sizeof every);
    every.it_interval.tv_usec = 1000;
    every.it_value.tv_usec = 1000;
    setitimer(ITIMER_REAL, &every, NULL);
    while (Seconds() - start < 1.0) {
        /* A new second for every call, so that the C library converts each. */
        const time_t when = (time_t)(1797156000 + conversions);
        struct tm local;
        localtime_r(&when, &local);
        ++conversions;
    }
    memset(&every, 0, sizeof every);
    setitimer(ITIMER_REAL, &every, NULL);
    printf("%ld local-time conversions, %ld polling signals handled\n", conversions,
           (long)handled);
    return handled > 0 ? 0 : 1;
}
