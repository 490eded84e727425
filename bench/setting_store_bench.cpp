// What a settings read and an atomic settings write cost on this machine: the
// program saves some twenty keys on the user-interface thread when it closes a
// market page, each one a read of the whole file and a synced replacement.
#include <benchmark/benchmark.h>

#include <string>

#include "settings/setting_store.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

// A file the size of a few years of use: a settings section and forty markets.
void FillRealisticFile(SettingStore& store) {
    for (int market = 0; market < 40; ++market) {
        const std::string section = "market_" + std::to_string(market);
        store.WriteDouble(section, "LastPrice", 123456.78 + market);
        store.WriteString(section, "currencybtc_exchange_currency", "1.5");
        store.WriteString(section, "currency_exchange_btc", "100000");
    }
    store.WriteDouble("Setting", "IntervalSecond", 60);
    store.WriteBool("Setting", "BaloonForPrice", true);
}

void BM_WriteString(benchmark::State& state) {
    const testing::TempDir temp;
    SettingStore& store = SettingStore::Instance();
    store.SetFilePath(temp.File("Pricelet.ini"));
    FillRealisticFile(store);
    long counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            store.WriteString("Setting", "Counter", std::to_string(++counter)));
    }
    store.SetFilePath("");
}
BENCHMARK(BM_WriteString)->Unit(benchmark::kMicrosecond);

void BM_ReadDouble(benchmark::State& state) {
    const testing::TempDir temp;
    SettingStore& store = SettingStore::Instance();
    store.SetFilePath(temp.File("Pricelet.ini"));
    FillRealisticFile(store);
    double number = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.ReadDouble("market_39", "LastPrice", number));
    }
    store.SetFilePath("");
}
BENCHMARK(BM_ReadDouble)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pricelet

BENCHMARK_MAIN();
