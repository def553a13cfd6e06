/* The size programs' firmware without delaygate: the same loop, reading
 * the same clock, with no timer. What the library adds is measured
 * against it. */
#include <delaygate/delaygate.h>

volatile int ends;

int main(void) {
    for (;;) {
        if (ReadClock().hundredths == 0) {
            ++ends;
        }
    }
}
