// The user's price alert and balloon threshold for one market: kept in that
// market's own section of the settings file, so each market has its own limits.
#pragma once

#include <optional>
#include <string>

#include "settings/setting_changes.h"

namespace pricelet {

class SettingStore;

// Which figure the limits are written in: the market's own price (what the
// tooltip's first line shows) or its value in yen.
enum class AlertCurrency { kMarket, kYen };

struct AlertSettings {
    bool enabled = false;
    std::optional<double> upper;  // fires when the price reaches it from below
    std::optional<double> lower;  // fires when the price reaches it from above
    AlertCurrency currency = AlertCurrency::kMarket;
    // The smallest move, in percent of the price before, that pops a price
    // balloon; 0 pops one for every move.
    double minMovePercent = 0.0;

    bool operator==(const AlertSettings&) const = default;
};

// What the file says for `section`; a key that is missing or holds no number
// (or one out of range) keeps its default, so an older file reads as no alert.
AlertSettings ReadSavedAlert(const SettingStore& store, const std::string& section);

// Every alert key of `section`, a limit that is not set as an empty value.
void AddAlertChanges(SettingChanges& changes, const std::string& section,
                     const AlertSettings& alert);

}  // namespace pricelet
