/*
 * Turns numbers into the texts the market page and tray show. FormatPrice writes a price with the
 * market's decimals through FormatFixed, lets GroupDigits put commas into its integer part, and
 * appends the unit when asked. ConvertToHome divides a market-currency amount by a rate looked up
 * in a RateTable, and returns 0 for any case without a usable figure. FormatUpdateStamp writes a
 * Unix time as local date and time markup, and the functions share no state.
 */
#include "market/number_format.h"

#include <cmath>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "common/c_number.h"

namespace pricelet {

std::string FormatPrice(double value, bool withUnit, const PriceFormat& format) {
    // Exactly 0.0, which -0.0 also equals, gives the empty text.
    if (value == 0.0 || format.priceDecimals < 0 || format.currencyUnit.empty()) {
        return {};
    }
    std::string text = GroupDigits(FormatFixed(value, format.priceDecimals));
    if (withUnit) {
        text += format.currencyUnit;
    }
    return text;
}

std::string GroupDigits(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view head = text.substr(0, point);
    const std::string_view tail = point == std::string_view::npos ? "" : text.substr(point);

    // Characters of the head counted from the right; a character is a code point.
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < head.size();) {
        std::size_t end = i + 1;
        // UTF-8 continuation bytes (10xxxxxx) join the byte before them, so a multi-byte character
        // in the head is never split by a comma.
        while (end < head.size() && (static_cast<unsigned char>(head[end]) & 0xC0) == 0x80) {
            ++end;
        }
        characters.push_back(head.substr(i, end - i));
        i = end;
    }
    std::vector<std::string_view> grouped;
    std::size_t count = 0;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it, ++count) {
        const bool digit = it->size() == 1 && (*it)[0] >= '0' && (*it)[0] <= '9';
        // A comma goes only before a digit, so "-123456.78" becomes "-123,456.78" with no comma
        // ahead of the sign.
        if (count > 0 && count % 3 == 0 && digit) {
            grouped.push_back(",");
        }
        grouped.push_back(*it);
    }
    std::string result;
    result.reserve(text.size() + text.size() / 3);
    for (auto it = grouped.rbegin(); it != grouped.rend(); ++it) {
        result += *it;
    }
    result += tail;
    return result;
}

double ConvertToHome(double value, const std::string& currency, const std::string& homeCurrency,
                     const RateTable& rates) {
    if (currency == homeCurrency) {
        return 0;
    }
    // The key is the home code then the market code: "jpy" and "usd" look up "jpyusd", and at a
    // rate of 0.01 usd per yen, 100 becomes 10000.
    const auto found = rates.find(homeCurrency + currency);
    if (found == rates.end() || found->second == 0.0 || !std::isfinite(found->second)) {
        return 0;
    }
    const double converted = value / found->second;
    return std::isfinite(converted) ? converted : 0;
}

std::string FormatUpdateStamp(std::int64_t unixSeconds) {
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // The round trip through time_t refuses a value that the platform's time_t cannot hold, rather
    // than letting it wrap.
    if (static_cast<std::int64_t>(time) != unixSeconds || localtime_r(&time, &local) == nullptr) {
        throw std::invalid_argument("the update time cannot be converted to local time");
    }
    char buffer[128];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
    const std::size_t length =
        std::strftime(buffer, sizeof buffer, "%Y/%m/%d<br />%H:%M.%S", &local);
    return std::string(buffer, length);
}

}  // namespace pricelet
