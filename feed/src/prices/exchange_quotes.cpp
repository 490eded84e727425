/*
 * Turns ticker answers of three exchanges into one ExchangeQuote and names the endpoints to ask.
 * TickerPathFor picks the path for an exchange and currency. ReadExchangeQuote parses the body
 * with ParseBoundedObject and passes the object to the reader for that exchange. Each reader first
 * looks for the exchange's own error shape, setting slowDown when the wording means rate limiting.
 * It then checks that the answer is about BTC in the currency asked for, and keeps the price only
 * if PlausiblePrice accepts it. IsoTimeMicros reads bitFlyer's timestamps and the news reader's
 * Atom dates.
 */
#include "prices/exchange_quotes.h"
#include "text/ascii_case.h"

#include "text/bounded_json.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

namespace pricelet::feed {
namespace {

// Inclusive bounds of PlausiblePrice: one cent up to a trillion units.
constexpr double kLowestPrice = 0.01;
constexpr double kHighestPrice = 1e12;

// Kraken's ways of saying "not this often" inside an answer that is HTTP 200,
// and of saying it is too busy to answer, which waiting mends as well.
bool KrakenSaysSlowDown(std::string_view said) {
    // Matched as prefixes, so a refusal followed by more detail still counts; busy and unavailable
    // answers are grouped with rate limits because waiting mends them too.
    for (const std::string_view refusal :
         {"EAPI:Rate limit exceeded", "EGeneral:Too many requests", "EService:Throttled",
          "EService:Unavailable", "EService:Busy"}) {
        if (said.starts_with(refusal)) {
            return true;
        }
    }
    return false;
}

std::optional<ExchangeQuote> Coinbase(std::string_view currency, const picojson::object& root,
                                      std::string& error, bool& slowDown) {
    // Only the first entry of a non-empty "errors" array is read. Its message is preferred over
    // its id, and only an id of exactly "rate_limit_exceeded" sets slowDown.
    if (const picojson::value* errors = Member(root, "errors");
        errors != nullptr && errors->is<picojson::array>() &&
        !errors->get<picojson::array>().empty()) {
        const picojson::value& first = errors->get<picojson::array>().front();
        std::string id, message;
        if (first.is<picojson::object>()) {
            const picojson::object& fields = first.get<picojson::object>();
            if (const picojson::value* v = Member(fields, "id"); v && v->is<std::string>()) {
                id = v->get<std::string>();
            }
            if (const picojson::value* v = Member(fields, "message"); v && v->is<std::string>()) {
                message = v->get<std::string>();
            }
        }
        slowDown = id == "rate_limit_exceeded";
        error = "the exchange says: " + (message.empty() ? id : message).substr(0, 200);
        return std::nullopt;
    }
    const picojson::value* data = Member(root, "data");
    if (data == nullptr || !data->is<picojson::object>()) {
        error = "no \"data\" object";
        return std::nullopt;
    }
    const picojson::object& spot = data->get<picojson::object>();
    const picojson::value* amount = Member(spot, "amount");
    const picojson::value* base = Member(spot, "base");
    const picojson::value* quoted = Member(spot, "currency");
    // "base" and "currency" may be absent; when present they must be text equal to BTC and to the
    // upper-cased currency.
    if (base != nullptr && (!base->is<std::string>() || base->get<std::string>() != "BTC")) {
        error = "the spot price is not of BTC";
        return std::nullopt;
    }
    if (quoted != nullptr &&
        (!quoted->is<std::string>() || quoted->get<std::string>() != Upper(currency))) {
        error = "the spot price is not in " + Upper(currency);
        return std::nullopt;
    }
    // The amount must be JSON text, not a number, before DecimalText reads it.
    if (amount == nullptr || !amount->is<std::string>()) {
        error = "no \"amount\" text";
        return std::nullopt;
    }
    const auto price = DecimalText(amount->get<std::string>());
    if (!price || !PlausiblePrice(*price)) {
        error = "the amount is no price: " + amount->get<std::string>().substr(0, 40);
        return std::nullopt;
    }
    return ExchangeQuote{*price, std::nullopt};
}

std::optional<ExchangeQuote> Kraken(std::string_view currency, const picojson::object& root,
                                    std::string& error, bool& slowDown) {
    // An "error" member that is an empty array is no error, and reading goes on to "result".
    if (const picojson::value* errors = Member(root, "error")) {
        if (errors->is<picojson::array>() && !errors->get<picojson::array>().empty()) {
            const picojson::value& first = errors->get<picojson::array>().front();
            // A non-string entry is shown as serialized JSON; either way at most 200 characters
            // are kept and matched.
            const std::string said =
                (first.is<std::string>() ? first.get<std::string>() : first.serialize())
                    .substr(0, 200);
            slowDown = KrakenSaysSlowDown(said);
            error = "the exchange says: " + said;
            return std::nullopt;
        }
    }
    const picojson::value* result = Member(root, "result");
    if (result == nullptr || !result->is<picojson::object>()) {
        error = "no \"result\" object";
        return std::nullopt;
    }
    // The exchange answers under its own name for the pair (XBTJPY comes back
    // as XXBTZJPY), so the name asked for is only one of the names accepted;
    // but only names of Bitcoin in the currency asked for: an answer about
    // another market, even the only one there, is no price of BTC.
    const picojson::object& pairs = result->get<picojson::object>();
    const std::string code = Upper(currency);
    const picojson::value* pair = nullptr;
    // Tried in this order and the first present name wins: for "jpy", "XXBTZJPY" is looked up
    // before "XBTJPY".
    for (const std::string& name : {"XXBTZ" + code, "XBT" + code, "XXBT" + code, "XBTZ" + code,
                                    "XBT/" + code, "BTC/" + code}) {
        if ((pair = Member(pairs, name)) != nullptr) {
            break;
        }
    }
    // The search stops at the first present name even if its value is no object, and that also
    // ends in this error.
    if (pair == nullptr || !pair->is<picojson::object>()) {
        error = "no ticker of BTC/" + code + " in \"result\"";
        return std::nullopt;
    }
    // The first element of the "c" array is the last trade price, sent as text.
    const picojson::value* closed = Member(pair->get<picojson::object>(), "c");
    if (closed == nullptr || !closed->is<picojson::array>() ||
        closed->get<picojson::array>().empty() ||
        !closed->get<picojson::array>().front().is<std::string>()) {
        error = "no last trade \"c\" in the ticker";
        return std::nullopt;
    }
    const std::string& text = closed->get<picojson::array>().front().get<std::string>();
    const auto price = DecimalText(text);
    if (!price || !PlausiblePrice(*price)) {
        error = "the last trade is no price: " + text.substr(0, 40);
        return std::nullopt;
    }
    return ExchangeQuote{*price, std::nullopt};
}

std::optional<ExchangeQuote> Bitflyer(std::string_view currency, const picojson::object& root,
                                      std::string& error, bool& slowDown) {
    // Any error_message string refuses the answer; "limit" anywhere in it, in any case, sets
    // slowDown.
    if (const picojson::value* said = Member(root, "error_message");
        said != nullptr && said->is<std::string>()) {
        const std::string message = said->get<std::string>().substr(0, 200);
        slowDown = Lower(message).find("limit") != std::string::npos;
        error = "the exchange says: " + message;
        return std::nullopt;
    }
    // The product code must equal "BTC_" plus the upper-cased currency exactly.
    const picojson::value* product = Member(root, "product_code");
    if (product == nullptr || !product->is<std::string>() ||
        product->get<std::string>() != "BTC_" + Upper(currency)) {
        error = "the ticker is not of BTC_" + Upper(currency);
        return std::nullopt;
    }
    // Unlike the other two exchanges, "ltp" is a JSON number, read directly.
    const picojson::value* last = Member(root, "ltp");
    if (last == nullptr || !last->is<double>() || !PlausiblePrice(last->get<double>())) {
        error = "no last traded price \"ltp\"";
        return std::nullopt;
    }
    ExchangeQuote quote{last->get<double>(), std::nullopt};
    // A missing or unreadable timestamp leaves quotedMicros empty rather than refusing the quote.
    if (const picojson::value* stamp = Member(root, "timestamp");
        stamp != nullptr && stamp->is<std::string>()) {
        quote.quotedMicros = IsoTimeMicros(stamp->get<std::string>());
    }
    return quote;
}

// Reads exactly count decimal digits starting at at. It returns false when they run past the end
// or any is not a digit, and then value may hold a partial result. With at most four digits, value
// cannot overflow.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::string_view ExchangeApiName(ExchangeApi api) {
    switch (api) {
        case ExchangeApi::kCoinbase:
            return "coinbase";
        case ExchangeApi::kKraken:
            return "kraken";
        case ExchangeApi::kBitflyer:
            return "bitflyer";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// Looks names up through ExchangeApiName, so each name is spelled in one place; matching is exact
// and case-sensitive, so "Kraken" gives nothing.
std::optional<ExchangeApi> ExchangeApiNamed(std::string_view name) {
    for (const ExchangeApi api :
         {ExchangeApi::kCoinbase, ExchangeApi::kKraken, ExchangeApi::kBitflyer}) {
        if (ExchangeApiName(api) == name) {
            return api;
        }
    }
    return std::nullopt;
}

std::string_view DefaultBaseUrl(ExchangeApi api) {
    switch (api) {
        case ExchangeApi::kCoinbase:
            return "https://api.coinbase.com";
        case ExchangeApi::kKraken:
            return "https://api.kraken.com";
        case ExchangeApi::kBitflyer:
            return "https://api.bitflyer.com";
    }
    return "";
}

// The currency must match a listed lower-case code exactly: "USD" gives nothing, and bitFlyer
// answers only for "jpy".
std::optional<std::string> TickerPathFor(ExchangeApi api, std::string_view currency) {
    static constexpr std::array<std::string_view, 6> kCoinbase{"usd", "jpy", "eur",
                                                               "gbp", "cny", "krw"};
    static constexpr std::array<std::string_view, 4> kKraken{"usd", "jpy", "eur", "gbp"};
    const auto among = [&](const auto& codes) {
        for (const std::string_view code : codes) {
            if (code == currency) {
                return true;
            }
        }
        return false;
    };
    switch (api) {
        case ExchangeApi::kCoinbase:
            if (among(kCoinbase)) {
                return "/v2/prices/BTC-" + Upper(currency) + "/spot";
            }
            break;
        case ExchangeApi::kKraken:
            if (among(kKraken)) {
                return "/0/public/Ticker?pair=XBT" + Upper(currency);
            }
            break;
        case ExchangeApi::kBitflyer:
            if (currency == "jpy") {
                return std::string("/v1/ticker?product_code=BTC_JPY");
            }
            break;
    }
    return std::nullopt;
}

bool PlausiblePrice(double price) {
    return std::isfinite(price) && price >= kLowestPrice && price <= kHighestPrice;
}

std::optional<ExchangeQuote> ReadExchangeQuote(ExchangeApi api, std::string_view currency,
                                               std::string_view body, std::string& error,
                                               bool& slowDown) {
    // Reset first, so a body that fails to parse never reports a slowdown left over from an
    // earlier call.
    slowDown = false;
    const auto root = ParseBoundedObject(body, error);
    if (!root) {
        return std::nullopt;
    }
    switch (api) {
        case ExchangeApi::kCoinbase:
            return Coinbase(currency, *root, error, slowDown);
        case ExchangeApi::kKraken:
            return Kraken(currency, *root, error, slowDown);
        case ExchangeApi::kBitflyer:
            return Bitflyer(currency, *root, error, slowDown);
    }
    return std::nullopt;
}

std::optional<ExchangeQuote> ReadExchangeQuote(ExchangeApi api, std::string_view currency,
                                               std::string_view body, std::string& error) {
    // For callers that do not back off; the slowdown answer is dropped.
    bool slowDown = false;
    return ReadExchangeQuote(api, currency, body, error, slowDown);
}

std::optional<std::int64_t> IsoTimeMicros(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Digits checks the length before the first four characters are read, and the size test
    // precedes every direct index up to 18, so short text is refused without reading past its end.
    if (!Digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != ' ') || !Digits(text, 11, 2, hour) || text[13] != ':' ||
        !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // date.ok refuses days such as 31 April. A second of 60 is let through and simply counts as
    // the next minute's first second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::size_t at = 19;
    std::int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        // Each fraction digit is weighted from tenths down: ".123" gives 123000 µs. From the
        // seventh digit on the scale is 0, so further digits are consumed but add nothing.
        std::int64_t scale = 100000;
        ++at;
        const std::size_t digitsStart = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
        }
        if (at == digitsStart) {
            return std::nullopt;
        }
    }
    std::int64_t offsetSeconds = 0;
    if (at < text.size()) {
        int offsetHours = 0, offsetMinutes = 0;
        // Only an upper-case "Z" ending the text is accepted; a lower-case "z" is refused.
        if (text.substr(at) == "Z") {
            at = text.size();
        } else if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 &&
                   Digits(text, at + 1, 2, offsetHours) && text[at + 3] == ':' &&
                   Digits(text, at + 4, 2, offsetMinutes)) {
            // The offset is subtracted below, so 10:00 at "+09:00" (32400 s) becomes 01:00 UTC.
            offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == '+' ? 1 : -1);
            at = text.size();
        } else {
            return std::nullopt;
        }
    }
    // Days since 1970-01-01, negative for earlier dates; years never exceed four digits, so the
    // microsecond total stays within int64.
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return seconds * 1000000 + fraction;
}

}  // namespace pricelet::feed
