// The blink sketches' common part, with no clock: the LED toggles when a
// register that nothing sets says so. What a timer adds to a sketch is
// measured against this one.
void setup() {
    pinMode(LED_BUILTIN, OUTPUT);
}

void loop() {
    static bool lit = false;
    if (GPIOR0 != 0) {
        lit = !lit;
        digitalWrite(LED_BUILTIN, lit ? HIGH : LOW);
    }
}
