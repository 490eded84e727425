// The alert dialog's fields as typed text, read into the settings they stand
// for or refused with a message in Japanese that says what to fix. The dialog
// itself (window/qt/alert_dialog) only shows and collects them.
#pragma once

#include <optional>
#include <string>

#include "settings/alert_settings.h"

namespace pricelet {

struct AlertForm {
    bool enabled = false;
    std::string upper;
    std::string lower;
    AlertCurrency currency = AlertCurrency::kMarket;
    std::string minMovePercent;
};

struct AlertFormReading {
    std::optional<AlertSettings> settings;  // none when refused
    std::string error;                      // why, for the dialog to show
};

// What the dialog opens with: the fields, and the unit of the market's prices
// for the currency choice ("ドル").
struct AlertDialogContent {
    AlertForm form;
    std::string marketUnit;
};

AlertFormReading ReadAlertForm(const AlertForm& form);

// The fields that show `settings`: limits grouped by thousands, no needless
// decimals ("5,500,000", "0.5").
AlertForm AlertFormOf(const AlertSettings& settings);

}  // namespace pricelet
