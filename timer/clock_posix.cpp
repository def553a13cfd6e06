// The local time of day on POSIX systems: clock_gettime and localtime_r.
#include <atomic>
#include <cstdint>
#include <ctime>

#include "delaygate/delay_slots.h"
#include "local_reading.h"

namespace delaygate {
namespace {

constexpr long kNanosecondsPerHundredth = 10'000'000;
constexpr uint64_t kSecondsPerMinute = 60;
constexpr uint64_t kSecondsPerHour = 3600;
constexpr uint64_t kSecondsPerDay = 86400;

// The coarse clock is a plain memory read where the precise one may need a
// hardware counter. It serves only where its tick is at least as fine as
// one hundredth; otherwise readings would skip hundredths.
clockid_t PickClock() {
#ifdef CLOCK_REALTIME_COARSE
    timespec res{};
    if (clock_getres(CLOCK_REALTIME_COARSE, &res) == 0 && res.tv_sec == 0 &&
        res.tv_nsec <= kNanosecondsPerHundredth) {
        return CLOCK_REALTIME_COARSE;
    }
#endif
    return CLOCK_REALTIME;
}

// Chosen on first use. Racing first uses all choose the same clock, so a
// plain atomic does; a guarded static would tie C callers to the C++
// runtime for its lock.
constexpr int kUnchosen = -1;
std::atomic<int> chosenClock{kUnchosen};

clockid_t Clock() {
    int clock = chosenClock.load(std::memory_order_relaxed);
    if (clock == kUnchosen) {
        clock = static_cast<int>(PickClock());
        chosenClock.store(clock, std::memory_order_relaxed);
    }
    return static_cast<clockid_t>(clock);
}

// Local hour, minute and second of the latest UTC second converted, packed
// into one word so that a reader in any thread sees a consistent pair of
// key and value:
//   bits 18..63  the UTC second (low 46 bits)
//   bit  17      set once the word holds a conversion
//   bits 0..16   hour * 4096 + minute * 64 + second
// Zone rules only change on whole seconds, so a cached conversion is the
// same as a fresh one for every instant within that second.
constexpr unsigned kKeyShift = 18;
constexpr uint64_t kFilled = uint64_t{1} << 17;
constexpr uint64_t kHmsMask = kFilled - 1;
std::atomic<uint64_t> cachedSecond{0};

uint64_t Key(time_t sec) { return static_cast<uint64_t>(sec) << kKeyShift; }

uint64_t ConvertSecond(time_t sec) {
    tm local{};
    if (localtime_r(&sec, &local) == nullptr) {
        // Only for instants the C library cannot represent: fall back to
        // UTC arithmetic, which at least keeps the reading in range.
        const auto inDay = static_cast<uint64_t>(sec) % kSecondsPerDay;
        local.tm_hour = static_cast<int>(inDay / kSecondsPerHour);
        local.tm_min = static_cast<int>(inDay % kSecondsPerHour / kSecondsPerMinute);
        local.tm_sec = static_cast<int>(inDay % kSecondsPerMinute);
    }
    const auto hms = static_cast<uint64_t>(local.tm_hour) << 12 |
                     static_cast<uint64_t>(local.tm_min) << 6 |
                     static_cast<uint64_t>(local.tm_sec);
    return Key(sec) | kFilled | hms;
}

} // namespace

ClockReading LocalReading(time_t sec, long nsec) {
    uint64_t word = cachedSecond.load(std::memory_order_relaxed);
    if ((word & ~kHmsMask) != (Key(sec) | kFilled)) {
        word = ConvertSecond(sec);
        cachedSecond.store(word, std::memory_order_relaxed);
    }
    ClockReading reading{};
    reading.hours = static_cast<uint8_t>(word >> 12 & 0x1f);
    reading.minutes = static_cast<uint8_t>(word >> 6 & 0x3f);
    reading.seconds = static_cast<uint8_t>(word & 0x3f);
    reading.hundredths = static_cast<uint8_t>(nsec / kNanosecondsPerHundredth);
    return reading;
}

} // namespace delaygate

extern "C" ClockReading ReadClock(void) {
    timespec now{};
    clock_gettime(delaygate::Clock(), &now);
    return delaygate::LocalReading(now.tv_sec, now.tv_nsec);
}
