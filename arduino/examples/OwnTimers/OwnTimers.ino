// Timers of the sketch's own, no numbered slots: each pass of the loop
// reads the clock once (DelaygateNow) and judges every timer against that
// reading. Three periodic timers (0.1, 0.25 and 0.4 s) are counted over
// two seconds timed by a fourth; the counts and whether they came out exact
// are printed, then the sketch stops. Serial monitor at 115200 baud.
#include <delaygate.h>
#if defined(__AVR__)
#include <avr/sleep.h>
#endif

const int kCount = 3;
const int32_t kPeriods[kCount] = {10, 25, 40}; // hundredths of a second
const int32_t kWindow = 200;                   // two seconds

DelaygateTimer timers[kCount]; // all-zero: idle, no set-up needed
DelaygateTimer window = DELAYGATE_TIMER_INIT;

void setup() {
    Serial.begin(115200);
    // One reading arms them all: they share one phase.
    int32_t now = DelaygateNow();
    for (int i = 0; i < kCount; ++i) {
        DelaygateTimerEveryAt(&timers[i], kPeriods[i], now);
    }
    DelaygateTimerEveryAt(&window, kWindow, now);
    long ends[kCount] = {0};
    for (;;) {
        now = DelaygateNow(); // one reading per pass
        const bool last = DelaygateTimerEveryAt(&window, kWindow, now) == 0;
        for (int i = 0; i < kCount; ++i) {
            ends[i] += DelaygateTimerEveryAt(&timers[i], kPeriods[i], now) == 0 ? 1 : 0;
        }
        if (last) {
            break;
        }
    }
    bool exact = true;
    for (int i = 0; i < kCount; ++i) {
        const long expected = kWindow / kPeriods[i];
        Serial.print("period ");
        Serial.print(kPeriods[i]);
        Serial.print(": ");
        Serial.print(ends[i]);
        Serial.print(" ends, expected ");
        Serial.println(expected);
        exact = exact && ends[i] == expected;
    }
    Serial.println(exact ? "OwnTimers: exact" : "OwnTimers: WRONG");
    Serial.flush();
}

void loop() {
#if defined(__AVR__)
    // Done: sleep for good (an emulator ends its run here).
    noInterrupts();
    sleep_mode();
#endif
}
