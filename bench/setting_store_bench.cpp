// What a settings read and an atomic settings write cost on this machine: the
// program saves some twenty keys on the user-interface thread when it closes a
// market page, all of them in one read of the whole file and one synced
// replacement; writing them one key at a time is measured beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "settings/setting_changes.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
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

// The key set a save writes: arg 0 one key at a time, arg 1 in one write.
void BM_SaveKeySet(benchmark::State& state) {
    const testing::TempDir temp;
    SettingStore& store = SettingStore::Instance();
    store.SetFilePath(temp.File("Pricelet.ini"));
    FillRealisticFile(store);
    const bool together = state.range(0) == 1;
    long generation = 0;
    for (auto _ : state) {
        SettingChanges changes;
        const std::string value = std::to_string(++generation);
        for (const char* key : kConversionKeys) {
            changes.SetString("market_7", key, value);
        }
        changes.SetDouble("market_7", kKeyLastPrice, static_cast<double>(generation));
        changes.SetDouble(kSettingSection, kKeyIntervalSecond, 60);
        changes.SetBool(kSettingSection, kKeyBalloonForPrice, true);
        changes.SetBool(kSettingSection, kKeyBalloonForNews, true);
        changes.SetString(kSettingSection, kKeyLastMarket, "market_7");
        if (together) {
            benchmark::DoNotOptimize(store.Write(changes));
        } else {
            for (const SettingChanges::Entry& entry : changes.Entries()) {
                benchmark::DoNotOptimize(store.WriteString(entry.section, entry.key, entry.value));
            }
        }
    }
    state.SetLabel(together ? "one write" : "one write per key");
    store.SetFilePath("");
}
BENCHMARK(BM_SaveKeySet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
