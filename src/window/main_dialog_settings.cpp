// The settings file: the current market's conversion inputs and last price, and
// the program's own switches, between the file and the dialog's state.
#include "common/paths.h"
#include "settings/saved_settings.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
#include "window/main_dialog.h"

namespace pricelet {

bool MainDialog::LoadSettings() {
    const SettingStore& store = SettingStore::Instance();
    const SavedMarket market = ReadSavedMarket(store, currentMarket.iniSection);
    for (const auto& [key, text] : market.inputs) {
        page.SetInputValue(key, text);
    }
    price = market.lastPrice;
    const SavedSwitches saved = ReadSavedSwitches(store);
    if (saved.intervalSeconds) {
        SetIntervalSeconds(*saved.intervalSeconds);
    }
    switches.balloonForPrice = saved.balloonForPrice.value_or(switches.balloonForPrice);
    switches.balloonForNews = saved.balloonForNews.value_or(switches.balloonForNews);
    settingsLoaded = true;
    return true;
}

bool MainDialog::SaveSettings() {
    // A close before the first market page completed (the engine's error page, a
    // newer start during the load) would write defaults over the user's file.
    if (!settingsLoaded) {
        return false;
    }
    SettingsToSave settings;
    settings.section = currentMarket.iniSection;
    for (const char* key : kConversionKeys) {
        std::string text;
        if (page.GetInputValue(key, text)) {
            settings.inputs.emplace_back(key, std::move(text));
        }
    }
    settings.lastPrice = price;
    settings.switches = switches;
    settings.lastMarket = MarketOfPage(marketPages, FileNameOf(CurrentUrl()));
    SettingStore::Instance().Write(ChangesToSave(settings));
    return true;
}

}  // namespace pricelet
