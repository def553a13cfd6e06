/* The same program as own_timers.c, polling numbered slot 0 instead. */
#include <delaygate/delaygate.h>

volatile int ends;

int main(void) {
    for (;;) {
        if (Delaygate(0, 100) == 0) {
            ++ends;
        }
    }
}
