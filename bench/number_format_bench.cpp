// The cost of formatting one price for the tooltip and the page.
#include <benchmark/benchmark.h>

#include "market/number_format.h"

namespace pricelet {
namespace {

void BM_FormatPrice(benchmark::State& state) {
    const PriceFormat format{2, "円"};
    double value = 7654321.125;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatPrice(value, true, format));
        value += 0.01;
    }
}
BENCHMARK(BM_FormatPrice);

}  // namespace
}  // namespace pricelet

BENCHMARK_MAIN();
