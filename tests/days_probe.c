/*
 * One timer of days on the build's real clock, driven by lines on standard
 * input, one answer line each: the real-clock tests run it under
 * libfaketime and move the wall clock between the lines.
 *
 *   delay H    DelaygateTimerLong with a delay of H hundredths: the status
 *   period H   the same with a period (DELAYGATE_POLL_EVERY)
 *   left       DelaygateTimerRemaining
 *   due        DelaygateTimersNextDueAt(&timer, 1, DelaygateNow())
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <delaygate/delaygate.h>

int main(void) {
    static DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    char line[64];
    while (fgets(line, sizeof line, stdin) != NULL) {
        long answer = 0;
        if (strncmp(line, "delay ", 6) == 0) {
            answer = DelaygateTimerLong(&timer, (int32_t)strtol(line + 6, NULL, 10), 0, 0);
        } else if (strncmp(line, "period ", 7) == 0) {
            answer = DelaygateTimerLong(&timer, (int32_t)strtol(line + 7, NULL, 10), 0,
                                        DELAYGATE_POLL_EVERY);
        } else if (strncmp(line, "left", 4) == 0) {
            answer = DelaygateTimerRemaining(&timer);
        } else if (strncmp(line, "due", 3) == 0) {
            answer = DelaygateTimersNextDueAt(&timer, 1, DelaygateNow());
        } else {
            (void)fprintf(stderr, "days_probe: unknown command %s", line);
            return 2;
        }
        printf("%ld\n", answer);
        (void)fflush(stdout);
    }
    return 0;
}
