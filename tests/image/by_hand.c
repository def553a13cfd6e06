/* The same program written by hand, as a firmware without the library
 * would: the same clock turned into hundredths of the day, and
 * `now - start >= interval` for the delay and the period (which takes no
 * midnight into account, and is not safe with interrupts). */
#include <delaygate/delaygate.h>

volatile int ends;

static uint32_t Now(void) {
    const ClockReading r = ReadClock();
    return ((uint32_t)r.hours * 60U + r.minutes) * 6000UL + r.seconds * 100U + r.hundredths;
}

int main(void) {
    uint32_t settleStart = Now();
    uint32_t blinkStart = settleStart;
    for (;;) {
        const uint32_t now = Now();
        if (now - settleStart >= 100) {
            settleStart = now;
            ++ends;
        }
        if (now - blinkStart >= 50) {
            blinkStart += 50;
            ++ends;
        }
    }
}
