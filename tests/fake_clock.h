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
// Every reading from now on gives the time `t` hundredths after midnight
// of day 0: its time of day, and where the fake keeps a date (the time
// base of fake_dated_base.cpp) its day as well.
void SetSince(uint64_t t);
// The day the readings fall on (0 until set), and the same set alone.
int32_t Day();
void SetDay(int32_t day);
// The next reading still gives the current time; the ones after it give t
// (the same day). Lets one poll see the clock move between its two
// readings.
void MoveAfterNextRead(uint32_t t);
// The same to the time `t` after midnight of day 0, day and time of day.
void MoveSinceAfterNextRead(uint64_t t);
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
// Called in the loading thread after every load of a timer's word or of
// the library's own, with its address (nullptr: none), in the library
// built beside this clock: a test holds a thread between a load and the
// compare-and-swap that follows it here.
void SetLoadHook(void (*hook)(const uint32_t* word));

} // namespace fakeclock

#endif
