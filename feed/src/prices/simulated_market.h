#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "prices/price_source.h"

namespace pricelet::feed {

// A market that never sleeps and never needs the network: every price is a pure
// function of the seed and the moment, so a restarted feed continues exactly
// where the previous one left off and two feeds with one seed agree.
//
// Log prices follow a sum of piecewise-linear noise octaves from one second to
// about twelve days, scaled so that increments grow with the square root of the
// lag like a random walk, while the coarsest octave keeps the level from
// drifting off over years.
class SimulatedMarket final : public PriceSource {
  public:
    explicit SimulatedMarket(std::uint64_t seed) : seed(seed) {}

    std::optional<double> BtcPrice(Exchange exchange, std::string_view currency,
                                   double unixSeconds) const override;
    std::optional<double> UnitsPerYen(std::string_view currency, double unixSeconds) const override;

    // Deterministic uniform number in [0, 1) for other simulated facts (volumes,
    // news choices) that must follow the same seed.
    double Uniform(std::uint64_t stream, std::int64_t index) const;

  private:
    std::optional<double> YenPerUnit(std::string_view currency, double unixSeconds) const;
    double Walk(std::uint64_t stream, double unixSeconds, double dailyVolatility,
                int coarsestOctave) const;
    double Normal(std::uint64_t stream, int octave, std::int64_t index) const;

    std::uint64_t seed;
};

}  // namespace pricelet::feed
