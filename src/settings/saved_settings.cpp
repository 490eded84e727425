/*
 * Maps the settings file to and from the program's state. The read functions turn a market's
 * section and the "Setting" section into SavedMarket and SavedSwitches through the shared
 * SettingStore, and ChangesToSave gathers everything of one save into a SettingChanges for a
 * single write. The last two functions decide which market names may become sections and which
 * market a page file belongs to.
 */
#include "settings/saved_settings.h"

#include <cmath>

#include "common/text.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"

namespace pricelet {

SavedMarket ReadSavedMarket(const SettingStore& store, const std::string& section) {
    SavedMarket market;
    // Inputs whose text is missing or empty are skipped, since ReadString answers false for both.
    for (const char* key : kConversionKeys) {
        std::string text;
        if (store.ReadString(section, key, text)) {
            market.inputs.emplace_back(key, std::move(text));
        }
    }
    // The program only ever saves finite prices; "nan" or "inf" typed into the
    // file count as no price rather than poisoning every comparison.
    if (!store.ReadDouble(section, kKeyLastPrice, market.lastPrice) ||
        !std::isfinite(market.lastPrice)) {
        market.lastPrice = 0.0;
    }
    return market;
}

SavedSwitches ReadSavedSwitches(const SettingStore& store) {
    SavedSwitches switches;
    double seconds = 0.0;
    if (store.ReadDouble(kSettingSection, kKeyIntervalSecond, seconds)) {
        switches.intervalSeconds = seconds;
    }
    bool flag = false;
    // flag is reused across reads; each field takes it only when its own read succeeded and so
    // assigned it.
    if (store.ReadBool(kSettingSection, kKeyBalloonForPrice, flag)) {
        switches.balloonForPrice = flag;
    }
    if (store.ReadBool(kSettingSection, kKeyBalloonForNews, flag)) {
        switches.balloonForNews = flag;
    }
    if (store.ReadBool(kSettingSection, kKeyPriceBesideIcon, flag)) {
        switches.priceBesideIcon = flag;
    }
    return switches;
}

SettingChanges ChangesToSave(const SettingsToSave& settings) {
    SettingChanges changes;
    // Market keys are added first, then the "Setting" keys; the store applies them in this order.
    if (settings.section) {
        for (const auto& [key, text] : settings.inputs) {
            changes.SetString(*settings.section, key, text);
        }
        changes.SetDouble(*settings.section, kKeyLastPrice, settings.lastPrice);
        AddAlertChanges(changes, *settings.section, settings.alert);
    }
    changes.SetDouble(kSettingSection, kKeyIntervalSecond, settings.switches.intervalSeconds);
    changes.SetBool(kSettingSection, kKeyBalloonForPrice, settings.switches.balloonForPrice);
    changes.SetBool(kSettingSection, kKeyBalloonForNews, settings.switches.balloonForNews);
    changes.SetBool(kSettingSection, kKeyPriceBesideIcon, settings.switches.priceBesideIcon);
    if (settings.lastMarket) {
        changes.SetString(kSettingSection, kKeyLastMarket, *settings.lastMarket);
    }
    return changes;
}

// A market named "setting" or "SETTING" is refused as well, since its keys would land in the
// program's own section.
bool MarketSectionAllowed(const std::unordered_map<std::string, std::string>& marketPages,
                          const std::string& section) {
    // Section names are compared without regard to case in the file.
    return marketPages.count(section) != 0 &&
           ToLowerAscii(section) != ToLowerAscii(kSettingSection);
}

std::optional<std::string> MarketOfPage(
    const std::unordered_map<std::string, std::string>& marketPages, const std::string& pageFile) {
    const std::string* market = nullptr;
    for (const auto& [key, file] : marketPages) {
        // Example: keys "b" and "a" sharing the file give "a". The pointer stays valid because the
        // map is not changed during the loop.
        if (file == pageFile && (market == nullptr || key < *market)) {
            market = &key;
        }
    }
    return market != nullptr ? std::optional<std::string>(*market) : std::nullopt;
}

}  // namespace pricelet
