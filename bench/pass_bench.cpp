// One pass of a polling loop over 100 running timers, done six ways: the
// library's own timers judged against one DelaygateNow() (also over 10,000
// timers, for the cost per check), the same through the C++ layer, the
// numbered table (a clock reading per poll), libuv's loop pass over 100
// uv_timer_t, and two hand-rolled std::chrono::steady_clock loops (one
// reading per pass, and one per check). No timer runs out during a run.
#include <benchmark/benchmark.h>
#include <uv.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "delaygate/delaygate.h"
#include "delaygate/delaygate.hpp"

namespace {

constexpr int kTimers = 100;
constexpr int32_t kElevenHours = 3960000; // hundredths: never runs out here
constexpr uint64_t kElevenHoursMs = 11ULL * 3600 * 1000;

void BM_PassOwnTimersOneReading(benchmark::State& state) {
    std::vector<DelaygateTimer> timers(static_cast<size_t>(state.range(0)));
    const int32_t armed = DelaygateNow();
    for (DelaygateTimer& timer : timers) {
        DelaygateTimerPollAt(&timer, kElevenHours, armed);
    }
    for (auto _ : state) {
        const int32_t now = DelaygateNow();
        int32_t ends = 0;
        for (DelaygateTimer& timer : timers) {
            ends += DelaygateTimerPollAt(&timer, kElevenHours, now) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(ends);
    }
}
BENCHMARK(BM_PassOwnTimersOneReading)->Arg(kTimers)->Arg(10000);

void BM_PassCxxTimersOneReading(benchmark::State& state) {
    using namespace std::chrono_literals;
    std::vector<delaygate::Timer> timers(kTimers);
    const delaygate::instant armed = delaygate::now();
    for (delaygate::Timer& timer : timers) {
        timer.after(11h, armed);
    }
    for (auto _ : state) {
        const delaygate::instant now = delaygate::now();
        int32_t ends = 0;
        for (delaygate::Timer& timer : timers) {
            ends += timer.after(11h, now) ? 1 : 0;
        }
        benchmark::DoNotOptimize(ends);
    }
}
BENCHMARK(BM_PassCxxTimersOneReading);

void BM_PassNumberedSlots(benchmark::State& state) {
    for (int32_t pos = 0; pos < kTimers; ++pos) {
        Delaygate(pos, kElevenHours);
    }
    for (auto _ : state) {
        int32_t ends = 0;
        for (int32_t pos = 0; pos < kTimers; ++pos) {
            ends += Delaygate(pos, kElevenHours) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(ends);
    }
    for (int32_t pos = 0; pos < kTimers; ++pos) {
        Delaygate(pos, 0);
    }
}
BENCHMARK(BM_PassNumberedSlots);

void OnTimer(uv_timer_t* /*timer*/) {}

void BM_PassLibuvNoWait(benchmark::State& state) {
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::array<uv_timer_t, kTimers> timers{};
    for (uv_timer_t& timer : timers) {
        uv_timer_init(&loop, &timer);
        uv_timer_start(&timer, OnTimer, kElevenHoursMs, 0);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(uv_run(&loop, UV_RUN_NOWAIT));
    }
    for (uv_timer_t& timer : timers) {
        // A uv_timer_t begins with its uv_handle_t, as libuv's C API intends.
        uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    }
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
}
BENCHMARK(BM_PassLibuvNoWait);

using Steady = std::chrono::steady_clock;

std::array<Steady::time_point, kTimers> Deadlines() {
    std::array<Steady::time_point, kTimers> deadlines{};
    const Steady::time_point now = Steady::now();
    for (Steady::time_point& deadline : deadlines) {
        deadline = now + std::chrono::hours(11);
    }
    return deadlines;
}

void BM_PassSteadyClockOneReading(benchmark::State& state) {
    std::array<Steady::time_point, kTimers> deadlines = Deadlines();
    for (auto _ : state) {
        const Steady::time_point now = Steady::now();
        int32_t ends = 0;
        for (const Steady::time_point& deadline : deadlines) {
            ends += now >= deadline ? 1 : 0;
        }
        benchmark::DoNotOptimize(ends);
        benchmark::ClobberMemory(); // the deadlines may change between passes
    }
}
BENCHMARK(BM_PassSteadyClockOneReading);

void BM_PassSteadyClockEachCheck(benchmark::State& state) {
    std::array<Steady::time_point, kTimers> deadlines = Deadlines();
    for (auto _ : state) {
        int32_t ends = 0;
        for (const Steady::time_point& deadline : deadlines) {
            ends += Steady::now() >= deadline ? 1 : 0;
        }
        benchmark::DoNotOptimize(ends);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PassSteadyClockEachCheck);

} // namespace

BENCHMARK_MAIN();
