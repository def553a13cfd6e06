// Blinks the built-in LED every half second and reports on the serial port
// every ten seconds, without ever blocking loop(): two periodic slots that
// keep their phase however late loop() comes round.
#include <delaygate.h>

enum { BLINK = 0, REPORT = 1 };

void setup() {
    pinMode(LED_BUILTIN, OUTPUT);
    Serial.begin(115200);
}

void loop() {
    static bool lit = false;
    static unsigned long blinks = 0;
    if (DelaygateEvery(BLINK, 50) == 0) { // 50 hundredths of a second
        lit = !lit;
        digitalWrite(LED_BUILTIN, lit ? HIGH : LOW);
        ++blinks;
    }
    if (DelaygateEvery(REPORT, 1000) == 0) {
        Serial.print("blinks so far: ");
        Serial.println(blinks);
    }
    // ... the sketch's other work goes here, never held up by the timers.
}
