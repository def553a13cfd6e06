// The local time of day at which the current UTC second began, kept while
// that second lasts, so that a reading costs a clock read and a few integer
// operations instead of a local-time conversion. Shared by the platform
// clocks; any number of threads may use it at once.
#ifndef DELAYGATE_SECOND_CACHE_H
#define DELAYGATE_SECOND_CACHE_H

#include <atomic>
#include <cstdint>

#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "time_units.h"

namespace delaygate {

// The start of a local second as a dated reading (clock_seam.h): the
// hundredths of day and the day of the 32-day cycle. A leap second (second
// 60) is held at the last hundredth of second 59 for its whole length
// (kFrozen set): readings stand still instead of going back a minute.
struct SecondStart {
    static constexpr uint32_t kFrozen = 0x80000000U;
    uint32_t word;

    // The dated reading at hundredth `hundredth` (0..99) of this second. A
    // second starts at most 99 hundredths before the day's end, so the
    // time of day never runs into the day's bits.
    [[nodiscard]] uint32_t At(uint32_t hundredth) const {
        return (word & kFrozen) != 0 ? word & ~kFrozen : word + hundredth;
    }
};

// Local hour, minute and second (0..60) of day `day` (any count of days:
// consecutive dates must have consecutive counts) as a second's start.
SecondStart MakeSecondStart(unsigned hours, unsigned minutes, unsigned seconds, uint32_t day);

// Where a test may hold a thread between two steps of the cache; the
// library's own cache pauses nowhere.
struct NoPause {
    static void ReaderAfterKey() {}
    static void WriterAfterKey() {}
};

// A seqlock over 32-bit atomics (no wider atomic is lock-free on every
// 32-bit target): a writer makes `sequence` odd, stores the key and value,
// and makes it even again; a reader accepts what it read only if it saw the
// same even `sequence` before and after. A second cannot be served with
// another second's value: the whole 64-bit key is compared, and a torn read
// is never accepted. A writer that finds another writing leaves the cache
// alone; readers never wait.
//
// Ordering is by acquire loads and release stores alone, no standalone
// fences, so that ThreadSanitizer sees it: a reader that loads any value a
// writer stored also sees that writer's odd `sequence` in its second load.
template <typename Pause = NoPause>
class BasicSecondCache {
public:
    // True, with *start, when `second` is the one cached.
    bool Find(int64_t second, SecondStart* start) const {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        const uint32_t low = keyLow_.load(std::memory_order_acquire);
        const uint32_t high = keyHigh_.load(std::memory_order_acquire);
        Pause::ReaderAfterKey();
        const uint32_t value = value_.load(std::memory_order_acquire);
        const uint32_t after = sequence_.load(std::memory_order_relaxed);
        if (before != after || (before & 1U) != 0 || before == 0 || low != Low(second) ||
            high != High(second)) {
            return false;
        }
        start->word = value;
        return true;
    }

    // The start of the latest second stored (midnight before any). Never
    // fails, not even while another thread stores: it has a word of its own.
    [[nodiscard]] SecondStart Latest() const {
        return SecondStart{latest_.load(std::memory_order_acquire)};
    }

    // The start of `second`: the cached one, or convert(second), kept.
    // present() gives the clock's current second, asked for only when the
    // cache holds a later second than this one (see Store).
    template <typename Convert, typename Present>
    SecondStart Get(int64_t second, Convert convert, Present present) {
        SecondStart start{};
        if (Find(second, &start)) {
            return start;
        }
        return Refill(second, convert, present);
    }

    // Keeps `start` as the start of `second`, unless that would put an
    // older second over a newer one: a refill that stalled between its
    // conversion and this store is stale once the present has reached the
    // cached second. An older second whose present lies before the cached
    // one is the clock set back, and is kept.
    template <typename Present>
    void Store(int64_t second, SecondStart start, Present present) {
        uint32_t seen = sequence_.load(std::memory_order_relaxed);
        if ((seen & 1U) != 0 ||
            !sequence_.compare_exchange_strong(seen, seen + 1, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
            return; // another thread is storing: let it
        }
        // Only writers store the key, one at a time: these loads see the
        // last writer's key.
        const auto cached = static_cast<int64_t>(
            uint64_t{keyHigh_.load(std::memory_order_relaxed)} << 32 |
            keyLow_.load(std::memory_order_relaxed));
        const bool stale = seen != 0 && second < cached && present() >= cached;
        if (!stale) {
            keyLow_.store(Low(second), std::memory_order_release);
            keyHigh_.store(High(second), std::memory_order_release);
            Pause::WriterAfterKey();
            value_.store(start.word, std::memory_order_release);
            latest_.store(start.word, std::memory_order_release);
        }
        // Even again, and never 0: 0 means nothing was ever stored.
        const uint32_t next = seen + 2 == 0 ? 2 : seen + 2;
        sequence_.store(next, std::memory_order_release);
    }

private:
    // Once a second: kept out of line so that the cached path inlines into
    // a reading as a handful of instructions.
    template <typename Convert, typename Present>
    [[gnu::noinline, gnu::cold]] SecondStart Refill(int64_t second, Convert convert,
                                                   Present present) {
        const SecondStart start = convert(second);
        Store(second, start, present);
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
    std::atomic<uint32_t> latest_{0};
};

using SecondCache = BasicSecondCache<>;

} // namespace delaygate

#endif
