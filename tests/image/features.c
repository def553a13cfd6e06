/* own_timers.c with one more operation, chosen by FEATURE at build time:
 * what that operation alone adds to a firmware. */
#include <delaygate/delaygate.h>

/* Each build runs at most one extra operation, picked by FEATURE, once before the loop that polls
   settle and blink without end. Results go to volatile variables, so the compiler has to keep
   those stores. */
volatile int ends;
volatile int32_t seen;

/* Builds that install none of these callbacks still mention them through the void casts in main,
   which avoids unused-function warnings. */
static int32_t Clock(void) { return 0; }
static uint32_t Count(void) { return 0; }
static void Handler(int32_t what, int32_t pos, int32_t hsec) { seen = what + pos + hsec; }

int main(void) {
    static DelaygateTimer settle = DELAYGATE_TIMER_INIT;
    static DelaygateTimer blink = DELAYGATE_TIMER_INIT;
#if FEATURE == 1
    DelaygateTimerPause(&blink);
    DelaygateTimerResume(&blink);
#elif FEATURE == 2
    (void)DelaygateUseClock(Clock);
#elif FEATURE == 3
    (void)DelaygateOnMisuse(Handler);
#elif FEATURE == 4
    seen = DelaygateTimerStatus(&blink, 50, 0, DELAYGATE_POLL_EVERY);
#elif FEATURE == 5
    /* The address of settle serves as an array of one timer; blink is not in it. */
    seen = DelaygateTimersNextDueAt(&settle, 1, DelaygateNow());
#elif FEATURE == 6
    /* Two days, unlike half a day, needs the code for days. */
    seen = DelaygateTimerLong(&blink, 2 * DELAYGATE_HUNDREDTHS_PER_DAY, 0, DELAYGATE_POLL_EVERY);
#elif FEATURE == 7
    (void)DelaygateUseCountClock(Count);
#elif FEATURE == 8
    {
        uint32_t end = 0;
        (void)DelaygateUseCountClock(Count);
        seen = DelaygateTimersNextEnd(&settle, 1, &end);
    }
#endif
    (void)Clock;
    (void)Count;
    (void)Handler;
    for (;;) {
        if (DelaygateTimerPoll(&settle, 100) == 0) {
            ++ends;
        }
        if (DelaygateTimerEvery(&blink, 50) == 0) {
            ++ends;
        }
    }
}
