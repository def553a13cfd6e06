// What the Arduino clock needs of <Arduino.h>, for testing it on a host:
// the test defines millis().
#ifndef DELAYGATE_TESTS_ARDUINO_STUB_H
#define DELAYGATE_TESTS_ARDUINO_STUB_H

extern "C" unsigned long millis(void);

#endif
