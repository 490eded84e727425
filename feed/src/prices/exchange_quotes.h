#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pricelet::feed {

// The exchanges whose public, key-less tickers the live source reads.
enum class ExchangeApi { kCoinbase, kKraken, kBitflyer };

// A last price as one exchange reported it.
struct ExchangeQuote {
    double price = 0;
    // When the exchange says the price was quoted; nothing when the answer
    // carries no time, and the moment it arrived stands in.
    std::optional<std::int64_t> quotedMicros;
};

// Path and query of the ticker of BTC in `currency` (lower-case code) on `api`;
// nothing when that exchange does not trade the pair.
std::optional<std::string> TickerPathFor(ExchangeApi api, std::string_view currency);

// Whether `price` could be a price of one BTC in any currency the feed serves:
// at least a cent, which every ticker format still shows, and far below where
// a number stops being a price.
bool PlausiblePrice(double price);

// Reads the last price out of a ticker answer of `api` for `currency`. A body
// that is not the documented shape, a pair other than the one asked for or a
// price that is not plausible gives nothing and says why in `error`.
// `slowDown` tells whether the answer, whatever its HTTP status, is the
// exchange refusing to answer this often, which calls for a backoff.
std::optional<ExchangeQuote> ReadExchangeQuote(ExchangeApi api, std::string_view currency,
                                               std::string_view body, std::string& error,
                                               bool& slowDown);
std::optional<ExchangeQuote> ReadExchangeQuote(ExchangeApi api, std::string_view currency,
                                               std::string_view body, std::string& error);

std::string_view ExchangeApiName(ExchangeApi api);
std::optional<ExchangeApi> ExchangeApiNamed(std::string_view name);

// Where each exchange answers on the internet.
std::string_view DefaultBaseUrl(ExchangeApi api);

// Microseconds since 1970 of an ISO 8601 time such as "2026-12-16T10:27:26.123",
// read as UTC when it names no zone; "Z" and "+hh:mm" offsets are honoured.
std::optional<std::int64_t> IsoTimeMicros(std::string_view text);

}  // namespace pricelet::feed
