// A clock the tests set by hand. It replaces the platform clock at link
// time, so the library itself carries no test hooks.
#ifndef DELAYGATE_TESTS_FAKE_CLOCK_H
#define DELAYGATE_TESTS_FAKE_CLOCK_H

#include <cstdint>
#include <vector>

namespace fakeclock {

// Hundredths since midnight of h:m:s.hh, for readable test tables.
constexpr uint32_t At(uint32_t h, uint32_t m, uint32_t s, uint32_t hh = 0) {
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

// Every reading from now on gives t (0..8639999).
void Set(uint32_t t);
// The next reading still gives the current time; the ones after it give t.
// Lets one poll see the clock move between its two readings.
void MoveAfterNextRead(uint32_t t);
// After `count` more readings, from any threads, the clock gives t: with
// several threads polling, the move falls between any two of their steps.
void MoveAfterReads(int count, uint32_t t);
// Readings taken since the last call.
int TakeReadCount();
// The values of the readings this thread took since its last call.
std::vector<uint32_t> TakeThreadReadings();
// Called in the reading thread after every reading (nullptr: none). A test
// holds a thread between two steps of a poll here.
void SetReadHook(void (*hook)());

} // namespace fakeclock

#endif
