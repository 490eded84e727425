#pragma once

#include <atomic>

#include "prices/price_source.h"

namespace pricelet::feed {

// Live prices, until the start shows that no exchange can be reached: from
// then on the simulated market, for the whole run. The switch happens once
// and is seen by every request from the next one on; the documents then say
// "simulated", as they do for a feed that was started simulated.
class FallbackPriceSource final : public PriceSource {
  public:
    FallbackPriceSource(const PriceSource& live, const PriceSource& simulated)
        : active(&live), simulated(simulated) {}

    void FallBack() { active.store(&simulated); }
    bool FellBack() const { return active.load() == &simulated; }

    std::optional<double> BtcPrice(Exchange exchange, std::string_view currency,
                                   double unixSeconds) const override {
        return active.load()->BtcPrice(exchange, currency, unixSeconds);
    }
    std::optional<double> ObservedPrice(Exchange exchange, std::string_view currency,
                                        double unixSeconds) const override {
        return active.load()->ObservedPrice(exchange, currency, unixSeconds);
    }
    std::optional<double> UnitsPerYen(std::string_view currency,
                                      double unixSeconds) const override {
        return active.load()->UnitsPerYen(currency, unixSeconds);
    }
    std::optional<QuoteInfo> Quote(std::string_view currency,
                                   std::int64_t nowMicros) const override {
        return active.load()->Quote(currency, nowMicros);
    }
    std::vector<ProviderStatus> Providers() const override { return active.load()->Providers(); }
    std::int64_t PeriodMicros() const override { return active.load()->PeriodMicros(); }

  private:
    std::atomic<const PriceSource*> active;
    const PriceSource& simulated;
};

}  // namespace pricelet::feed
