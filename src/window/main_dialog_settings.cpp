// The settings file: the current market's conversion inputs and last price, and
// the program's own switches.
#include <cmath>

#include "common/paths.h"
#include "settings/setting_changes.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
#include "window/main_dialog.h"

namespace pricelet {

bool MainDialog::LoadSettings() {
    SettingStore& store = SettingStore::Instance();
    for (const char* key : kConversionKeys) {
        std::string text;
        if (store.ReadString(iniSection, key, text)) {
            page.SetInputValue(key, text);
        }
    }
    // The program only ever saves finite prices; "nan" or "inf" typed into the
    // file count as no price rather than poisoning every comparison.
    if (!store.ReadDouble(iniSection, kKeyLastPrice, price) || !std::isfinite(price)) {
        price = 0.0;
    }
    double seconds = 0.0;
    if (store.ReadDouble(kSettingSection, kKeyIntervalSecond, seconds)) {
        SetIntervalSeconds(seconds);
    }
    store.ReadBool(kSettingSection, kKeyBalloonForPrice, balloonForPrice);
    store.ReadBool(kSettingSection, kKeyBalloonForNews, balloonForNews);
    settingsLoaded = true;
    return true;
}

bool MainDialog::SaveSettings() {
    // A close before the first market page completed (the engine's error page, a
    // newer start during the load) would write defaults over the user's file.
    if (!settingsLoaded) {
        return false;
    }
    SettingChanges changes;
    for (const char* key : kConversionKeys) {
        std::string text;
        if (page.GetInputValue(key, text)) {
            changes.SetString(iniSection, key, text);
        }
    }
    changes.SetDouble(iniSection, kKeyLastPrice, price);
    changes.SetDouble(kSettingSection, kKeyIntervalSecond, intervalSeconds);
    changes.SetBool(kSettingSection, kKeyBalloonForPrice, balloonForPrice);
    changes.SetBool(kSettingSection, kKeyBalloonForNews, balloonForNews);

    // When several markets share the page, the smallest key is taken, so the
    // choice does not depend on the map's order.
    const std::string pageFile = FileNameOf(CurrentUrl());
    const std::string* market = nullptr;
    for (const auto& [key, file] : marketPages) {
        if (file == pageFile && (market == nullptr || key < *market)) {
            market = &key;
        }
    }
    if (market != nullptr) {
        changes.SetString(kSettingSection, kKeyLastMarket, *market);
    }
    // One replacement of the file: a kill while saving never leaves the
    // conversion inputs of one save beside the price of another.
    SettingStore::Instance().Write(changes);
    return true;
}

}  // namespace pricelet
