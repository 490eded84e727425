/*
 * Reads a market's price alert settings from its section of the settings store, and writes them
 * back as pending changes. ReadSavedAlert starts from AlertSettings' defaults and replaces a field
 * only when its saved value reads cleanly and lies in range. AddAlertChanges writes every field,
 * each in a form that ReadSavedAlert reads back.
 */
#include "settings/alert_settings.h"

#include <charconv>
#include <cmath>

#include "common/c_number.h"
#include "common/text.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"

namespace pricelet {

namespace {

constexpr const char* kCurrencyMarket = "market";
constexpr const char* kCurrencyYen = "yen";

// The whole text as one finite number; "abc" or "12abc" is none, where the C
// library's rule would read 0 or 12 and turn a typo into an alert.
std::optional<double> WholeNumber(std::string_view text) {
    text = TrimAsciiWhitespace(text);
    double number = 0.0;
    // from_chars ignores the locale, so "1.5" reads the same everywhere; it does not accept a
    // leading "+".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars accepts "inf" and "nan", and the finiteness check refuses them.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> ReadNumber(const SettingStore& store, const std::string& section,
                                 const char* key) {
    std::string text;
    if (!store.ReadString(section, key, text)) {
        return std::nullopt;
    }
    return WholeNumber(text);
}

std::optional<double> ReadLimit(const SettingStore& store, const std::string& section,
                                const char* key) {
    const std::optional<double> limit = ReadNumber(store, section, key);
    // A limit of 0 or below is read as no limit at all.
    return limit && *limit > 0.0 ? limit : std::nullopt;
}

}  // namespace

AlertSettings ReadSavedAlert(const SettingStore& store, const std::string& section) {
    AlertSettings alert;
    bool flag = false;
    // A missing or unreadable flag keeps the default.
    if (store.ReadBool(section, kKeyAlertOn, flag)) {
        alert.enabled = flag;
    }
    alert.upper = ReadLimit(store, section, kKeyAlertUpper);
    alert.lower = ReadLimit(store, section, kKeyAlertLower);
    std::string currency;
    // Any saved text other than "yen" keeps the default currency.
    if (store.ReadString(section, kKeyAlertCurrency, currency) && currency == kCurrencyYen) {
        alert.currency = AlertCurrency::kYen;
    }
    const std::optional<double> minMove = ReadNumber(store, section, kKeyBalloonMinMovePercent);
    // A percentage outside 0 to kMaxBalloonMinMovePercent, both bounds included, keeps the
    // default.
    if (minMove && *minMove >= 0.0 && *minMove <= kMaxBalloonMinMovePercent) {
        alert.minMovePercent = *minMove;
    }
    return alert;
}

void AddAlertChanges(SettingChanges& changes, const std::string& section,
                     const AlertSettings& alert) {
    changes.SetBool(section, kKeyAlertOn, alert.enabled);
    // No limit is saved as the empty text, which WholeNumber reads back as none.
    changes.SetString(section, kKeyAlertUpper, alert.upper ? FormatFixed(*alert.upper, 6) : "");
    changes.SetString(section, kKeyAlertLower, alert.lower ? FormatFixed(*alert.lower, 6) : "");
    changes.SetString(section, kKeyAlertCurrency,
                      alert.currency == AlertCurrency::kYen ? kCurrencyYen : kCurrencyMarket);
    changes.SetDouble(section, kKeyBalloonMinMovePercent, alert.minMovePercent);
}

}  // namespace pricelet
