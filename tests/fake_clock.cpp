#include "fake_clock.h"

#include "delaygate/delay_slots.h"

namespace {
uint32_t now;
uint32_t later;
bool moving;
int reads;
} // namespace

namespace fakeclock {

void Set(uint32_t t) {
    now = t;
    moving = false;
}

void MoveAfterNextRead(uint32_t t) {
    later = t;
    moving = true;
}

int TakeReadCount() {
    const int count = reads;
    reads = 0;
    return count;
}

} // namespace fakeclock

extern "C" ClockReading ReadClock(void) {
    ClockReading reading{};
    reading.hundredths = static_cast<uint8_t>(now % 100);
    reading.seconds = static_cast<uint8_t>(now / 100 % 60);
    reading.minutes = static_cast<uint8_t>(now / 6000 % 60);
    reading.hours = static_cast<uint8_t>(now / 360000);
    ++reads;
    if (moving) {
        now = later;
        moving = false;
    }
    return reading;
}
