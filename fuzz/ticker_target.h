// One ticker service's answer as the price update reads it: parsed as JSON,
// then the last price and the time of its quote taken from where that service
// keeps them. Whatever the body, a price that comes out is a finite number, a
// quote time lies between Bitcoin's first block and the year 10000, and the
// address of the service is recognised as that service.
#pragma once

#include <picojson.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "market/json_text.h"
#include "market/ticker.h"

namespace pricelet::fuzz {

inline Endpoints TickerEndpoints() {
    // The services' addresses below are https ones.
    Endpoints endpoints{"http://vendor.invalid", "http://news.invalid", "gox.invalid",
                        "btcc.invalid", "desk.invalid"};
    endpoints.tickerScheme = "https";
    return endpoints;
}

// The price read from `data`, after the checks every service shares.
inline std::optional<double> ReadPrice(const std::string& apiUrl, TickerService expected,
                                       const std::uint8_t* data, std::size_t size,
                                       picojson::value& document) {
    FUZZ_CHECK(RecogniseTicker(apiUrl, TickerEndpoints()) == expected);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!ParseJsonText(text, document)) {
        return std::nullopt;
    }
    const std::optional<double> price = ReadTickerPrice(expected, document);
    if (price) {
        FUZZ_CHECK(std::isfinite(*price));
    }
    if (const std::optional<std::int64_t> quoted = ReadTickerQuoteTime(expected, document)) {
        FUZZ_CHECK(*quoted >= 1231006505 && *quoted <= 253402300799);
    }
    return price;
}

}  // namespace pricelet::fuzz
