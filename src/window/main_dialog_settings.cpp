// The settings file: the current market's conversion inputs and last price, and
// the program's own switches, between the file and the price watch.
#include <cstdio>

#include "common/paths.h"
#include "common/text.h"
#include "settings/alert_settings.h"
#include "settings/saved_settings.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
#include "window/main_dialog.h"

namespace pricelet {

namespace {
bool IsPowerOfTen(unsigned long n) {
    while (n >= 10 && n % 10 == 0) {
        n /= 10;
    }
    return n == 1;
}
}  // namespace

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

SettingsSave MainDialog::SaveSettings() {
    // A close before the first market page completed (the engine's error page, a
    // newer start during the load) would write defaults over the user's file.
    if (!settingsLoaded) {
        return SettingsSave::kNotLoaded;
    }
    SettingsToSave settings;
    const std::string& section = watch.Market().iniSection;
    const bool marketAllowed = MarketSectionAllowed(marketPages, section);
    if (marketAllowed) {
        settings.section = section;
        for (const char* key : kConversionKeys) {
            std::string text;
            if (page.GetInputValue(key, text)) {
                settings.inputs.emplace_back(key, std::move(text));
            }
        }
        settings.lastPrice = watch.Price();
        settings.alert = watch.Alert();
    } else if (IsPowerOfTen(++refusedMarketSaves)) {
        // Said the first time, and then ever more rarely: a page that names
        // a new market at every load must not flood the log either.
        std::fprintf(stderr,
                     "pricelet: the page names the market \"%s\", which the market list does "
                     "not: its inputs and price are not saved (%lu such saves so far)\n",
                     Utf8Prefix(section, kSettingValueMaxChars).c_str(), refusedMarketSaves);
    }
    settings.switches = watch.Switches();
    settings.lastMarket = MarketOfPage(marketPages, FileNameOf(CurrentUrl()));
    const SettingsWrite written = SettingStore::Instance().Write(ChangesToSave(settings));
    if (written == SettingsWrite::kTooLarge) {
        std::fprintf(stderr, "pricelet: settings not saved: %s would grow past %zu bytes\n",
                     SettingStore::Instance().FilePath().c_str(), kSettingsFileMaxBytes);
        return SettingsSave::kTooLarge;
    }
    if (!Stored(written)) {
        return SettingsSave::kFailed;
    }
    return marketAllowed ? SettingsSave::kSaved : SettingsSave::kMarketRefused;
}

bool MainDialog::SaveAlert(const std::string& section, const AlertSettings& alert) {
    // Before the first market page there is no market to keep it for.
    if (!settingsLoaded) {
        return false;
    }
    // Like any save, only for a market of the vendor's list.
    if (!MarketSectionAllowed(marketPages, section)) {
        return false;
    }
    // The dialog stays open while pages change: what it set belongs to the
    // market it was opened for, in the file and, only if still current, in the watch.
    if (section == watch.Market().iniSection) {
        watch.SetAlert(alert);
    }
    SettingChanges changes;
    AddAlertChanges(changes, section, alert);
    return Stored(SettingStore::Instance().Write(changes));
}

}  // namespace pricelet
