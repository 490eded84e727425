// How long the held market page takes to read the pages that made libxml2 work
// far beyond their length, each as large as a download may be: the worst the
// tray waits for while a page is held. Reports, per page, its size and whether
// the reading stopped at a bound ("cut").
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "market/http_fetch.h"
#include "support/test_document.h"
#include "window/held_document.h"

namespace pricelet {
namespace {

constexpr const char* kUrl = "http://127.0.0.1:18170/software/pricelet/mtgox_btcjpy_1501.php";

// Pieces of markup repeated up to `bytes`.
std::string Repeated(std::string head, const std::function<std::string(long)>& piece,
                     std::size_t bytes) {
    for (long i = 0; head.size() < bytes; ++i) {
        head += piece(i);
    }
    return head;
}

// One tag with as many distinct attributes as fit in `bytes`.
std::string ManyAttributes(std::size_t bytes) {
    return Repeated(R"(<input id="before" value="b"><p id="many")",
                    [](long i) { return " a" + std::to_string(i); }, bytes) +
           ">";
}

void Read(benchmark::State& state, const std::string& html) {
    bool whollyRead = true;
    for (auto _ : state) {
        const HeldDocument held = HeldDocument::Parse(kUrl, html);
        whollyRead = held.WhollyRead();
        benchmark::DoNotOptimize(held);
    }
    state.counters["bytes"] = static_cast<double>(html.size());
    state.counters["cut"] = whollyRead ? 0 : 1;
}

void BM_MarketPage(benchmark::State& state) {
    Read(state, testing::FixtureText("held_document/market_page.html"));
}
BENCHMARK(BM_MarketPage)->Unit(benchmark::kMillisecond);

// 80,000 attributes on one tag, 381 KB: 35 s before the bound.
void BM_EightyThousandAttributes(benchmark::State& state) {
    Read(state, ManyAttributes(381 * 1024));
}
BENCHMARK(BM_EightyThousandAttributes)->Unit(benchmark::kMillisecond);

void BM_AttributesUpToTheCap(benchmark::State& state) {
    Read(state, ManyAttributes(kHttpMaxBodyBytes));
}
BENCHMARK(BM_AttributesUpToTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainElementsUpToTheCap(benchmark::State& state) {
    Read(state, Repeated(
                    "", [](long) { return std::string("<p>x</p>"); }, kHttpMaxBodyBytes));
}
BENCHMARK(BM_PlainElementsUpToTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

// Open elements never closed, then end tags of elements never opened: each end
// tag is looked for among all the open ones.
void BM_DeepNestingUpToTheCap(benchmark::State& state) {
    const std::string open = Repeated(
        "", [](long) { return std::string("<div>"); }, kHttpMaxBodyBytes / 2);
    Read(state, Repeated(
                    open, [](long) { return std::string("</span>"); }, kHttpMaxBodyBytes));
}
BENCHMARK(BM_DeepNestingUpToTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole way from a fetched page: an 8 MiB page in Shift_JIS decoded first.
void BM_ShiftJisPageUpToTheCap(benchmark::State& state) {
    FetchedPage page;
    page.url = kUrl;
    page.status = 200;
    page.contentType = "text/html; charset=Shift_JIS";
    page.bytes = ManyAttributes(kHttpMaxBodyBytes - 8) + "\x83\x68\x83\x8B";
    page.outcome = FetchOutcome::kDocument;
    bool whollyRead = true;
    for (auto _ : state) {
        const auto held = HeldDocument::FromFetchedPage(page);
        whollyRead = held && held->WhollyRead();
        benchmark::DoNotOptimize(held);
    }
    state.counters["bytes"] = static_cast<double>(page.bytes.size());
    state.counters["cut"] = whollyRead ? 0 : 1;
}
BENCHMARK(BM_ShiftJisPageUpToTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pricelet

BENCHMARK_MAIN();
