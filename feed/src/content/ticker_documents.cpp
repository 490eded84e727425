/*
 * Builds the JSON answers of three ticker services from a PriceSource. Summarise samples one
 * exchange's BTC price every ten minutes back over a day to derive high, low, mean, a
 * movement-weighted mean and a volume. The two exchange tickers write those figures in their own
 * member layouts, with buy and sell a fixed fraction either side of the last price. The index
 * ticker instead reads one current rate per listed currency. Prices come from nowMicros and time
 * members from quotedMicros, and each builder returns nothing when it lacks a needed price or does
 * not serve the pair asked for.
 */
#include "content/ticker_documents.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "text/json_writer.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

// What a day of trading looked like up to `now`: the services all reported a
// 24-hour high, low and volume beside the last price.
struct DaySummary {
    double last = 0, high = 0, low = 0, average = 0, vwap = 0, volume = 0;
};

// Returns nothing only when there is no price at now itself. A sample missing earlier in the day
// counts as the last price, so high and low always include it. The first sample (i = 0) is now
// again, so it matches previous and adds no movement.
std::optional<DaySummary> Summarise(const PriceSource& prices, Exchange exchange,
                                    std::string_view currency, std::int64_t nowSeconds) {
    // 144 samples 600 s apart reach back 143 × 600 = 85,800 s, just short of a full day.
    constexpr int kSamples = 144;  // every ten minutes
    const auto last = prices.BtcPrice(exchange, currency, static_cast<double>(nowSeconds));
    if (!last) {
        return std::nullopt;
    }
    DaySummary day;
    day.last = day.high = day.low = *last;
    double sum = 0.0, weighted = 0.0, weights = 0.0, travel = 0.0;
    double previous = *last;
    for (int i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(nowSeconds - static_cast<std::int64_t>(i) * 600);
        const double p = prices.BtcPrice(exchange, currency, t).value_or(*last);
        day.high = std::max(day.high, p);
        day.low = std::min(day.low, p);
        sum += p;
        // Absolute log return between neighbouring samples: a step between 100 and 99 counts about
        // 0.01 in either direction.
        const double move = std::abs(std::log(p / previous));
        travel += move;
        // Each sample weighs 1 + 50 × move, so a step of 0.02 weighs 2 against 1 for a flat step,
        // and the weighted mean leans towards prices reached by large moves.
        weighted += p * (1.0 + 50.0 * move);
        weights += 1.0 + 50.0 * move;
        previous = p;
    }
    // If the day's samples travelled 0.05 in all, volume comes out as 2500 + 400000 × 0.05 =
    // 22,500.
    day.average = sum / kSamples;
    day.vwap = weighted / weights;
    // Busy days move more: volume follows the distance the price travelled.
    day.volume = 2500.0 + 400000.0 * travel;
    return day;
}

// The symbol is put before the display text; valueDecimals sets both the value string and the
// value_int scale, and displayDecimals sets the display text.
struct MoneyStyle {
    const char* symbol;
    int valueDecimals;
    int displayDecimals;
};

// The code must already be upper case, because the match is exact. Any code not listed falls
// through to the last style, and only JPY uses 3 value decimals and a whole-number display.
MoneyStyle MtGoxStyle(std::string_view code) {
    if (code == "JPY") {
        return {"\xC2\xA5", 3, 0};
    }
    if (code == "EUR") {
        return {"\xE2\x82\xAC", 5, 2};
    }
    if (code == "GBP") {
        return {"\xC2\xA3", 5, 2};
    }
    if (code == "CNY") {
        return {"CN\xC2\xA5", 5, 2};
    }
    return {"$", 5, 2};
}

// value_int is the value scaled by 10^valueDecimals and rounded, so 612.34567 with 5 decimals
// gives 61234567. display and display_short carry the same text.
void MtGoxMoney(JsonWriter& json, std::string_view name, double value, std::string_view code) {
    const MoneyStyle style = MtGoxStyle(code);
    const std::string display = style.symbol + GroupedText(value, style.displayDecimals);
    json.Key(name).BeginObject();
    json.Key("value").String(FixedText(value, style.valueDecimals));
    json.Key("value_int")
        .String(FixedText(std::round(value * std::pow(10.0, style.valueDecimals)), 0));
    json.Key("display").String(display);
    json.Key("display_short").String(display);
    json.Key("currency").String(code);
    json.EndObject();
}

// Volume always has 8 value decimals, so value_int counts units of 1e-8 BTC. The literal is split
// so that the hex escape ends before the letters that follow it.
void MtGoxVolume(JsonWriter& json, double volume) {
    json.Key("vol").BeginObject();
    json.Key("value").String(FixedText(volume, 8));
    json.Key("value_int").String(FixedText(std::round(volume * 1e8), 0));
    json.Key("display").String(GroupedText(volume, 8) +
                               "\xC2\xA0"
                               "BTC");
    json.Key("display_short")
        .String(GroupedText(volume, 2) +
                "\xC2\xA0"
                "BTC");
    json.Key("currency").String("BTC");
    json.EndObject();
}

struct IndexCurrency {
    const char* code;
    const char* symbol;
    const char* description;
};

// Order matters: entry 0 leads every index answer, and entries 0 to 2 make up the answer for an
// empty code.
constexpr std::array<IndexCurrency, 5> kIndexCurrencies{{
    {"USD", "&#36;", "United States Dollar"},
    {"GBP", "&pound;", "British Pound Sterling"},
    {"EUR", "&euro;", "Euro"},
    {"JPY", "&yen;", "Japanese Yen"},
    {"CNY", "&yen;", "Chinese Yuan Renminbi"},
}};

// The match is exact and case-sensitive. The result points into the static table, so callers can
// compare entries by pointer.
const IndexCurrency* FindIndexCurrency(std::string_view code) {
    for (const auto& currency : kIndexCurrencies) {
        if (code == currency.code) {
            return &currency;
        }
    }
    return nullptr;
}

// The rate is written twice: as grouped text with two decimals and as a number with four.
void IndexEntry(JsonWriter& json, const IndexCurrency& currency, double rate) {
    json.Key(currency.code).BeginObject();
    json.Key("code").String(currency.code);
    json.Key("symbol").String(currency.symbol);
    json.Key("rate").String(GroupedText(rate, 2));
    json.Key("description").String(currency.description);
    json.Key("rate_float").Fixed(rate, 4);
    json.EndObject();
}

}  // namespace

// The code is upper-cased for the document and lower-cased for the source lookup, so "usd" and
// "USD" give the same answer.
std::optional<std::string> MtGoxTicker(const PriceSource& prices, std::string_view currencyCode,
                                       std::int64_t nowMicros, std::int64_t quotedMicros) {
    const std::int64_t nowSeconds = nowMicros / 1000000;
    const std::string code = Upper(currencyCode);
    const auto day = Summarise(prices, Exchange::kMtGox, Lower(code), nowSeconds);
    if (!day) {
        return std::nullopt;
    }
    // At a last price of 800, buy is 799.36 and sell is 800.64.
    constexpr double kHalfSpread = 0.0008;
    JsonWriter json;
    json.BeginObject();
    json.Key("result").String("success");
    json.Key("data").BeginObject();
    MtGoxMoney(json, "high", day->high, code);
    MtGoxMoney(json, "low", day->low, code);
    MtGoxMoney(json, "avg", day->average, code);
    MtGoxMoney(json, "vwap", day->vwap, code);
    MtGoxVolume(json, day->volume);
    MtGoxMoney(json, "last_local", day->last, code);
    MtGoxMoney(json, "last_orig", day->last, code);
    MtGoxMoney(json, "last_all", day->last, code);
    MtGoxMoney(json, "last", day->last, code);
    MtGoxMoney(json, "buy", day->last * (1.0 - kHalfSpread), code);
    MtGoxMoney(json, "sell", day->last * (1.0 + kHalfSpread), code);
    json.Key("item").String("BTC");
    // The quote time goes out as a string of microseconds, not seconds.
    json.Key("now").String(std::to_string(quotedMicros));
    json.EndObject();
    json.EndObject();
    return json.Text();
}

// Only the exact text "btccny" is served; any other market, upper case included, gives nothing.
std::optional<std::string> BtcChinaTicker(const PriceSource& prices, std::string_view market,
                                          std::int64_t nowMicros, std::int64_t quotedMicros) {
    if (market != "btccny") {
        return std::nullopt;
    }
    const std::int64_t nowSeconds = nowMicros / 1000000;
    const auto day = Summarise(prices, Exchange::kBtcChina, "cny", nowSeconds);
    if (!day) {
        return std::nullopt;
    }
    // At a last price of 5000, buy is 4997.50 and sell is 5002.50.
    constexpr double kHalfSpread = 0.0005;
    JsonWriter json;
    json.BeginObject();
    json.Key("ticker").BeginObject();
    json.Key("high").String(FixedText(day->high, 2));
    json.Key("low").String(FixedText(day->low, 2));
    json.Key("buy").String(FixedText(day->last * (1.0 - kHalfSpread), 2));
    json.Key("sell").String(FixedText(day->last * (1.0 + kHalfSpread), 2));
    json.Key("last").String(FixedText(day->last, 2));
    json.Key("vol").String(FixedText(day->volume, 8));
    json.Key("date").Integer(quotedMicros / 1000000);
    json.EndObject();
    json.EndObject();
    return json.Text();
}

// With an empty code the first three table entries are listed. With a code, entry 0 comes first,
// followed by the asked currency unless it is entry 0 itself, so "usd" gives one member and "gbp"
// gives two. An unknown code, or any missing rate, gives nothing.
std::optional<std::string> CoinDeskTicker(const PriceSource& prices, std::string_view currencyCode,
                                          std::int64_t nowMicros, std::int64_t quotedMicros) {
    const std::int64_t nowSeconds = nowMicros / 1000000;
    const auto t = static_cast<double>(nowSeconds);
    std::vector<const IndexCurrency*> members;
    if (currencyCode.empty()) {
        members = {&kIndexCurrencies[0], &kIndexCurrencies[1], &kIndexCurrencies[2]};
    } else {
        const IndexCurrency* asked = FindIndexCurrency(Upper(currencyCode));
        if (asked == nullptr) {
            return std::nullopt;
        }
        members.push_back(&kIndexCurrencies[0]);
        if (asked != members.front()) {
            members.push_back(asked);
        }
    }
    JsonWriter json;
    json.BeginObject();
    json.Key("time").BeginObject();
    const std::int64_t quotedSeconds = quotedMicros / 1000000;
    json.Key("updated").String(IndexUpdatedText(quotedSeconds));
    json.Key("updatedISO").String(IndexIsoText(quotedSeconds));
    json.Key("updateduk").String(IndexUkText(quotedSeconds));
    json.EndObject();
    json.Key("disclaimer")
        .String(
            "This data was produced from the CoinDesk Bitcoin Price Index. Non-USD currency data "
            "converted using hourly conversion rate.");
    // chartName appears only in the form for an empty code.
    if (currencyCode.empty()) {
        json.Key("chartName").String("Bitcoin");
    }
    json.Key("bpi").BeginObject();
    for (const IndexCurrency* currency : members) {
        // The current index rate per currency, read at now with no daily summary.
        const auto rate = prices.BtcPrice(Exchange::kCoinDesk, Lower(currency->code), t);
        if (!rate) {
            return std::nullopt;
        }
        IndexEntry(json, *currency, *rate);
    }
    json.EndObject();
    json.EndObject();
    return json.Text();
}

}  // namespace pricelet::feed
