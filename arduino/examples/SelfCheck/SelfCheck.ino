// Counts the ends of three periodic slots (0.1 s, 0.25 s and 1 s) over
// three seconds timed by a fourth, prints the counts and whether they came
// out exact, then stops. Open the serial monitor at 115200 baud.
#include <delaygate.h>
#if defined(__AVR__)
#include <avr/sleep.h>
#endif

const int32_t kPeriods[] = {10, 25, 100}; // hundredths of a second
const int kCount = 3;
const int32_t kWindow = 300;              // three seconds
const int32_t kWindowSlot = 3;

void setup() {
    Serial.begin(115200);
    // Arm every slot within one hundredth, so that they share one phase.
    for (;;) {
        const unsigned long before = millis();
        for (int i = 0; i < kCount; ++i) {
            DelaygateEvery(i, kPeriods[i]);
        }
        DelaygateEvery(kWindowSlot, kWindow);
        if (millis() / 10 == before / 10) {
            break;
        }
        for (int i = 0; i <= kWindowSlot; ++i) {
            DelaygateEvery(i, 0); // straddled a hundredth: cancel, try again
        }
    }
    long ends[kCount] = {0};
    while (DelaygateEvery(kWindowSlot, kWindow) != 0) {
        for (int i = 0; i < kCount; ++i) {
            ends[i] += DelaygateEvery(i, kPeriods[i]) == 0 ? 1 : 0;
        }
    }
    // The window's end is every slot's end too: count the ones not yet seen.
    for (int i = 0; i < kCount; ++i) {
        ends[i] += DelaygateEvery(i, kPeriods[i]) == 0 ? 1 : 0;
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
    Serial.println(exact ? "SelfCheck: exact" : "SelfCheck: WRONG");
    Serial.flush();
}

void loop() {
#if defined(__AVR__)
    // Done: sleep for good (an emulator ends its run here).
    noInterrupts();
    sleep_mode();
#endif
}
