// Writes the full set of keys the program saves on exit through SettingStore, in
// one write as the program does, in its own order, every value naming one generation, so a script
// that SIGKILLs this process at random moments can tell old values from new ones.
//
//   settings_kill_writer FILE GENERATION
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/setting_changes.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE GENERATION\n", argv[0]);
        return 2;
    }
    const long generation = std::strtol(argv[2], nullptr, 10);
    const std::string market = "cdbpi_btcusd";
    pricelet::SettingStore& store = pricelet::SettingStore::Instance();
    store.SetFilePath(argv[1]);
    pricelet::SettingChanges changes;
    for (const char* key : pricelet::kConversionKeys) {
        changes.SetString(market, key, std::to_string(generation));
    }
    changes.SetDouble(market, pricelet::kKeyLastPrice, static_cast<double>(generation));
    changes.SetDouble(pricelet::kSettingSection, pricelet::kKeyIntervalSecond,
                      static_cast<double>(generation));
    changes.SetBool(pricelet::kSettingSection, pricelet::kKeyBalloonForPrice, generation % 2 == 0);
    changes.SetBool(pricelet::kSettingSection, pricelet::kKeyBalloonForNews, generation % 2 == 0);
    changes.SetString(pricelet::kSettingSection, pricelet::kKeyLastMarket,
                      "market" + std::to_string(generation));
    return Stored(store.Write(changes)) ? 0 : 1;
}
