// Cost of a poll, against the cost of reading the clock at all.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <ctime>

#include "delaygate/delay_slots.h"

namespace {

constexpr int32_t kElevenHours = 3960000; // long enough never to run out here

// The reference: one raw read of the precise wall clock.
void BM_RawClockGettime(benchmark::State& state) {
    timespec now{};
    for (auto _ : state) {
        clock_gettime(CLOCK_REALTIME, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_RawClockGettime);

// The least an arming poll and the cancel after it can do: two raw reads
// with a 32-bit compare-and-swap between them (a lock-free arm) and a
// store after them (the cancel). No slot logic, no local time.
void BM_ArmingFloor(benchmark::State& state) {
    std::atomic<uint32_t> word{0};
    timespec now{};
    for (auto _ : state) {
        clock_gettime(CLOCK_REALTIME, &now);
        uint32_t idle = 0;
        word.compare_exchange_strong(idle, static_cast<uint32_t>(now.tv_nsec) | 1U);
        clock_gettime(CLOCK_REALTIME, &now);
        benchmark::DoNotOptimize(now);
        word.store(0, std::memory_order_release);
    }
}
BENCHMARK(BM_ArmingFloor);

void BM_ReadClockHundredths(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClockHundredths(ReadClock()));
    }
}
BENCHMARK(BM_ReadClockHundredths);

void BM_PollRunning(benchmark::State& state) {
    Delaygate(1, kElevenHours);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Delaygate(1, kElevenHours));
    }
    Delaygate(1, 0);
}
BENCHMARK(BM_PollRunning);

// Arms (two readings) and cancels (none), so that every pass arms. A delay
// that is over on its arming poll would not do: when the poll's two
// readings fall in different hundredths it keeps running.
void BM_PollArming(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Delaygate(2, kElevenHours));
        Delaygate(2, 0);
    }
}
BENCHMARK(BM_PollArming);

void BM_PollCancel(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Delaygate(3, 0));
    }
}
BENCHMARK(BM_PollCancel);

void BM_PollOutOfRange(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Delaygate(100, 5));
    }
}
BENCHMARK(BM_PollOutOfRange);

} // namespace

BENCHMARK_MAIN();
