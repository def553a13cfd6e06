#include "fake_clock.h"

#include <atomic>

#include "delaygate/delay_slots.h"

namespace {
// Atomic so that the thread tests may read it from many threads while one
// sets it; the single-thread tests see no difference.
std::atomic<uint32_t> now{0};
std::atomic<uint32_t> later{0};
std::atomic<bool> moving{false};
std::atomic<int> reads{0};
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

int TakeReadCount() { return reads.exchange(0); }

} // namespace fakeclock

extern "C" ClockReading ReadClock(void) {
    const uint32_t t = now;
    ClockReading reading{};
    reading.hundredths = static_cast<uint8_t>(t % 100);
    reading.seconds = static_cast<uint8_t>(t / 100 % 60);
    reading.minutes = static_cast<uint8_t>(t / 6000 % 60);
    reading.hours = static_cast<uint8_t>(t / 360000);
    ++reads;
    if (moving.exchange(false)) {
        now = later.load();
    }
    return reading;
}
