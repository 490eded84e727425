// The feed's kept price history read back: a file of a day's points in
// descending time order (hand-edited, or written by something else) must cost
// no more than one in order.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "prices/price_history.h"

namespace {

using pricelet::feed::MergePoints;
using pricelet::feed::PricePoint;

// The time of the newest point, in seconds. Every other point lies a whole number of seconds
// before it.
constexpr std::int64_t kNewestSeconds = 1797416846;

// Builds `count` points one second apart, newest first, with times in microseconds and prices
// cycling through 97 values. For i = 2, the time is (kNewestSeconds − 2) × 1,000,000 and the price
// is 15800502.25.
std::vector<PricePoint> Descending(std::int64_t count) {
    std::vector<PricePoint> points;
    for (std::int64_t i = 0; i < count; ++i) {
        points.emplace_back((kNewestSeconds - i) * 1000000,
                            15800500.25 + static_cast<double>(i % 97));
    }
    return points;
}

// Each iteration merges into an empty vector. The complexity is fitted over N from 2,048 to
// 131,072, growing by factors of four.
void BM_MergeDescendingPoints(benchmark::State& state) {
    const auto points = Descending(state.range(0));
    for (auto _ : state) {
        std::vector<PricePoint> into;
        MergePoints(into, points);
        benchmark::DoNotOptimize(into.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MergeDescendingPoints)->RangeMultiplier(4)->Range(1 << 11, 1 << 17)->Complexity();

void BM_ReadDescendingHistoryFile(benchmark::State& state) {
    // Writes the history file as a "usd" array of [seconds, price] pairs, in the same descending
    // order. The comma is left out only right after the opening bracket.
    std::string text = "{\"usd\":[";
    for (const auto& [micros, price] : Descending(state.range(0))) {
        text += (text.back() == '[' ? "" : ",") + std::string("[") +
                std::to_string(micros / 1000000) + "," + std::to_string(price) + "]";
    }
    text += "]}";
    state.counters["file_bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        std::string error;
        // "Now" is one second after the newest point, so every point lies before it.
        auto history = pricelet::feed::ReadHistoryText(text, (kNewestSeconds + 1) * 1000000, error);
        benchmark::DoNotOptimize(history);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadDescendingHistoryFile)->RangeMultiplier(4)->Range(1 << 11, 1 << 17)->Complexity();

}  // namespace

BENCHMARK_MAIN();
