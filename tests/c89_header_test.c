/* The public header compiles as strict C89 with every warning an error,
 * and its inline common case agrees with the library's own functions. */
#include <delaygate/delaygate.h>

#include <stdio.h>

int main(void) {
    DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    int32_t (*exported)(DelaygateTimer *, int32_t, int32_t) = &DelaygateTimerPollAt;
    const int32_t now = DelaygateNow();
    int failures = 0;
    if (DelaygateTimerPollAt(&timer, 360000, now) != -1) {
        puts("a one-hour delay did not start");
        ++failures;
    }
    if (DelaygateTimerPollAt(&timer, 360000, now) != -1 || exported(&timer, 360000, now) != -1) {
        puts("a running delay did not answer -1, inline or exported");
        ++failures;
    }
    if (DelaygateTimerStatus(&timer, 360000, now, DELAYGATE_POLL_AT) != DELAYGATE_STATUS_RUNNING) {
        puts("the status of a running delay is not RUNNING");
        ++failures;
    }
    if (DelaygateTimerPollAt(&timer, 0, now) != 0 || DelaygateTimerRemainingAt(&timer, now) != 0) {
        puts("a cancel went the inline way");
        ++failures;
    }
    printf("%d passed, %d failed\n", 4 - failures, failures);
    return failures == 0 ? 0 : 1;
}
