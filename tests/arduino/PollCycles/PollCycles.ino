// What one poll of a running timer costs on this board, in CPU cycles
// counted by Timer1 at the full clock: a millis() read, a timer of the
// sketch's own (a delay and a period), and a numbered slot. Each is the
// least of many tries, so that no interrupt counts; under simavr the count
// is exact. Prints one line and stops.
#include <delaygate.h>
#include <avr/sleep.h>

namespace {

DelaygateTimer oneShot;
DelaygateTimer period;
volatile int32_t sink;

// Cycles of f(), less those of reading the counter, as the least of 64.
template <typename F>
uint16_t Cycles(F f) {
    uint16_t least = 0xFFFF;
    for (int k = 0; k < 64; ++k) {
        const uint16_t before = TCNT1;
        f();
        const uint16_t after = TCNT1;
        const uint16_t spent = after - before;
        least = spent < least ? spent : least;
    }
    return least;
}

void Report(const char* name, uint16_t cycles, uint16_t empty) {
    Serial.print(name);
    Serial.print(' ');
    Serial.print(cycles - empty);
    Serial.print(' ');
}

} // namespace

void setup() {
    Serial.begin(115200);
    TCCR1A = 0;
    TCCR1B = _BV(CS10); // Timer1 counts every CPU cycle
    // Long delays, all running throughout.
    DelaygateTimerPoll(&oneShot, 360000);
    DelaygateTimerEvery(&period, 360000);
    Delaygate(0, 360000);
    const uint16_t empty = Cycles([] {});
    Serial.print("poll cycles: ");
    Report("millis", Cycles([] { sink = static_cast<int32_t>(millis()); }), empty);
    Report("clock", Cycles([] { sink = DelaygateSteadyClock(); }), empty);
    Report("own-delay", Cycles([] { sink = DelaygateTimerPoll(&oneShot, 360000); }), empty);
    Report("own-period", Cycles([] { sink = DelaygateTimerEvery(&period, 360000); }), empty);
    Report("slot", Cycles([] { sink = Delaygate(0, 360000); }), empty);
    Serial.println();
    Serial.flush();
}

void loop() {
    noInterrupts();
    sleep_mode();
}
