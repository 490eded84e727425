// What one price update costs against a loopback ticker, what reading each kind
// of document costs, and how the update compares with a bare libcurl GET of the
// same ticker.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <picojson.h>

#include <cstdio>
#include <map>
#include <string>

#include "market/endpoints.h"
#include "market/http_fetch.h"
#include "market/market_list.h"
#include "market/minute_time.h"
#include "market/news_document.h"
#include "market/rate_document.h"
#include "market/ticker.h"
#include "settings/setting_store.h"
#include "support/capturing_browser_opener.h"
#include "support/fake_clock.h"
#include "support/fake_page.h"
#include "support/fake_tray_backend.h"
#include "support/fake_watch_host.h"
#include "support/loopback_server.h"
#include "window/price_watch.h"

namespace pricelet {
namespace {

using namespace pricelet::testing;

// Maps each market id to its page file name, four entries in all. BM_MarketList parses it on every
// iteration.
constexpr const char* kMarketList =
    R"({"cdbpi_btcusd":"cdbpi_btcusd_1501.php","mtgox_btcusd":"mtgox_btcusd.php",)"
    R"("mtgox_btcjpy":"mtgox_btcjpy.php","btcc_btccny":"btcc_btccny.php"})";
// In this ticker form each price is an object holding several representations. BM_Ticker reads it
// through the URL on the gox.test host.
constexpr const char* kMtGoxTicker =
    R"({"result":"success","data":{"high":{"value":"160.00000","value_int":"16000000",)"
    R"("display":"$160.00","display_short":"$160.00","currency":"USD"},)"
    R"("low":{"value":"150.00000","value_int":"15000000","display":"$150.00",)"
    R"("display_short":"$150.00","currency":"USD"},)"
    R"("last":{"value":"156.70000","value_int":"15670000","display":"$156.70",)"
    R"("display_short":"$156.70","currency":"USD"},"item":"BTC","now":"1366876063016195"}})";
// The same bytes serve three purposes. The loopback server answers with them in the update
// benchmark and in the bare GET, so both fetch an identical body, and BM_Ticker also parses them
// directly.
constexpr const char* kBtcChinaTicker =
    R"({"ticker":{"high":"547.77","low":"545.00","buy":"544.83","sell":"546.00",)"
    R"("last":"546.00","vol":"2593.89900000","date":1396412995}})";
constexpr const char* kCoinDeskTicker =
    R"({"time":{"updated":"Jan 6, 2025 13:18:05 UTC","updatedISO":"2025-01-06T13:18:05+00:00"},)"
    R"("disclaimer":"...","chartName":"Bitcoin","bpi":{"USD":{"code":"USD","symbol":"&#36;",)"
    R"("rate":"99,009.26","description":"United States Dollar","rate_float":99009.2596}}})";
// Six currency keys, each mapped to a number. UpdateRig serves this at the rate path, and
// BM_RateDocument parses it.
constexpr const char* kRates =
    R"({"usd":0.0096,"cny":0.0585,"eur":0.0071,"gbp":0.0061,"aud":0.0107,"cad":0.0103})";

std::string NewsDocument() {
    // The object is left open here and every entry starts with its own comma, so no trailing comma
    // ever needs removing.
    std::string text = "{\"count\":10,\"status\":\"ok\"";
    for (int i = 0; i < 10; ++i) {
        text += ",\"" + std::to_string(i) + "\":{\"Title\":\"\\u30d3\\u30c3\\u30c8\\u30b3\\u30a4" +
                "\\u30f3 news item " + std::to_string(i) + "\",\"Date\":\"2014/01/02 1" +
                std::to_string(i % 10) + ":00\",\"Url\":\"/quicknews/" + std::to_string(i) + "\"}";
    }
    return text + "}";
}

// The loopback ticker, the page and the price watch of the update benchmarks.
struct UpdateRig {
    // Answers both the ticker requests and the rate requests made by the watch.
    LoopbackServer server;
    // Holds the cells and inputs that an update reads and writes.
    FakePage page;
    FakeTrayBackend tray;
    FakeClock clock;
    CapturingBrowserOpener browser;
    // This is a real libcurl client, so every timed update includes an actual loopback GET.
    CurlHttpClient http;
    FakeWatchHost host;
    Endpoints endpoints;
    // Declared last, so it is destroyed before the page, tray, clock and the other members handed
    // to it in the constructor.
    std::unique_ptr<PriceWatch> watch;

    UpdateRig() {
        // All five endpoints point at the loopback server, so no request leaves the machine.
        endpoints = {server.Base(), server.Base(), server.Host(), server.Host(), server.Host()};
        server.Serve("/data/ticker", kBtcChinaTicker);
        // The rate path is built from the fake clock's current minute. The watch reads that same
        // clock, so it asks for exactly this name.
        server.Serve("/json/currency_history_jpy_1m_" +
                         std::to_string(MinuteTime(clock.NowSeconds(), 0)) + ".js",
                     kRates);
        // The output cells that an update fills in.
        for (const char* id : {"last_currency", "last_home_currency", "currencybtc_exchange_btc",
                               "btccurrency_exchange_currency", "update_date"}) {
            page.AddCell(id);
        }
        // The amounts that the two single conversions start from.
        page.AddInput("currencybtc_exchange_currency", "5000");
        page.AddInput("btccurrency_exchange_btc", "0.25");
        // Five rows for each conversion table. For example, n = 3 gives the input
        // currencybtc_currency3 = "3000", the cell currencybtc_btc3, the input btccurrency_btc3 =
        // "3.5" and the cell btccurrency_currency3.
        for (int n = 1; n <= 5; ++n) {
            page.AddInput("currencybtc_currency" + std::to_string(n), std::to_string(n * 1000));
            page.AddCell("currencybtc_btc" + std::to_string(n));
            page.AddInput("btccurrency_btc" + std::to_string(n), std::to_string(n) + ".5");
            page.AddCell("btccurrency_currency" + std::to_string(n));
        }
        // Built only after the page already holds every element it works on.
        watch = std::make_unique<PriceWatch>(
            PriceWatchPorts{page, tray, clock, http, browser, host}, endpoints);
        MarketDescription market;
        // The ticker path is served above; this URL adds the market query to it.
        market.apiUrl = server.Base() + "/data/ticker?market=btccny";
        market.format.currencyUnit = "元";
        market.format.priceDecimals = 2;
        market.currency = "cny";
        market.homeCurrency = "jpy";
        watch->SetMarket(std::move(market));
        // The tray icon exists before any update, and BM_FullUpdate clears the requests it
        // records.
        watch->AddTrayIcon();
        // Rates once, as the first market page does; every update then falls
        // inside their five-second spacing.
        watch->RefreshCurrencyRates(true);
    }
};

// Each iteration runs one whole Update against the rig, and the loop stops at the first failure so
// that a broken run reports an error instead of a time.
void BM_FullUpdate(benchmark::State& state) {
    UpdateRig rig;
    for (auto _ : state) {
        // Without this, the recorded tray requests would pile up over many iterations, and that
        // growth would be timed as well.
        rig.tray.requests.clear();
        if (!rig.watch->Update()) {
            state.SkipWithError("the update failed");
            break;
        }
    }
    // Counts every request the server answered during the run, including any made while the rig
    // was being built.
    state.counters["requests"] = rig.server.TotalRequests();
}
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMicrosecond);

// A libcurl write callback that appends size × count bytes to the string given as WRITEDATA. It
// returns the same count, because returning anything less makes libcurl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* userData) {
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

// The same GET with nothing around it: one easy handle per request and no
// signals, as the program's download does (without CURLOPT_NOSIGNAL libcurl
// spends about a third more per request here, which is not the update's cost).
void BM_BareCurlGet(benchmark::State& state) {
    LoopbackServer server;
    server.Serve("/data/ticker", kBtcChinaTicker);
    const std::string url = server.Base() + "/data/ticker?market=btccny";
    // Called before the loop, so the global setup is not part of the timed cost.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        const CURLcode result = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        // An empty body counts as a failure, just as any libcurl error does.
        if (result != CURLE_OK || body.empty()) {
            state.SkipWithError("the GET failed");
            break;
        }
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMicrosecond);

void BM_MarketList(benchmark::State& state) {
    // The same pages object is passed to the parse on every iteration.
    MarketPages pages;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseMarketList(kMarketList, pages));
    }
}
BENCHMARK(BM_MarketList);

// Each iteration copies the document, parses it with picojson, works out the ticker kind from the
// URL and then reads the price, so all four steps are timed. Any parse error is ignored.
void BM_Ticker(benchmark::State& state, const char* document, const char* url) {
    // These host names match the URLs in the three captures below.
    Endpoints endpoints{"", "", "gox.test", "btcc.test", "desk.test"};
    for (auto _ : state) {
        const std::string text = document;
        picojson::value value;
        std::string error;
        picojson::parse(value, text.begin(), text.end(), &error);
        benchmark::DoNotOptimize(ReadTickerPrice(RecogniseTicker(url, endpoints), value));
    }
}
BENCHMARK_CAPTURE(BM_Ticker, MtGox, kMtGoxTicker, "http://gox.test/api/2/BTCUSD/money/ticker");
BENCHMARK_CAPTURE(BM_Ticker, BtcChina, kBtcChinaTicker, "http://btcc.test/data/ticker");
BENCHMARK_CAPTURE(BM_Ticker, CoinDesk, kCoinDeskTicker,
                  "http://desk.test/v1/bpi/currentprice/USD.json");

void BM_RateDocument(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh table every iteration, so building it is part of the cost.
        RateTable rates;
        benchmark::DoNotOptimize(ParseRateDocument(kRates, rates));
    }
}
BENCHMARK(BM_RateDocument);

void BM_NewsDocument(benchmark::State& state) {
    // Built once, outside the timed loop.
    const std::string text = NewsDocument();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseNewsDocument(text));
    }
}
BENCHMARK(BM_NewsDocument);

// Prints each result as the console does and keeps the time per run of each
// benchmark, so that the update can be set against the bare GET at the end:
// with repetitions, their median, which one slow repetition on a busy machine
// does not move.
class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    // Passes the runs to the console first, then records the time of one iteration in seconds for
    // each function name. Dividing by the unit multiplier converts the time: for example, 250 in
    // microseconds ÷ 1e6 = 0.00025 s. Runs that failed or had no iterations are skipped. A later
    // run of the same name replaces an earlier entry.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!run.error_occurred && run.iterations > 0 && (median || single)) {
                secondsPerRun[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }
    // Keyed by the benchmark function's name; holds seconds per iteration.
    std::map<std::string, double> secondsPerRun;
};

}  // namespace
}  // namespace pricelet

// Prints the ratio only when both benchmarks produced a time, which a filter or a failure can
// prevent, and only when the GET time is positive, which avoids dividing by zero. For example, 300
// µs against 100 µs prints "3.00 (300.0 us vs 100.0 us)".
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pricelet::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = reporter.secondsPerRun;
    const auto update = times.find("BM_FullUpdate");
    const auto get = times.find("BM_BareCurlGet");
    if (update != times.end() && get != times.end() && get->second > 0) {
        std::printf(
            "full update / bare libcurl GET of the same ticker: %.2f (%.1f us vs %.1f us)\n",
            update->second / get->second, update->second * 1e6, get->second * 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
