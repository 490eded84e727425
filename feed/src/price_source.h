#pragma once

#include <optional>
#include <string_view>

namespace pricelet::feed {

// The ticker services quote slightly different prices for the same pair, as real
// exchanges do; the index stands for the market as a whole.
enum class Exchange { kIndex, kMtGox, kBtcChina, kCoinDesk };

// Where prices come from. The simulated market answers for any moment; a live
// exchange adapter answers for the present and whatever history it keeps.
class PriceSource {
  public:
    virtual ~PriceSource() = default;

    // Price of one BTC in `currency` (lower-case code such as "usd") as quoted by
    // `exchange` at `unixSeconds`; nothing when the exchange does not quote it.
    virtual std::optional<double> BtcPrice(Exchange exchange, std::string_view currency,
                                           double unixSeconds) const = 0;

    // Units of `currency` that one yen buys at `unixSeconds` ("jpy" gives 1).
    virtual std::optional<double> UnitsPerYen(std::string_view currency,
                                              double unixSeconds) const = 0;
};

}  // namespace pricelet::feed
