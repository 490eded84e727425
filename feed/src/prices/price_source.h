#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet::feed {

// The ticker services quote slightly different prices for the same pair, as real
// exchanges do; the index stands for the market as a whole.
enum class Exchange { kIndex, kMtGox, kBtcChina, kCoinDesk };

// Where a served price came from and how old it is.
struct QuoteInfo {
    // False while no provider of the currency has answered since the start:
    // there is no price to serve, and none is made up.
    bool known = true;
    std::string provider;
    std::int64_t quotedMicros = 0;  // when the provider quoted it
    bool stale = false;             // older than the source trusts
};

// How one provider of a live source is faring, for the status document.
struct ProviderStatus {
    std::string name;
    std::string baseUrl;
    bool lastPollOk = false;  // it gave a price for at least one pair
    int failedPolls = 0;      // in a row
    std::string lastError;
    std::vector<std::string> failingPairs;  // in the last poll, such as "BTC/JPY"
    std::int64_t lastSuccessMicros = 0;     // 0: never
    std::int64_t nextPollMicros = 0;
};

// Where prices come from. The simulated market answers for any moment; a live
// exchange adapter answers for the present and whatever history it keeps.
class PriceSource {
  public:
    virtual ~PriceSource() = default;

    // Price of one BTC in `currency` (lower-case code such as "usd") as quoted by
    // `exchange` at `unixSeconds`; nothing when the exchange does not quote it.
    virtual std::optional<double> BtcPrice(Exchange exchange, std::string_view currency,
                                           double unixSeconds) const = 0;

    // The price a chart draws for `unixSeconds`: only what had been seen by
    // then and was not stale yet, where `BtcPrice` gives the present price
    // however old. A source that can price any moment draws what it quotes.
    virtual std::optional<double> ObservedPrice(Exchange exchange, std::string_view currency,
                                                double unixSeconds) const {
        return BtcPrice(exchange, currency, unixSeconds);
    }

    // Units of `currency` that one yen buys at `unixSeconds` ("jpy" gives 1).
    virtual std::optional<double> UnitsPerYen(std::string_view currency,
                                              double unixSeconds) const = 0;

    // How the price of `currency` served at `nowMicros` came about; nothing for
    // a currency the source does not serve. A source that can price any moment
    // quotes the present.
    virtual std::optional<QuoteInfo> Quote(std::string_view currency,
                                           std::int64_t nowMicros) const {
        if (!BtcPrice(Exchange::kIndex, currency, static_cast<double>(nowMicros / 1000000))) {
            return std::nullopt;
        }
        return QuoteInfo{true, "simulated", nowMicros, false};
    }

    // The providers a live source polls; none for a source that needs no network.
    virtual std::vector<ProviderStatus> Providers() const { return {}; }

    // How often prices are refreshed; 0 when they are always current.
    virtual std::int64_t PeriodMicros() const { return 0; }
};

}  // namespace pricelet::feed
