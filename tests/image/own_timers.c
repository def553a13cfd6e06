/* A program with one delay and one period on timers of its own, and no
 * other operation: it must link no numbered table, and none of the code
 * of the operations it does not call (features.c adds each in turn).
 * Compared in size with numbered_slot.c and by_hand.c. */
#include <delaygate/delaygate.h>

volatile int ends;

int main(void) {
    static DelaygateTimer settle = DELAYGATE_TIMER_INIT;
    static DelaygateTimer blink = DELAYGATE_TIMER_INIT;
    for (;;) {
        if (DelaygateTimerPoll(&settle, 100) == 0) {
            ++ends;
        }
        if (DelaygateTimerEvery(&blink, 50) == 0) {
            ++ends;
        }
    }
}
