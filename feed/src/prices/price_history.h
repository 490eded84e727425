#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet::feed {

// One price of one moment: microseconds since 1970 and the price.
using PricePoint = std::pair<std::int64_t, double>;
// By lower-case currency code, oldest first.
using PriceHistory = std::map<std::string, std::vector<PricePoint>, std::less<>>;

// Path and query of Kraken's five-minute candles of BTC in `currency`;
// nothing when it does not trade the pair.
std::optional<std::string> KrakenCandlesPathFor(std::string_view currency);

// The closing prices of Kraken's candles (`result.<pair>` rows of
// [time, open, high, low, close, vwap, volume, count]) for `currency`, oldest
// first, at the end of each candle. Refused, with the reason in `error`, as the
// ticker is: another pair, unreadable JSON, an implausible price.
std::optional<std::vector<PricePoint>> ReadKrakenCandles(std::string_view currency,
                                                         std::string_view body, std::string& error);

// A kept history is at most a point a minute of a day of a few currencies:
// some hundred kilobytes. Anything far larger is not one.
constexpr std::size_t kLargestHistoryText = 4 * 1024 * 1024;

// The history as the feed keeps it in its state folder, and read back: the
// last point of each minute.
// Reading takes only what makes sense: known currencies' plausible prices at
// times in order, no later than `nowMicros`; anything else is left out, and a
// file that cannot be read at all gives nothing.
std::string HistoryText(const PriceHistory& history);
std::optional<PriceHistory> ReadHistoryText(std::string_view text, std::int64_t nowMicros,
                                            std::string& error);

// Puts `points` into `into`, keeping it in time order; a moment already
// there keeps its price.
void MergePoints(std::vector<PricePoint>& into, const std::vector<PricePoint>& points);

}  // namespace pricelet::feed
