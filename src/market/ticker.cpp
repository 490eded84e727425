#include "market/ticker.h"

#include <picojson.h>

#include <cmath>
#include <initializer_list>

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

}  // namespace

TickerService RecogniseTicker(const std::string& apiUrl, const Endpoints& endpoints) {
    const auto names = [&apiUrl](const std::string& host, const char* path) {
        return apiUrl.find("://" + host + path) != std::string::npos;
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
