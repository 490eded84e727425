// The three ticker services the program understands, and where each keeps its
// last price.
#pragma once

#include <optional>
#include <string>

#include "market/endpoints.h"

namespace picojson {
class value;
}

namespace pricelet {

enum class TickerService { kNone, kMtGox, kBtcChina, kCoinDesk };

// Recognised by "://" + the configured host + the service's path, tested in the
// order Mt.Gox, BTC China, CoinDesk; the first that matches decides.
TickerService RecogniseTicker(const std::string& apiUrl, const Endpoints& endpoints);

// The last price in a parsed ticker document; none when a member on the path is
// missing or holds another kind of value than the service uses, when Mt.Gox does
// not answer "success", or when the number is not finite.
std::optional<double> ReadTickerPrice(TickerService service, const picojson::value& document);

}  // namespace pricelet
