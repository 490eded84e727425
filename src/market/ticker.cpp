/*
 * Identifies which ticker service a page's API address belongs to, and reads the last price and
 * the quote time out of that service's JSON. RecogniseTicker parses the address through ParsedUrl
 * and compares its scheme, host, port and path prefix with the configured endpoints. The resulting
 * TickerService then selects, in ReadTickerPrice and ReadTickerQuoteTime, the member path that
 * Member walks and the converter for that service's number format. Quote times pass through
 * Plausible, so only times from Bitcoin's first block up to the year 10000 survive.
 */
#include "market/ticker.h"

#include <picojson.h>

#include <curl/curl.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "common/c_number.h"
#include "market/iso_time.h"
#include "market/parsed_url.h"

namespace pricelet {

namespace {

// Follows `path` through nested objects; null when a step is missing or is not
// an object.
const picojson::value* Member(const picojson::value& root,
                              std::initializer_list<const char*> path) {
    // An empty path returns the root itself.
    const picojson::value* at = &root;
    for (const char* name : path) {
        if (!at->is<picojson::object>()) {
            return nullptr;
        }
        const picojson::object& object = at->get<picojson::object>();
        const auto found = object.find(name);
        if (found == object.end()) {
            return nullptr;
        }
        at = &found->second;
    }
    return at;
}

// Turns infinities and NaN into none, so no such value comes back as a price.
std::optional<double> Finite(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Mt.Gox and BTC China write their prices as JSON strings, read here by their leading number.
std::optional<double> NumberInString(const picojson::value* value) {
    if (value == nullptr || !value->is<std::string>()) {
        return std::nullopt;
    }
    return Finite(ParseLeadingDouble(value->get<std::string>()));
}

// 2009-01-03 18:15:05 UTC, the time of Bitcoin's first block.
constexpr std::int64_t kFirstBlockSeconds = 1231006505;
// Beyond this a number of seconds is no calendar time (the year 10000).
constexpr std::int64_t kLastReadableSeconds = 253402300799;

std::optional<std::int64_t> Plausible(std::optional<std::int64_t> seconds) {
    // Both bounds are inclusive: a time exactly at the first block or at the last readable second
    // passes.
    if (!seconds || *seconds < kFirstBlockSeconds || *seconds > kLastReadableSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// Microseconds written as a string of digits, as whole seconds.
std::optional<std::int64_t> SecondsOfMicrosText(const picojson::value* value) {
    if (value == nullptr || !value->is<std::string>()) {
        return std::nullopt;
    }
    const std::string& text = value->get<std::string>();
    // Eighteen digits stay below 9.22e18, the int64 limit, so stoll cannot overflow.
    constexpr std::size_t kMostDigits = 18;  // well inside 64 bits
    if (text.empty() || text.size() > kMostDigits ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // Integer division truncates: "1365000000999999" gives 1365000000.
    return static_cast<std::int64_t>(std::stoll(text) / 1000000);
}

std::optional<std::int64_t> SecondsOfNumber(const picojson::value* value) {
    if (value == nullptr || !value->is<double>()) {
        return std::nullopt;
    }
    // The cast below drops the fraction, so 1365000000.9 gives 1365000000; the range check keeps
    // that cast defined.
    const double seconds = value->get<double>();
    if (!std::isfinite(seconds) || seconds < 0.0 ||
        seconds > static_cast<double>(kLastReadableSeconds)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(seconds);
}

std::optional<std::int64_t> SecondsOfIsoText(const picojson::value* value) {
    if (value == nullptr || !value->is<std::string>()) {
        return std::nullopt;
    }
    return ParseIsoTimeSeconds(value->get<std::string>());
}

struct TickerAddress {
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;
};

// The address as libcurl, which fetches it, reads it; none for an address it
// refuses and for one with user information, which only hides the real host
// from a reader.
std::optional<TickerAddress> ParseTickerAddress(const std::string& apiUrl) {
    const auto url = ParsedUrl::Parse(apiUrl);
    // A user, password or login options part makes the address unrecognised, whatever its host.
    if (!url || url->Part(CURLUPART_USER) || url->Part(CURLUPART_PASSWORD) ||
        url->Part(CURLUPART_OPTIONS)) {
        return std::nullopt;
    }
    auto scheme = url->Part(CURLUPART_SCHEME);
    auto host = url->Part(CURLUPART_HOST);
    auto port = url->Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = url->Part(CURLUPART_PATH);
    if (!scheme || !host || !port || !path) {
        return std::nullopt;
    }
    return TickerAddress{*scheme, *host, *port, *path};
}

struct HostAndPort {
    std::string host;
    std::string port;
};

// A configured "host" or "host:port" ("[v6]:port" too); the port defaults to
// the scheme's.
std::optional<HostAndPort> SplitHost(const std::string& configured, const std::string& scheme) {
    if (configured.empty()) {
        return std::nullopt;
    }
    // For "[" without "]", find returns npos and npos + 1 wraps to 0; a ":" at the very start also
    // gives 0.
    const std::size_t hostEnd =
        configured.front() == '[' ? configured.find(']') + 1 : configured.rfind(':');
    if (hostEnd == 0) {
        return std::nullopt;  // "[" without "]"
    }
    // A text with no ":" at all, or a bracketed host that ends the text such as "[::1]", takes the
    // scheme's default port: "443" for https, "80" for any other scheme.
    if (hostEnd == std::string::npos || hostEnd == configured.size()) {
        return HostAndPort{configured, scheme == "https" ? "443" : "80"};
    }
    // Only ":" may follow "]", so "[::1]x" is refused.
    if (configured[hostEnd] != ':') {
        return std::nullopt;
    }
    // The last colon splits the text: "example.com:8080" gives "example.com" and "8080".
    return HostAndPort{configured.substr(0, hostEnd), configured.substr(hostEnd + 1)};
}

}  // namespace

TickerService RecogniseTicker(const std::string& apiUrl, const Endpoints& endpoints) {
    const std::optional<TickerAddress> address = ParseTickerAddress(apiUrl);
    // The scheme must match exactly, so an http address is never taken for an https endpoint.
    if (!address || address->scheme != endpoints.tickerScheme) {
        return TickerService::kNone;
    }
    // A configured host that SplitHost refuses matches no address. The path only has to start with
    // the service's prefix: "/api/1/BTCUSD/ticker" matches "/api/".
    const auto names = [&](const std::string& host, std::string_view path) {
        const std::optional<HostAndPort> configured = SplitHost(host, address->scheme);
        return configured && configured->host == address->host &&
               configured->port == address->port && address->path.starts_with(path);
    };
    if (names(endpoints.mtGoxHost, "/api/")) {
        return TickerService::kMtGox;
    }
    if (names(endpoints.btcChinaHost, "/data/")) {
        return TickerService::kBtcChina;
    }
    if (names(endpoints.coinDeskHost, "/v1/bpi/currentprice/")) {
        return TickerService::kCoinDesk;
    }
    return TickerService::kNone;
}

std::optional<double> ReadTickerPrice(TickerService service, const picojson::value& document) {
    switch (service) {
        case TickerService::kMtGox: {
            // Mt.Gox reports its own failures in "result"; any value but the string "success"
            // gives no price, even when a last value is present.
            const picojson::value* result = Member(document, {"result"});
            if (result == nullptr || !result->is<std::string>() ||
                result->get<std::string>() != "success") {
                return std::nullopt;
            }
            return NumberInString(Member(document, {"data", "last", "value"}));
        }
        case TickerService::kBtcChina:
            return NumberInString(Member(document, {"ticker", "last"}));
        case TickerService::kCoinDesk: {
            // Always the dollar rate, whatever currency the address asks for.
            const picojson::value* rate = Member(document, {"bpi", "USD", "rate_float"});
            // CoinDesk writes rate_float as a JSON number, unlike the string prices of the other
            // two services.
            if (rate == nullptr || !rate->is<double>()) {
                return std::nullopt;
            }
            return Finite(rate->get<double>());
        }
        case TickerService::kNone:
            // kNone, and any value outside the enum, reach the final return and give none.
            break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ReadTickerQuoteTime(TickerService service,
                                                const picojson::value& document) {
    switch (service) {
        case TickerService::kMtGox:
            // Each service keeps its time in its own member and format, but every result passes
            // the same plausibility range.
            return Plausible(SecondsOfMicrosText(Member(document, {"data", "now"})));
        case TickerService::kBtcChina:
            return Plausible(SecondsOfNumber(Member(document, {"ticker", "date"})));
        case TickerService::kCoinDesk:
            return Plausible(SecondsOfIsoText(Member(document, {"time", "updatedISO"})));
        case TickerService::kNone:
            break;
    }
    return std::nullopt;
}

}  // namespace pricelet
