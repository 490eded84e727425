#include "market/ticker.h"

#include <picojson.h>

#include <curl/curl.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "common/c_number.h"

namespace pricelet {

namespace {

// Follows `path` through nested objects; null when a step is missing or is not
// an object.
const picojson::value* Member(const picojson::value& root,
                              std::initializer_list<const char*> path) {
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

std::optional<double> Finite(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> NumberInString(const picojson::value* value) {
    if (value == nullptr || !value->is<std::string>()) {
        return std::nullopt;
    }
    return Finite(ParseLeadingDouble(value->get<std::string>()));
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address; none when the address lacks it.
std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string copy(text);
    curl_free(text);
    return copy;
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
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, apiUrl.c_str(), 0) != CURLUE_OK ||
        UrlPart(url.get(), CURLUPART_USER) || UrlPart(url.get(), CURLUPART_PASSWORD) ||
        UrlPart(url.get(), CURLUPART_OPTIONS)) {
        return std::nullopt;
    }
    auto scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    auto host = UrlPart(url.get(), CURLUPART_HOST);
    auto port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = UrlPart(url.get(), CURLUPART_PATH);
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
    const std::size_t hostEnd =
        configured.front() == '[' ? configured.find(']') + 1 : configured.rfind(':');
    if (hostEnd == 0) {
        return std::nullopt;  // "[" without "]"
    }
    if (hostEnd == std::string::npos || hostEnd == configured.size()) {
        return HostAndPort{configured, scheme == "https" ? "443" : "80"};
    }
    if (configured[hostEnd] != ':') {
        return std::nullopt;
    }
    return HostAndPort{configured.substr(0, hostEnd), configured.substr(hostEnd + 1)};
}

}  // namespace

TickerService RecogniseTicker(const std::string& apiUrl, const Endpoints& endpoints) {
    const std::optional<TickerAddress> address = ParseTickerAddress(apiUrl);
    if (!address || address->scheme != endpoints.tickerScheme) {
        return TickerService::kNone;
    }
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
            if (rate == nullptr || !rate->is<double>()) {
                return std::nullopt;
            }
            return Finite(rate->get<double>());
        }
        case TickerService::kNone:
            break;
    }
    return std::nullopt;
}

}  // namespace pricelet
