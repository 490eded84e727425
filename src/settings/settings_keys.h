// The keys of the settings file. Each market keeps its conversion inputs and its
// last price in its own section; the rest lives in "Setting".
#pragma once

#include <array>

namespace pricelet {

inline constexpr const char* kSettingSection = "Setting";
inline constexpr const char* kSettingsFileName = "Pricelet.ini";

// Market section.
inline constexpr const char* kKeyLastPrice = "LastPrice";
// The price alert and the smallest move that pops a price balloon
// (settings/alert_settings.h); a file without them has no alert.
inline constexpr const char* kKeyAlertOn = "AlertOn";
inline constexpr const char* kKeyAlertUpper = "AlertUpper";
inline constexpr const char* kKeyAlertLower = "AlertLower";
inline constexpr const char* kKeyAlertCurrency = "AlertCurrency";
inline constexpr const char* kKeyBalloonMinMovePercent = "BalloonMinMovePercent";
inline constexpr double kMaxBalloonMinMovePercent = 100.0;
// Each conversion key is also the id of the page input whose value it keeps; they
// are read and written in this order. They are written here, not taken from
// market/page_ids.h above this room, because they are the file's own names too:
// files already written use them, whatever the page calls its inputs. A test
// holds the two equal.
inline constexpr std::array<const char*, 12> kConversionKeys = {
    "currencybtc_currency1", "currencybtc_currency2", "currencybtc_currency3",
    "currencybtc_currency4", "currencybtc_currency5", "currencybtc_exchange_currency",
    "btccurrency_btc1",      "btccurrency_btc2",      "btccurrency_btc3",
    "btccurrency_btc4",      "btccurrency_btc5",      "btccurrency_exchange_btc",
};

// "Setting" section. The balloon keys keep their historical spelling.
inline constexpr const char* kKeyIntervalSecond = "IntervalSecond";
inline constexpr const char* kKeyBalloonForPrice = "BaloonForPrice";
inline constexpr const char* kKeyBalloonForNews = "BaloonForQuickNews";
inline constexpr const char* kKeyLastMarket = "LastMarket";
// Whether panels that show an item's label show the price beside the icon.
inline constexpr const char* kKeyPriceBesideIcon = "PriceBesideIcon";

}  // namespace pricelet
