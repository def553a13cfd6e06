// Blinking every half second on one timer of the sketch's own.
#include <delaygate.h>

void setup() {
    pinMode(LED_BUILTIN, OUTPUT);
}

void loop() {
    static bool lit = false;
    static DelaygateTimer blink;
    if (DelaygateTimerEvery(&blink, 50) == 0) {
        lit = !lit;
        digitalWrite(LED_BUILTIN, lit ? HIGH : LOW);
    }
}
