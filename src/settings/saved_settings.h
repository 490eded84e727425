// What the settings file keeps of the program's state, read and written in one
// place: per market (its own section) the conversion inputs and the last price;
// its price alert; in "Setting" the update interval, the balloon switches and the last market.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/alert_settings.h"
#include "settings/setting_changes.h"
#include "settings/user_switches.h"

namespace pricelet {

class SettingStore;

// The conversion inputs by key (also the page input's id), in key order.
using ConversionInputs = std::vector<std::pair<std::string, std::string>>;

struct SavedMarket {
    ConversionInputs inputs;  // only those the file has a text for
    double lastPrice = 0.0;   // 0 when missing or not a finite number
};

SavedMarket ReadSavedMarket(const SettingStore& store, const std::string& section);

// What the file says of each switch; none where it says nothing. A switch
// reads as true only for the exact text "true".
struct SavedSwitches {
    std::optional<double> intervalSeconds;
    std::optional<bool> balloonForPrice;
    std::optional<bool> balloonForNews;
    std::optional<bool> priceBesideIcon;
};

SavedSwitches ReadSavedSwitches(const SettingStore& store);

struct SettingsToSave {
    // The current market's; none when the page named no market of the list,
    // and only "Setting" is written.
    std::optional<std::string> section;
    ConversionInputs inputs;  // those the page has
    double lastPrice = 0.0;
    AlertSettings alert;  // the market's
    UserSwitches switches;
    std::optional<std::string> lastMarket;  // left as it is in the file when none
};

// Every key of one save, for one replacement of the file: a kill while saving
// never leaves the inputs of one save beside the price of another.
SettingChanges ChangesToSave(const SettingsToSave& settings);

// Whether a page's market name may name a section of the file: only a market
// of the vendor's list, and never the program's own "Setting". Each name a page
// gives would otherwise add a section, and a page can give any number.
bool MarketSectionAllowed(const std::unordered_map<std::string, std::string>& marketPages,
                          const std::string& section);

// The market whose page is the file `pageFile`; of several sharing it, the
// smallest key, so the answer does not depend on the map's order.
std::optional<std::string> MarketOfPage(
    const std::unordered_map<std::string, std::string>& marketPages, const std::string& pageFile);

}  // namespace pricelet
