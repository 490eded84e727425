// The settings file: the current market's conversion inputs and last price, and
// the program's own switches, between the file and the price watch.
#include "common/paths.h"
#include "settings/alert_settings.h"
#include "settings/saved_settings.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
#include "window/main_dialog.h"

namespace pricelet {

bool MainDialog::LoadSettings() {
    const SettingStore& store = SettingStore::Instance();
    const SavedMarket market = ReadSavedMarket(store, watch.Market().iniSection);
    for (const auto& [key, text] : market.inputs) {
        page.SetInputValue(key, text);
    }
    watch.RestoreSaved(market.lastPrice, ReadSavedSwitches(store));
    watch.SetAlert(ReadSavedAlert(store, watch.Market().iniSection));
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
    settings.section = watch.Market().iniSection;
    for (const char* key : kConversionKeys) {
        std::string text;
        if (page.GetInputValue(key, text)) {
            settings.inputs.emplace_back(key, std::move(text));
        }
    }
    settings.lastPrice = watch.Price();
    settings.alert = watch.Alert();
    settings.switches = watch.Switches();
    settings.lastMarket = MarketOfPage(marketPages, FileNameOf(CurrentUrl()));
    SettingStore::Instance().Write(ChangesToSave(settings));
    return true;
}

bool MainDialog::SaveAlert(const std::string& section, const AlertSettings& alert) {
    // Before the first market page there is no market to keep it for.
    if (!settingsLoaded) {
        return false;
    }
    // The dialog stays open while pages change: what it set belongs to the
    // market it was opened for, in the file and, only if still current, in the watch.
    if (section == watch.Market().iniSection) {
        watch.SetAlert(alert);
    }
    SettingChanges changes;
    AddAlertChanges(changes, section, alert);
    return SettingStore::Instance().Write(changes);
}

}  // namespace pricelet
