// The local time of day at which the current UTC second began, kept while
// that second lasts, so that a reading costs a clock read and a few integer
// operations instead of a local-time conversion. Shared by the platform
// clocks; any number of threads may use it at once.
#ifndef DELAYGATE_SECOND_CACHE_H
#define DELAYGATE_SECOND_CACHE_H

#include <atomic>
#include <cstdint>

#include "delaygate/delay_slots.h"
#include "time_units.h"

namespace delaygate {

// The start of a local second in hundredths of day. A leap second (second
// 60) is held at the last hundredth of second 59 for its whole length
// (kFrozen set): readings stand still instead of going back a minute.
struct SecondStart {
    static constexpr uint32_t kFrozen = 0x80000000U;
    uint32_t word;

    // Hundredths of day at hundredth `hundredth` (0..99) of this second.
    [[nodiscard]] uint32_t At(uint32_t hundredth) const {
        return (word & kFrozen) != 0 ? word & ~kFrozen : word + hundredth;
    }
};

// Local hour, minute and second (0..60) as a second's start.
SecondStart MakeSecondStart(unsigned hours, unsigned minutes, unsigned seconds);

// A seqlock over 32-bit atomics (no wider atomic is lock-free on every
// 32-bit target): a writer makes `sequence` odd, stores the key and value,
// and makes it even again; a reader accepts what it read only if it saw the
// same even `sequence` before and after. A second cannot be served with
// another second's value: the whole 64-bit key is compared, and a torn read
// is never accepted. A writer that finds another writing leaves the cache
// alone; readers never wait.
class SecondCache {
public:
    // True, with *start, when `second` is the one cached.
    bool Find(int64_t second, SecondStart* start) const {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        const uint32_t low = keyLow_.load(std::memory_order_relaxed);
        const uint32_t high = keyHigh_.load(std::memory_order_relaxed);
        const uint32_t value = value_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint32_t after = sequence_.load(std::memory_order_relaxed);
        if (before != after || (before & 1U) != 0 || before == 0 || low != Low(second) ||
            high != High(second)) {
            return false;
        }
        start->word = value;
        return true;
    }

    // The start of the latest second stored, whatever it was; false before
    // the first store.
    bool Latest(SecondStart* start) const {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        const uint32_t value = value_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before == 0 || (before & 1U) != 0 ||
            sequence_.load(std::memory_order_relaxed) != before) {
            return false;
        }
        start->word = value;
        return true;
    }

    // The start of `second`: the cached one, or convert(second), kept.
    template <typename Convert>
    SecondStart Get(int64_t second, Convert convert) {
        SecondStart start{};
        if (Find(second, &start)) {
            return start;
        }
        return Refill(second, convert);
    }

    void Store(int64_t second, SecondStart start) {
        uint32_t seen = sequence_.load(std::memory_order_relaxed);
        if ((seen & 1U) != 0 ||
            !sequence_.compare_exchange_strong(seen, seen + 1, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
            return; // another thread is storing: let it
        }
        std::atomic_thread_fence(std::memory_order_release);
        keyLow_.store(Low(second), std::memory_order_relaxed);
        keyHigh_.store(High(second), std::memory_order_relaxed);
        value_.store(start.word, std::memory_order_relaxed);
        // Even again, and never 0: 0 means nothing was ever stored.
        const uint32_t next = seen + 2 == 0 ? 2 : seen + 2;
        sequence_.store(next, std::memory_order_release);
    }

private:
    // Once a second: kept out of line so that the cached path inlines into
    // a reading as a handful of instructions.
    template <typename Convert>
    [[gnu::noinline, gnu::cold]] SecondStart Refill(int64_t second, Convert convert) {
        const SecondStart start = convert(second);
        Store(second, start);
        return start;
    }

    static uint32_t Low(int64_t second) { return static_cast<uint32_t>(second); }
    static uint32_t High(int64_t second) {
        return static_cast<uint32_t>(static_cast<uint64_t>(second) >> 32);
    }

    std::atomic<uint32_t> sequence_{0};
    std::atomic<uint32_t> keyLow_{0};
    std::atomic<uint32_t> keyHigh_{0};
    std::atomic<uint32_t> value_{0};
};

// A reading of hundredths of day split into its fields.
ClockReading ReadingOf(uint32_t hundredthsOfDay);

} // namespace delaygate

#endif
