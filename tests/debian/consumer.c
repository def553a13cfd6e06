/* Uses the installed library: a timer of its own and a numbered slot, both
 * armed for an hour, must run; prints the version and the time base. */
#include <stdio.h>

#include <delaygate/delaygate.h>

int main(void) {
    DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    const int running = DelaygateTimerPoll(&timer, 360000) == -1 && Delaygate(0, 360000) == -1;
    printf("delaygate %s, %d slots, %s time base: %s\n", DELAYGATE_VERSION_STRING, DELAYGATE_SLOT_COUNT,
           DELAYGATE_TIME_BASE_NAME, running ? "ok" : "FAILED");
    return running ? 0 : 1;
}
