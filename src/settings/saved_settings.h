// What the settings file keeps of the program's state, read and written in one
// place: per market (its own section) the conversion inputs and the last price;
// in "Setting" the update interval, the balloon switches and the last market.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
    std::string section;      // the current market's
    ConversionInputs inputs;  // those the page has
    double lastPrice = 0.0;
    UserSwitches switches;
    std::optional<std::string> lastMarket;  // left as it is in the file when none
};

// Every key of one save, for one replacement of the file: a kill while saving
// never leaves the inputs of one save beside the price of another.
SettingChanges ChangesToSave(const SettingsToSave& settings);

// The market whose page is the file `pageFile`; of several sharing it, the
// smallest key, so the answer does not depend on the map's order.
std::optional<std::string> MarketOfPage(
    const std::unordered_map<std::string, std::string>& marketPages, const std::string& pageFile);

}  // namespace pricelet
