// Cost of a poll, against the cost of reading the clock at all: the clock
// of the library's time base, CLOCK_REALTIME for local time and
// CLOCK_MONOTONIC for the steady base.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <ctime>

#include "delaygate/delaygate.h"

namespace {

constexpr int32_t kElevenHours = 3960000; // long enough never to run out here

#ifdef DELAYGATE_BENCH_STEADY
constexpr clockid_t kBaseClock = CLOCK_MONOTONIC;
constexpr const char* kBaseClockName = "CLOCK_MONOTONIC";
#else
constexpr clockid_t kBaseClock = CLOCK_REALTIME;
constexpr const char* kBaseClockName = "CLOCK_REALTIME";
#endif

// The reference: one raw read of the precise wall clock.
void BM_RawClockGettime(benchmark::State& state) {
    timespec now{};
    for (auto _ : state) {
        clock_gettime(kBaseClock, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_RawClockGettime);

// The floors: the least a poll can do, as one call like Delaygate, with
// no local time, no midnight rule and no stored reading.
constexpr uint32_t kNanosecondsPerHundredth = 10'000'000;
std::atomic<uint32_t> runningWord{UINT32_MAX};
std::atomic<uint32_t> idleWord{0};

uint32_t RawHundredths() {
    timespec now{};
    clock_gettime(kBaseClock, &now);
    return static_cast<uint32_t>(now.tv_nsec) / kNanosecondsPerHundredth;
}

// A running slot: load its word, read the clock once, compare.
[[gnu::noinline]] bool RunningFloor() {
    const uint32_t deadline = runningWord.load(std::memory_order_acquire);
    return deadline > RawHundredths();
}

// Arming: read the clock, arm the word with a 32-bit compare-and-swap (as
// a lock-free arm must), read again and compare.
[[gnu::noinline]] bool ArmingFloor(uint32_t hsec) {
    uint32_t idle = 0;
    const uint32_t deadline = RawHundredths() + hsec;
    idleWord.compare_exchange_strong(idle, deadline, std::memory_order_acq_rel);
    return deadline > RawHundredths();
}

void BM_RunningFloor(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunningFloor());
    }
}
BENCHMARK(BM_RunningFloor);

// With the cancel as a store, to compare with BM_PollArming.
void BM_ArmingFloor(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ArmingFloor(kElevenHours));
        idleWord.store(0, std::memory_order_release);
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

int main(int argc, char** argv) {
    benchmark::AddCustomContext("clock", kBaseClockName);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
