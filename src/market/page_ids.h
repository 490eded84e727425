// The ids of the market page's elements that the program reads and writes,
// which pricelet-feed's market pages carry: written once for both (the feed's
// template names each as {{id.<name>}}), so that renaming one is one edit and
// an id the two disagree on cannot be built.
#pragma once

#include <string>
#include <string_view>

namespace pricelet::page_ids {

// What the page says of its market, in hidden inputs whose value the program
// reads once the page has completed.
// Where the market's ticker is fetched.
inline constexpr std::string_view kApiUrl = "api_url";
// The text written after a price ("円", "ドル").
inline constexpr std::string_view kCurrencyUnit = "currency_unit";
// The decimal places of a price.
inline constexpr std::string_view kPriceDecimals = "currency_format";
// The market's key: its section of the settings file.
inline constexpr std::string_view kMarketKey = "ini_index";
// The lower-case codes of the currency the market quotes in and of the user's
// home currency, whose rate gives the price's home figure.
inline constexpr std::string_view kCurrency = "currency";
inline constexpr std::string_view kHomeCurrency = "home_currency";
// The newest version of the program: an older one offers the software page.
inline constexpr std::string_view kNewestVersion = "version";

// What the program writes: the price, its home-currency figure and the time of
// the update (markup), where a click updates at once.
inline constexpr std::string_view kPrice = "last_currency";
inline constexpr std::string_view kHomePrice = "last_home_currency";
inline constexpr std::string_view kUpdateTime = "update_date";

// The two calculators, market currency to BTC and back. Each has preset rows,
// an amount input and its result, whose ids are a stem and the row's number
// (RowId); a click on a result copies its row's amount into the free row,
// whose input fetches a fresh price on Enter. The settings file keeps every
// amount, under its input's id.
inline constexpr int kCalculatorRows = 5;
inline constexpr std::string_view kCurrencyToBtcAmount = "currencybtc_currency";
inline constexpr std::string_view kCurrencyToBtcResult = "currencybtc_btc";
inline constexpr std::string_view kCurrencyToBtcFreeAmount = "currencybtc_exchange_currency";
inline constexpr std::string_view kCurrencyToBtcFreeResult = "currencybtc_exchange_btc";
inline constexpr std::string_view kBtcToCurrencyAmount = "btccurrency_btc";
inline constexpr std::string_view kBtcToCurrencyResult = "btccurrency_currency";
inline constexpr std::string_view kBtcToCurrencyFreeAmount = "btccurrency_exchange_btc";
inline constexpr std::string_view kBtcToCurrencyFreeResult = "btccurrency_exchange_currency";

// The id of preset row `row` (1 to kCalculatorRows) of the column `stem`.
inline std::string RowId(std::string_view stem, int row) {
    return std::string(stem) + std::to_string(row);
}

// The tab handles carry no id in the markup: the page's tab widget (jQuery UI)
// gives each this prefix and a number. A click on one refits the window.
inline constexpr std::string_view kTabHandlePrefix = "ui-id-";

}  // namespace pricelet::page_ids
