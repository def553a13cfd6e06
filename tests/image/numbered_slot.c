/* The same program as own_timers.c, on numbered slots 0 and 1 instead. */
#include <delaygate/delaygate.h>

volatile int ends;

int main(void) {
    for (;;) {
        if (Delaygate(0, 100) == 0) {
            ++ends;
        }
        if (DelaygateEvery(1, 50) == 0) {
            ++ends;
        }
    }
}
