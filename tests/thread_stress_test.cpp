// Several threads poll their own slots and some shared slots at once,
// against the fake clock, in phases. In each phase the clock stands at one
// hundredth and moves on to the next after a number of readings that
// changes from phase to phase, so the move falls between any two steps of
// the threads, inside polls too. Each thread checks its own slots against
// a model fed with the readings its polls took; after each phase the
// shared slots are checked for exactly one reported end per delay, and a
// periodic slot that every thread polls for one end per period, on phase. Built
// with ThreadSanitizer in CI, which also reports any data race.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delaygate/delaygate.h"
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
constexpr int32_t kPeriodicSlot = 95; // DelaygateEvery, polled by every thread
constexpr int32_t kPeriod = 3;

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

// One slot as a sequential table would keep it, in hundredths since the
// test began (no wrap).
struct ModelSlot {
    bool running = false;
    uint32_t deadline = 0;

    // A poll with delay d that took `readings`: the result it must give,
    // updating the model; false in *ok if it took the wrong readings.
    int32_t Poll(const std::vector<uint32_t>& readings, int32_t d, bool* ok) {
        const size_t wanted = running ? 1 : 2; // arming reads twice
        *ok = readings.size() == wanted;
        if (!*ok) {
            return 1;
        }
        if (!running) {
            running = true;
            deadline = readings[0] + static_cast<uint32_t>(d);
        }
        if (deadline <= readings.back()) {
            running = false;
            return 0;
        }
        return -1;
    }
    [[nodiscard]] int32_t Remaining(uint32_t t) const {
        return running && deadline > t ? static_cast<int32_t>(deadline - t) : 0;
    }
};

// Starts ten seconds before midnight: the midnight rule is exercised too.
constexpr uint32_t kStart = kDay - 1000;

// A fake-clock value as hundredths since the test began.
uint32_t SinceStart(uint32_t reading) { return (reading + kDay - kStart) % kDay; }

TEST(ThreadStress, PollsFromManyThreadsWhileTheClockMovesMatchASequentialTable) {
    for (int32_t pos = 0; pos < 100; ++pos) {
        Delaygate(pos, 0);
    }
    Barrier barrier(kThreads + 1);
    std::atomic<bool> stop{false};
    std::atomic<int> sharedZeros[kSharedSlots] = {};
    std::atomic<int> periodicZeros{0};
    ModelSlot own[kThreads][kOwnSlots];
    std::string ownMismatch[kThreads];
    int ownMismatches[kThreads] = {};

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
                    if (DelaygateEvery(kPeriodicSlot, kPeriod) == 0) {
                        ++periodicZeros;
                    }
                    if (k < kOwnSlots) {
                        (void)fakeclock::TakeThreadReadings();
                        const int32_t got = Delaygate(OwnSlot(t, k), OwnDelay(k));
                        std::vector<uint32_t> readings = fakeclock::TakeThreadReadings();
                        for (uint32_t& r : readings) {
                            r = SinceStart(r);
                        }
                        bool ok = false;
                        const int32_t expected = own[t][k].Poll(readings, OwnDelay(k), &ok);
                        if ((!ok || got != expected) && ownMismatches[t]++ == 0) {
                            std::ostringstream what;
                            what << "slot " << OwnSlot(t, k) << " gave " << got << ", expected "
                                 << expected << " from " << readings.size() << " readings ending at "
                                 << (readings.empty() ? 0 : readings.back());
                            ownMismatch[t] = what.str();
                        }
                    }
                }
                barrier.Wait(); // the polls are done
            }
        });
    }

    ModelSlot shared[kSharedSlots];
    fakeclock::Set(kStart);
    ASSERT_EQ(DelaygateEvery(kPeriodicSlot, kPeriod), -1);
    uint32_t periodicDeadline = kPeriod; // on a fixed phase from then on
    std::string firstMismatch;
    int mismatches = 0;
    auto check = [&](bool ok, int phase, const std::string& what) {
        if (!ok && mismatches++ == 0) {
            firstMismatch = "phase " + std::to_string(phase) + ": " + what;
        }
    };
    constexpr int kReadsPerPhase = 80; // about what the threads take in a phase
    for (int phase = 0; phase < kPhases; ++phase) {
        const auto t = static_cast<uint32_t>(phase);
        fakeclock::Set((kStart + t) % kDay);
        fakeclock::MoveAfterReads(1 + phase * 37 % kReadsPerPhase, (kStart + t + 1) % kDay);
        barrier.Wait();
        barrier.Wait();
        // The phase ends at t + 1, whether or not its polls got there.
        fakeclock::Set((kStart + t + 1) % kDay);
        const uint32_t end = t + 1;
        for (int i = 0; i < kSharedSlots; ++i) {
            // This poll may report the end too, if no poll of the phase saw
            // it: then the next one re-arms at the phase's end.
            const int32_t mine = Delaygate(SharedSlot(i), SharedDelay(i));
            if (mine == 0) {
                check(Delaygate(SharedSlot(i), SharedDelay(i)) == -1, phase,
                      "shared slot " + std::to_string(SharedSlot(i)) + " not re-armed at the end");
            }
            const bool due = shared[i].running && shared[i].deadline <= end;
            const int zeros = sharedZeros[i].exchange(0) + (mine == 0 ? 1 : 0);
            check(zeros == (due ? 1 : 0), phase,
                  "shared slot " + std::to_string(SharedSlot(i)) + " reported " +
                      std::to_string(zeros) + " ends, expected " + (due ? "1" : "0"));
            // Re-armed by a poll of this phase, at t or t + 1, unless it
            // kept running.
            const int32_t left = DelaygateRemaining(SharedSlot(i));
            const uint32_t deadline = end + static_cast<uint32_t>(left);
            const auto d = static_cast<uint32_t>(SharedDelay(i));
            const bool fresh = !shared[i].running || due;
            check(left > 0 && (fresh ? deadline == t + d || deadline == end + d
                                     : deadline == shared[i].deadline),
                  phase,
                  "shared slot " + std::to_string(SharedSlot(i)) + " has deadline " +
                      std::to_string(deadline) + " after the phase");
            shared[i].running = true;
            shared[i].deadline = deadline;
        }
        {
            // Each period's end is reported once, and the next deadline
            // stays on the phase, whichever thread re-armed it.
            const int zeros = periodicZeros.exchange(0) +
                              (DelaygateEvery(kPeriodicSlot, kPeriod) == 0 ? 1 : 0);
            const bool due = periodicDeadline <= end;
            check(zeros == (due ? 1 : 0), phase,
                  "periodic slot reported " + std::to_string(zeros) + " ends, expected " +
                      (due ? "1" : "0"));
            periodicDeadline += due ? kPeriod : 0;
            const int32_t left = DelaygateRemaining(kPeriodicSlot);
            check(end + static_cast<uint32_t>(left) == periodicDeadline, phase,
                  "periodic slot's next deadline " + std::to_string(end + static_cast<uint32_t>(left)) + ", expected " +
                      std::to_string(periodicDeadline));
        }
        auto least = static_cast<int32_t>(periodicDeadline - end);
        auto consider = [&](const ModelSlot& slot) {
            if (slot.running && (least < 0 || slot.Remaining(end) < least)) {
                least = slot.Remaining(end);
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
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(ownMismatches[t], 0) << "thread " << t << ", first: " << ownMismatch[t];
    }
}

// Two threads poll one periodic timer of their own while the clock moves
// one hundredth at a time, and only once each thread has made two polls
// since the last move (so at least one of them after it): every end is
// polled on time, and each must be reported by exactly one of the two.
// `at(k)` sets the clock to its k-th hundredth.
void TwoThreadsOnePeriodicTimer(void (*at)(uint32_t step)) {
    constexpr int32_t kTimerPeriod = 7;
    constexpr uint32_t kSteps = 280; // 40 periods
    DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    at(0);
    ASSERT_EQ(DelaygateTimerEvery(&timer, kTimerPeriod), -1);
    std::atomic<bool> done{false};
    std::atomic<long> polls[2] = {{0}, {0}};
    std::atomic<long> ends{0};
    std::vector<std::thread> threads;
    threads.reserve(2);
    for (std::atomic<long>& count : polls) {
        threads.emplace_back([&] {
            while (!done.load()) {
                if (DelaygateTimerEvery(&timer, kTimerPeriod) == 0) {
                    ++ends;
                }
                ++count;
            }
        });
    }
    for (uint32_t step = 1; step <= kSteps; ++step) {
        const long seen[2] = {polls[0].load(), polls[1].load()};
        at(step);
        while (polls[0].load() < seen[0] + 2 || polls[1].load() < seen[1] + 2) {
            std::this_thread::yield();
        }
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ends.load(), static_cast<long>(kSteps / kTimerPeriod)) << "one end per period";
    EXPECT_EQ(DelaygateTimerRemaining(&timer), kTimerPeriod) << "on the phase";
}

TEST(ThreadStress, TwoThreadsPollingOneOwnedPeriodicTimerSeeOneEndPerPeriod) {
    // Across midnight, by the half-day rule.
    TwoThreadsOnePeriodicTimer([](uint32_t step) { fakeclock::Set((kDay - 140 + step) % kDay); });
}

std::atomic<uint32_t> count{0};
uint32_t Count() { return count.load(); }

TEST(ThreadStress, TwoThreadsPollingOnACountingClockAcrossItsWrapSeeOneEndPerPeriod) {
    // On a counting clock every timer is a word of days, judged by dated
    // readings: the same, across the count's wrap at 2^32.
    (void)DelaygateUseCountClock(Count);
    TwoThreadsOnePeriodicTimer([](uint32_t step) { count = 0xFFFFFFFFU - 140 + step; });
    (void)DelaygateUseCountClock(nullptr);
}

} // namespace
