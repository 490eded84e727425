// What guarding one event costs the program: a guard entered and left around
// nothing, swapping the fault handlers each time, and the same inside standing
// handlers, as the desktop program runs its events once the web engine is up.
#include <benchmark/benchmark.h>

#include "app/failure_guard.h"

namespace pricelet {
namespace {

void BM_GuardSwappingHandlers(benchmark::State& state) {
    for (auto _ : state) {
        FailureGuard guard;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuardSwappingHandlers);

void BM_GuardInsideStandingHandlers(benchmark::State& state) {
    StandingFaultHandlers standing;
    for (auto _ : state) {
        FailureGuard guard;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuardInsideStandingHandlers);

}  // namespace
}  // namespace pricelet

BENCHMARK_MAIN();
