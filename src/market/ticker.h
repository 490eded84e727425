// The three ticker services the program understands, and where each keeps its
// last price.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "market/endpoints.h"

namespace picojson {
class value;
}

namespace pricelet {

enum class TickerService { kNone, kMtGox, kBtcChina, kCoinDesk };

// Recognised by the address's own parts as libcurl reads them: exactly the
// configured scheme, a service's configured host and port (the scheme's default
// when none is configured) and the start of that service's path, tested in the
// order Mt.Gox, BTC China, CoinDesk. An address with user information is none.
// A ticker is fetched only from an address recognised here: the page chooses the
// address, and must not make the program ask any other host or port.
TickerService RecogniseTicker(const std::string& apiUrl, const Endpoints& endpoints);

// The last price in a parsed ticker document; none when a member on the path is
// missing or holds another kind of value than the service uses, when Mt.Gox does
// not answer "success", or when the number is not finite.
std::optional<double> ReadTickerPrice(TickerService service, const picojson::value& document);

// When the ticker says its price was quoted, in seconds since 1970-01-01 UTC:
// Mt.Gox's "now" (microseconds, a string of digits), BTC China's "date"
// (seconds, a number), CoinDesk's "updatedISO". None when the member is
// missing, of another kind or unreadable, and for a time before Bitcoin's first
// block, which no quote can have.
std::optional<std::int64_t> ReadTickerQuoteTime(TickerService service,
                                                const picojson::value& document);

}  // namespace pricelet
