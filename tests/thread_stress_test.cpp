// Several threads poll their own slots and some shared slots at once,
// against the fake clock, in phases: every thread polls at the same clock
// value, then the clock moves one hundredth. After each phase the results
// are checked against a model of the table. Built with ThreadSanitizer in
// CI, which also reports any data race.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delaygate/delay_slots.h"
#include "fake_clock.h"

namespace {

constexpr int kThreads = 4;
constexpr int kOwnSlots = 5;        // thread t owns slots 10t .. 10t+4
constexpr int kSharedSlots = 4;     // slots 90 .. 93, polled by every thread
constexpr int kSharedPollsEach = 2; // per thread and phase
constexpr int kPhases = 1500;
constexpr uint32_t kDay = 8640000;

int32_t OwnSlot(int thread, int i) { return 10 * thread + i; }
int32_t OwnDelay(int i) { return 3 + i; }
int32_t SharedSlot(int i) { return 90 + i; }
int32_t SharedDelay(int i) { return 5 + 2 * i; }

class Barrier {
public:
    explicit Barrier(int count) : count_(count) {}
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned generation = generation_;
        if (++waiting_ == count_) {
            waiting_ = 0;
            ++generation_;
            changed_.notify_all();
            return;
        }
        changed_.wait(lock, [&] { return generation != generation_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_;
    int waiting_ = 0;
    unsigned generation_ = 0;
};

// One slot as a sequential table would keep it.
struct ModelSlot {
    bool running = false;
    uint32_t deadline = 0; // in hundredths since the test began, no wrap

    // A poll at time t with delay d: the result, updating the model.
    int32_t Poll(uint32_t t, int32_t d) {
        if (!running) {
            running = true;
            deadline = t + static_cast<uint32_t>(d);
        }
        if (deadline <= t) {
            running = false;
            return 0;
        }
        return -1;
    }
    [[nodiscard]] int32_t Remaining(uint32_t t) const {
        return running && deadline > t ? static_cast<int32_t>(deadline - t) : 0;
    }
};

TEST(ThreadStress, PollsFromManyThreadsMatchASequentialTable) {
    for (int32_t pos = 0; pos < 100; ++pos) {
        Delaygate(pos, 0);
    }
    // Starts ten seconds before midnight: the midnight rule is exercised too.
    constexpr uint32_t kStart = kDay - 1000;
    Barrier barrier(kThreads + 1);
    std::atomic<bool> stop{false};
    int32_t ownResults[kThreads][kOwnSlots] = {};
    std::atomic<int> sharedZeros[kSharedSlots] = {};

    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (;;) {
                barrier.Wait(); // the clock is set
                if (stop) {
                    return;
                }
                for (int k = 0; k < kSharedPollsEach * kSharedSlots; ++k) {
                    // Each thread goes round the shared slots from its own
                    // starting point, own slots in between.
                    const int i = (k + t) % kSharedSlots;
                    if (Delaygate(SharedSlot(i), SharedDelay(i)) == 0) {
                        ++sharedZeros[i];
                    }
                    if (k < kOwnSlots) {
                        ownResults[t][k] = Delaygate(OwnSlot(t, k), OwnDelay(k));
                    }
                }
                barrier.Wait(); // the polls are done
            }
        });
    }

    ModelSlot own[kThreads][kOwnSlots];
    ModelSlot shared[kSharedSlots];
    std::string firstMismatch;
    int mismatches = 0;
    auto check = [&](bool ok, int phase, const std::string& what) {
        if (!ok && mismatches++ == 0) {
            firstMismatch = "phase " + std::to_string(phase) + ": " + what;
        }
    };
    for (int phase = 0; phase < kPhases; ++phase) {
        const auto t = static_cast<uint32_t>(phase);
        fakeclock::Set((kStart + t) % kDay);
        barrier.Wait();
        barrier.Wait();
        for (int th = 0; th < kThreads; ++th) {
            for (int i = 0; i < kOwnSlots; ++i) {
                const int32_t expected = own[th][i].Poll(t, OwnDelay(i));
                std::ostringstream what;
                what << "slot " << OwnSlot(th, i) << " gave " << ownResults[th][i] << ", expected "
                     << expected;
                check(ownResults[th][i] == expected, phase, what.str());
            }
        }
        for (int i = 0; i < kSharedSlots; ++i) {
            // The phase's polls end a due delay exactly once, and re-arm it
            // at this phase's time unless the ending poll came last; this
            // poll re-arms it then, so the model holds either way.
            const bool due = shared[i].running && shared[i].deadline <= t;
            const int zeros = sharedZeros[i].exchange(0);
            check(zeros == (due ? 1 : 0), phase,
                  "shared slot " + std::to_string(SharedSlot(i)) + " reported " +
                      std::to_string(zeros) + " ends, expected " + (due ? "1" : "0"));
            if (!shared[i].running || due) {
                shared[i].running = true;
                shared[i].deadline = t + static_cast<uint32_t>(SharedDelay(i));
            }
            check(Delaygate(SharedSlot(i), SharedDelay(i)) == -1, phase,
                  "shared slot " + std::to_string(SharedSlot(i)) + " not running after the phase");
            check(DelaygateRemaining(SharedSlot(i)) == shared[i].Remaining(t), phase,
                  "remaining of shared slot " + std::to_string(SharedSlot(i)));
        }
        int32_t least = -1;
        auto consider = [&](const ModelSlot& slot) {
            if (slot.running && (least < 0 || slot.Remaining(t) < least)) {
                least = slot.Remaining(t);
            }
        };
        for (const auto& row : own) {
            for (const ModelSlot& slot : row) {
                consider(slot);
            }
        }
        for (const ModelSlot& slot : shared) {
            consider(slot);
        }
        check(DelaygateNextDue() == least, phase, "next due " + std::to_string(DelaygateNextDue()) +
                                                      ", expected " + std::to_string(least));
    }
    stop = true;
    barrier.Wait();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0) << "first: " << firstMismatch;
}

} // namespace
