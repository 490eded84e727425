// How prices, home-currency figures and the update time are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pricelet {

// Rates keyed by home currency code followed by market currency code ("jpyusd").
using RateTable = std::unordered_map<std::string, double>;

// The market description that formatting reads.
struct PriceFormat {
    int priceDecimals = 0;
    std::string currencyUnit;  // while empty, no price is formatted at all
};

// The empty text for exactly 0.0, negative decimals or an empty unit; otherwise
// "%.<decimals>f" in the C locale, grouped, with the unit appended when asked.
std::string FormatPrice(double value, bool withUnit, const PriceFormat& format);

// Groups the integer part in threes with commas; the part from the first "." on
// is kept as it is.
std::string GroupDigits(std::string_view text);

// `value` divided by the rate of homeCurrency + currency; 0 (no figure) when the
// currencies are equal, the rate is missing, or the rate is 0 or not finite (so
// no infinite value ever reaches the screen).
double ConvertToHome(double value, const std::string& currency, const std::string& homeCurrency,
                     const RateTable& rates);

// Local time as "%Y/%m/%d<br />%H:%M.%S". Throws std::invalid_argument when the
// time cannot be converted to local time.
std::string FormatUpdateStamp(std::int64_t unixSeconds);

}  // namespace pricelet
