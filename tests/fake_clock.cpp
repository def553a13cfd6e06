#include "fake_clock.h"

#include <atomic>

#include "delaygate/delaygate.h"

namespace {
// Atomic so that the thread tests may read it from many threads while one
// sets it; the single-thread tests see no difference.
std::atomic<uint32_t> now{0};
std::atomic<int32_t> day{0};
std::atomic<uint32_t> later{0};
std::atomic<int32_t> laterDay{0};
std::atomic<int> readsBeforeMove{0}; // 0: no move pending
std::atomic<int> reads{0};
std::atomic<void (*)()> readHook{nullptr};
std::atomic<void (*)(const uint32_t*)> loadHook{nullptr};
thread_local std::vector<uint32_t> threadReadings;
} // namespace

namespace fakeclock {

void Set(uint32_t t) {
    readsBeforeMove = 0;
    now = t;
}

constexpr uint64_t kDay = 8640000;

void SetSince(uint64_t t) {
    day = static_cast<int32_t>(t / kDay);
    Set(static_cast<uint32_t>(t % kDay));
}

void MoveSinceAfterNextRead(uint64_t t) {
    MoveAfterNextRead(static_cast<uint32_t>(t % kDay));
    laterDay = static_cast<int32_t>(t / kDay);
}

int32_t Day() { return day; }

void SetDay(int32_t d) { day = d; }

void MoveAfterNextRead(uint32_t t) { MoveAfterReads(1, t); }

void MoveAfterReads(int count, uint32_t t) {
    later = t;
    laterDay = day.load();
    readsBeforeMove = count;
}

int TakeReadCount() { return reads.exchange(0); }

std::vector<uint32_t> TakeThreadReadings() {
    std::vector<uint32_t> taken;
    taken.swap(threadReadings);
    return taken;
}

void SetReadHook(void (*hook)()) { readHook = hook; }

void SetLoadHook(void (*hook)(const uint32_t* word)) { loadHook = hook; }

} // namespace fakeclock

extern "C" ClockReading ReadClock(void) {
    const uint32_t t = now;
    ClockReading reading{};
    reading.hundredths = static_cast<uint8_t>(t % 100);
    reading.seconds = static_cast<uint8_t>(t / 100 % 60);
    reading.minutes = static_cast<uint8_t>(t / 6000 % 60);
    reading.hours = static_cast<uint8_t>(t / 360000);
    ++reads;
    threadReadings.push_back(t);
    // The reading that takes the pending count to 0 is the last one at the
    // old time.
    int pending = readsBeforeMove.load();
    while (pending > 0 && !readsBeforeMove.compare_exchange_weak(pending, pending - 1)) {
    }
    if (pending == 1) {
        now = later.load();
        day = laterDay.load();
    }
    if (void (*hook)() = readHook.load()) {
        hook();
    }
    return reading;
}

// The library's load seam, where it is built beside this clock.
extern "C" void FakeClockAfterLoad(const uint32_t* word) {
    if (void (*hook)(const uint32_t*) = loadHook.load()) {
        hook(word);
    }
}
