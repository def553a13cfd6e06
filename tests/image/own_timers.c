/* A program that polls a timer of its own and nothing else: it must not
 * link the numbered table. Compared in size with numbered_slot.c. */
#include <delaygate/delaygate.h>

volatile int ends;

int main(void) {
    static DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    for (;;) {
        if (DelaygateTimerPoll(&timer, 100) == 0) {
            ++ends;
        }
    }
}
