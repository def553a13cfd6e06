// The slot table's own cost per poll, with a clock that costs nothing, in
// one thread alone and in two threads polling neighbouring slots (one cache
// line) at once. A poll of a running slot only loads its word, so the two
// threads should not slow each other down.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "delaygate/delaygate.h"

namespace {

constexpr int32_t kElevenHours = 3960000; // never runs out: the clock stands still

void BM_TablePollRunning(benchmark::State& state) {
    const int32_t pos = state.thread_index(); // slots 0 and 1: neighbours
    Delaygate(pos, kElevenHours);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Delaygate(pos, kElevenHours));
    }
    Delaygate(pos, 0);
}
BENCHMARK(BM_TablePollRunning)->Threads(1)->Threads(2)->UseRealTime();

// Arms and cancels, so that every pass stores to the slot: neighbouring
// slots then do share a written cache line, for comparison.
void BM_TableArmAndCancel(benchmark::State& state) {
    const int32_t pos = state.thread_index();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Delaygate(pos, kElevenHours));
        Delaygate(pos, 0);
    }
}
BENCHMARK(BM_TableArmAndCancel)->Threads(1)->Threads(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
