// The clock's per-second cache: each of its races forced by holding one
// thread between two steps, and readers that hit it while a writer stores.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "hold.h"
#include "second_cache.h"

namespace {

using delaygate::BasicSecondCache;
using delaygate::SecondStart;

Hold* activeHold = nullptr;

// Pauses at the cache's seams when a test holds a thread there.
struct TestPause {
    static void ReaderAfterKey() { activeHold->Point(); }
    static void WriterAfterKey() { activeHold->Point(); }
};
using Cache = BasicSecondCache<TestPause>;

// A distinct start for each second, as a conversion would give.
SecondStart StartOf(int64_t second) {
    return SecondStart{static_cast<uint32_t>(second % 86400) * 100};
}

constexpr int64_t kFirst = 1797156000;  // any two neighbouring seconds
constexpr int64_t kSecond = kFirst + 1;

class SecondCacheRace : public ::testing::Test {
protected:
    void SetUp() override { activeHold = &hold_; }
    void TearDown() override { activeHold = nullptr; }

    // The clock's present second, as the cache asks for it.
    auto Present() {
        return [this] { return present_; };
    }
    void SetPresent(int64_t second) { present_ = second; }
    void Store(int64_t second) { cache_.Store(second, StartOf(second), Present()); }
    // What Find says of `second`: its start, or -1 for a miss.
    int64_t Found(int64_t second) {
        SecondStart start{};
        return cache_.Find(second, &start) ? int64_t{start.word} : -1;
    }
    [[nodiscard]] uint32_t Latest() const { return cache_.Latest().word; }
    Cache& cache() { return cache_; }
    Hold& hold() { return hold_; }

private:
    int64_t present_ = kSecond;
    Hold hold_;
    Cache cache_;
};

TEST_F(SecondCacheRace, ReaderNeverAcceptsAKeyAndAValueOfTwoStores) {
    Store(kFirst);
    // The reader has loaded the key of kFirst; a writer then stores kSecond
    // whole. The reader's value is kSecond's, so it must reject what it read.
    int64_t found = 0;
    std::thread reader = StartHeld(hold(), 1, [&] { found = Found(kFirst); });
    Store(kSecond);
    hold().Release();
    reader.join();
    EXPECT_TRUE(found == -1 || found == StartOf(kFirst).word)
        << "kFirst was served " << found << "; kSecond's start is " << StartOf(kSecond).word;
}

TEST_F(SecondCacheRace, ReaderRejectsAStoreInProgress) {
    // A writer has stored the key of kSecond and is held before its value:
    // the key is new, the value still kFirst's, and the sequence odd in
    // both of the reader's loads. The reader must miss, not serve kFirst's
    // start as kSecond's.
    Store(kFirst);
    std::thread writer = StartHeld(hold(), 1, [&] { Store(kSecond); });
    const int64_t during = Found(kSecond);
    hold().Release();
    writer.join();
    EXPECT_EQ(during, -1) << "kFirst's start is " << StartOf(kFirst).word;
    EXPECT_EQ(Found(kSecond), StartOf(kSecond).word) << "once the store is done";
}

TEST_F(SecondCacheRace, SecondWriterLeavesTheCacheToTheOneStoring) {
    // One writer has stored its key and is held before its value; another
    // writer comes meanwhile. Whatever is cached afterwards must be one
    // second's key with that second's value.
    Store(kFirst - 5);
    std::thread writer = StartHeld(hold(), 1, [&] { Store(kFirst); });
    Store(kSecond);
    hold().Release();
    writer.join();
    for (const int64_t second : {kFirst, kSecond}) {
        const int64_t found = Found(second);
        EXPECT_TRUE(found == -1 || found == StartOf(second).word)
            << "second " << second << " was served " << found;
    }
    EXPECT_EQ(Found(kFirst), StartOf(kFirst).word) << "the first writer's store stands";
}

TEST_F(SecondCacheRace, LatestGoodSecondIsThereWhileAnotherThreadStores) {
    // A failed clock read falls back on Latest(); it must not depend on
    // catching the cache between stores.
    EXPECT_EQ(Latest(), 0U) << "midnight before any store";
    Store(kFirst);
    std::thread writer = StartHeld(hold(), 1, [&] { Store(kSecond); });
    const uint32_t during = Latest();
    hold().Release();
    writer.join();
    EXPECT_EQ(during, StartOf(kFirst).word) << "while kSecond was being stored";
    EXPECT_EQ(Latest(), StartOf(kSecond).word);
}

TEST_F(SecondCacheRace, StaleRefillNeverReplacesANewerSecond) {
    // A refill of kFirst stalls between its conversion and its store; the
    // clock has moved on and kSecond is stored meanwhile. (The refill's
    // first pause is in its Find; the second is in its conversion.)
    std::thread refill = StartHeld(hold(), 2, [&] {
        cache().Get(
            kFirst,
            [](int64_t second) {
                activeHold->Point();
                return StartOf(second);
            },
            Present());
    });
    SetPresent(kSecond);
    Store(kSecond);
    hold().Release();
    refill.join();
    EXPECT_EQ(Latest(), StartOf(kSecond).word) << "a failed read must not go back";
    EXPECT_EQ(Found(kSecond), StartOf(kSecond).word);
}

TEST_F(SecondCacheRace, ClockSetBackIsCachedFromThenOn) {
    Store(kSecond);
    const int64_t back = kFirst - 3600; // the clock stepped back an hour
    SetPresent(back);
    Store(back);
    EXPECT_EQ(Found(back), StartOf(back).word);
    EXPECT_EQ(Latest(), StartOf(back).word);
}

TEST(SecondCacheThreads, ReadersHitTheCacheWhileAWriterStoresAndNeverGetAnotherSecond) {
    // One writer stores second after second; readers keep asking for the
    // latest second published and the one before, so they hit the cache
    // while it is being stored. The writer starts once every reader runs
    // and goes on until they have hit it often, however the threads are
    // scheduled (bounded, in case a reader never runs at all).
    constexpr int kReaders = 3;
    constexpr long kHitsWanted = 100000;
    constexpr int64_t kMinStores = 20000;
    constexpr int64_t kMaxStores = 200000000;
    delaygate::SecondCache cache;
    // Seconds published past kFirst: 32 bits, as armel has no 64-bit atomics.
    std::atomic<uint32_t> published{0};
    cache.Store(kFirst, StartOf(kFirst), [] { return kFirst; });
    std::atomic<int> ready{0};
    std::atomic<bool> done{false};
    std::atomic<long> hits{0};
    std::atomic<long> wrong{0};
    std::vector<std::thread> readers;
    readers.reserve(kReaders);
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            ++ready;
            while (!done.load()) {
                const int64_t latest = kFirst + published.load();
                for (const int64_t second : {latest, latest - 1}) {
                    SecondStart start{};
                    if (cache.Find(second, &start)) {
                        ++hits;
                        if (start.word != StartOf(second).word) {
                            ++wrong;
                        }
                    }
                }
            }
        });
    }
    while (ready.load() < kReaders) {
        std::this_thread::yield();
    }
    int64_t stores = 0;
    for (int64_t second = kFirst + 1;
         stores < kMaxStores && (stores < kMinStores || hits.load() < kHitsWanted);
         ++second, ++stores) {
        cache.Store(second, StartOf(second), [second] { return second; });
        published.store(static_cast<uint32_t>(second - kFirst));
    }
    const long hitsWhileStoring = hits.load();
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "of " << hits.load() << " hits";
    EXPECT_GE(hitsWhileStoring, kHitsWanted) << "hits while " << stores << " seconds were stored";
    EXPECT_EQ(cache.Latest().word, StartOf(kFirst + stores).word);
}

} // namespace
