// Blinking every half second, written by hand over millis().
void setup() {
    pinMode(LED_BUILTIN, OUTPUT);
}

void loop() {
    static bool lit = false;
    static unsigned long last = 0;
    if (millis() - last >= 500) {
        last += 500;
        lit = !lit;
        digitalWrite(LED_BUILTIN, lit ? HIGH : LOW);
    }
}
