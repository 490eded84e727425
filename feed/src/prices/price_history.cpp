#include "prices/price_history.h"

#include <algorithm>
#include <charconv>

#include "prices/exchange_quotes.h"
#include "text/ascii_case.h"
#include "text/bounded_json.h"
#include "text/json_writer.h"

namespace pricelet::feed {
namespace {

constexpr int kCandleSeconds = 300;
constexpr std::int64_t kKeptEverySeconds = 60;

// The minute a point is kept for: the whole minute at or after it, so that
// the point kept for a minute is the last one seen by that minute's start.
std::int64_t KeptFor(std::int64_t seconds) {
    return seconds >= 0 ? (seconds + kKeptEverySeconds - 1) / kKeptEverySeconds
                        : seconds / kKeptEverySeconds;
}

}  // namespace

std::optional<std::string> KrakenCandlesPathFor(std::string_view currency) {
    if (!TickerPathFor(ExchangeApi::kKraken, currency)) {
        return std::nullopt;
    }
    return "/0/public/OHLC?pair=XBT" + Upper(currency) + "&interval=5";
}

std::optional<std::vector<PricePoint>> ReadKrakenCandles(std::string_view currency,
                                                         std::string_view body,
                                                         std::string& error) {
    const auto parsed = ParseBoundedObject(body, error);
    if (!parsed) {
        return std::nullopt;
    }
    const picojson::object& top = *parsed;
    if (const picojson::value* errors = Member(top, "error");
        errors != nullptr && errors->is<picojson::array>() &&
        !errors->get<picojson::array>().empty()) {
        const picojson::value& first = errors->get<picojson::array>().front();
        error =
            "the exchange says: " +
            (first.is<std::string>() ? first.get<std::string>() : first.serialize()).substr(0, 200);
        return std::nullopt;
    }
    const picojson::value* result = Member(top, "result");
    if (result == nullptr || !result->is<picojson::object>()) {
        error = "no \"result\" object";
        return std::nullopt;
    }
    const std::string code = Upper(currency);
    const picojson::value* rows = nullptr;
    for (const std::string& name : {"XXBTZ" + code, "XBT" + code, "XXBT" + code, "XBTZ" + code,
                                    "XBT/" + code, "BTC/" + code}) {
        if ((rows = Member(result->get<picojson::object>(), name)) != nullptr) {
            break;
        }
    }
    if (rows == nullptr || !rows->is<picojson::array>()) {
        error = "no candles of BTC/" + code + " in \"result\"";
        return std::nullopt;
    }
    std::vector<PricePoint> points;
    for (const picojson::value& row : rows->get<picojson::array>()) {
        if (!row.is<picojson::array>() || row.get<picojson::array>().size() < 5) {
            error = "a candle is not [time, open, high, low, close, ...]";
            return std::nullopt;
        }
        const picojson::array& cells = row.get<picojson::array>();
        const auto close =
            cells[4].is<std::string>() ? DecimalText(cells[4].get<std::string>()) : std::nullopt;
        if (!cells[0].is<double>() || cells[0].get<double>() < 0 || cells[0].get<double>() > 1e11 ||
            !close || !PlausiblePrice(*close)) {
            error = "a candle has no time or no plausible closing price";
            return std::nullopt;
        }
        // A candle's close is the price at its end.
        const auto end = static_cast<std::int64_t>(cells[0].get<double>()) + kCandleSeconds;
        points.emplace_back(end * 1000000, *close);
    }
    std::sort(points.begin(), points.end());
    return points;
}

std::string HistoryText(const PriceHistory& history) {
    JsonWriter json;
    json.BeginObject();
    for (const auto& [currency, points] : history) {
        json.Key(currency).BeginArray();
        // A point a minute at most, whatever the polling period: the chart and
        // the documents see each whole minute as before, any other moment
        // within a minute, and a day of every currency stays far below what
        // the reader takes.
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::int64_t seconds = points[i].first / 1000000;
            if (i + 1 < points.size() &&
                KeptFor(points[i + 1].first / 1000000) == KeptFor(seconds)) {
                continue;
            }
            json.BeginArray().Integer(seconds).Significant(points[i].second, 15).EndArray();
        }
        json.EndArray();
    }
    json.EndObject();
    return json.Text();
}

std::optional<PriceHistory> ReadHistoryText(std::string_view text, std::int64_t nowMicros,
                                            std::string& error) {
    if (text.size() > kLargestHistoryText) {
        error = "larger than any history the feed writes";
        return std::nullopt;
    }
    picojson::value root;
    if (!ParseBoundedJson(text, root, error)) {
        return std::nullopt;
    }
    if (!root.is<picojson::object>()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    PriceHistory history;
    for (const auto& [currency, value] : root.get<picojson::object>()) {
        if (!TickerPathFor(ExchangeApi::kCoinbase, currency) || !value.is<picojson::array>()) {
            continue;
        }
        std::vector<PricePoint> points;
        for (const picojson::value& point : value.get<picojson::array>()) {
            if (!point.is<picojson::array>() || point.get<picojson::array>().size() != 2) {
                continue;
            }
            const picojson::value& when = point.get<picojson::array>()[0];
            const picojson::value& price = point.get<picojson::array>()[1];
            if (!when.is<double>() || !price.is<double>() || !PlausiblePrice(price.get<double>()) ||
                when.get<double>() < 0 ||
                when.get<double>() * 1e6 > static_cast<double>(nowMicros)) {
                continue;
            }
            points.emplace_back(static_cast<std::int64_t>(when.get<double>()) * 1000000,
                                price.get<double>());
        }
        std::vector<PricePoint> ordered;
        MergePoints(ordered, points);
        if (!ordered.empty()) {
            history[currency] = std::move(ordered);
        }
    }
    return history;
}

void MergePoints(std::vector<PricePoint>& into, const std::vector<PricePoint>& points) {
    // One sort of them all, not an insertion each: points given newest first
    // would move the whole history once per point.
    into.insert(into.end(), points.begin(), points.end());
    // Stable, so that of the points of one moment the first stays: the one
    // already there, else the first given.
    const auto sameMoment = [](const PricePoint& a, const PricePoint& b) {
        return a.first == b.first;
    };
    std::stable_sort(into.begin(), into.end(),
                     [](const PricePoint& a, const PricePoint& b) { return a.first < b.first; });
    into.erase(std::unique(into.begin(), into.end(), sameMoment), into.end());
}

}  // namespace pricelet::feed
