// Pause and resume that keep the time left. A quarter-second periodic timer
// runs for a second, is paused for a second and resumed for a second, each
// second timed by a second timer; each pass reads the clock once. The ends
// of each second are printed (4, then 0 while paused, then 4 on the same
// phase) and whether they came out exact, then the sketch stops. Serial
// monitor at 115200 baud.
#include <delaygate.h>
#if defined(__AVR__)
#include <avr/sleep.h>
#endif

const int32_t kTick = 25;    // hundredths of a second
const int32_t kSecond = 100;
const long kExpected[3] = {4, 0, 4};

DelaygateTimer tick;   // all-zero: idle, no set-up needed
DelaygateTimer second;

void setup() {
    Serial.begin(115200);
    int32_t now = DelaygateNow();
    DelaygateTimerEveryAt(&tick, kTick, now);
    DelaygateTimerPollAt(&second, kSecond, now);
    long ends[3] = {0};
    bool pausedWhenItShould = true;
    int phase = 0;
    while (phase < 3) {
        now = DelaygateNow(); // one reading per pass
        // Paused, the tick answers -1 and keeps its quarter second.
        ends[phase] += DelaygateTimerEveryAt(&tick, kTick, now) == 0 ? 1 : 0;
        if (DelaygateTimerPollAt(&second, kSecond, now) != 0) {
            continue;
        }
        ++phase;
        if (phase == 1) {
            DelaygateTimerPauseAt(&tick, now);
            pausedWhenItShould = DelaygateTimerPaused(&tick) == -1;
        } else if (phase == 2) {
            DelaygateTimerResumeAt(&tick, now);
        }
        DelaygateTimerPollAt(&second, kSecond, now); // the next second
    }
    bool exact = pausedWhenItShould;
    for (int i = 0; i < 3; ++i) {
        Serial.print("PauseResume second ");
        Serial.print(i + 1);
        Serial.print(": ");
        Serial.print(ends[i]);
        Serial.print(" ends, expected ");
        Serial.println(kExpected[i]);
        exact = exact && ends[i] == kExpected[i];
    }
    Serial.println(exact ? "PauseResume: exact" : "PauseResume: WRONG");
    Serial.flush();
}

void loop() {
#if defined(__AVR__)
    // Done: sleep for good (an emulator ends its run here).
    noInterrupts();
    sleep_mode();
#endif
}
