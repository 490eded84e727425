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

// The store pointed at a file the size of a few years of use, a settings
// section and forty markets, for as long as the object lives.
class RealisticFile {
  public:
    RealisticFile() {
        store.SetFilePath(temp.File("Pricelet.ini"));
        SettingChanges changes;
        for (int market = 0; market < 40; ++market) {
            const std::string section = "market_" + std::to_string(market);
            changes.SetDouble(section, "LastPrice", 123456.78 + market);
            changes.SetString(section, "currencybtc_exchange_currency", "1.5");
            changes.SetString(section, "currency_exchange_btc", "100000");
        }
        changes.SetDouble("Setting", "IntervalSecond", 60);
        changes.SetBool("Setting", "BaloonForPrice", true);
        store.Write(changes);
    }
    ~RealisticFile() { store.SetFilePath(""); }
    RealisticFile(const RealisticFile&) = delete;
    RealisticFile& operator=(const RealisticFile&) = delete;

    SettingStore& store = SettingStore::Instance();

  private:
    const testing::TempDir temp;
};

void BM_WriteString(benchmark::State& state) {
    RealisticFile file;
    long counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            file.store.WriteString("Setting", "Counter", std::to_string(++counter)));
    }
}
BENCHMARK(BM_WriteString)->Unit(benchmark::kMicrosecond);

// The key set a save writes: arg 0 one key at a time, arg 1 in one write.
void BM_SaveKeySet(benchmark::State& state) {
    RealisticFile file;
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
            benchmark::DoNotOptimize(file.store.Write(changes));
        } else {
            for (const SettingChanges::Entry& entry : changes.Entries()) {
                benchmark::DoNotOptimize(
                    file.store.WriteString(entry.section, entry.key, entry.value));
            }
        }
    }
    state.SetLabel(together ? "one write" : "one write per key");
}
BENCHMARK(BM_SaveKeySet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A save whose values are already in the file, as every frame navigation inside a
// market page makes: it reads the file and leaves it alone.
void BM_SaveUnchanged(benchmark::State& state) {
    RealisticFile file;
    SettingChanges changes;
    for (const char* key : kConversionKeys) {
        changes.SetString("market_7", key, "1.5");
    }
    changes.SetDouble("market_7", kKeyLastPrice, 123463.78);
    changes.SetDouble(kSettingSection, kKeyIntervalSecond, 60);
    changes.SetBool(kSettingSection, kKeyBalloonForPrice, true);
    file.store.Write(changes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.store.Write(changes));
    }
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ReadDouble(benchmark::State& state) {
    RealisticFile file;
    double number = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.store.ReadDouble("market_39", "LastPrice", number));
    }
}
BENCHMARK(BM_ReadDouble)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pricelet

BENCHMARK_MAIN();
