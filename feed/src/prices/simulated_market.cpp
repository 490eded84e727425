/*
 * Prices BTC and fiat currencies from deterministic noise, with no stored state: each number comes
 * from the seed, a stream number and the moment. Normal turns mixed bits into a roughly Gaussian
 * value for each stream, octave and cell. Walk interpolates those values across cells and sums the
 * octaves into a log offset. YenPerUnit and BtcPrice exponentiate these offsets around fixed
 * levels. Each currency, the BTC level and each exchange spread has its own stream, so their paths
 * differ, while equal inputs always give equal prices.
 */
#include "prices/simulated_market.h"
#include "prices/mix.h"

#include <array>
#include <cmath>
#include <string>

namespace pricelet::feed {
namespace {

double UnitInterval(std::uint64_t bits) {
    // Keeps the top 53 bits, a double's mantissa width, and scales them by 2⁻⁵³, so the result is
    // exact and lies in [0, 1).
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

struct FiatLevel {
    std::string_view code;
    double yenPerUnit;
    std::uint64_t stream;
};

// Levels of late 2026 give numbers that look familiar on the pages.
constexpr std::array<FiatLevel, 5> kFiat{{
    {"usd", 150.0, 11},
    {"cny", 20.8, 12},
    {"eur", 163.0, 13},
    {"gbp", 190.0, 14},
    {"krw", 0.108, 15},
}};

constexpr double kBtcYenLevel = 14'500'000.0;
constexpr std::uint64_t kBtcStream = 1;
constexpr double kBtcDailyVolatility = 0.03;
constexpr double kFiatDailyVolatility = 0.004;
constexpr double kSpreadDailyVolatility = 0.002;
constexpr int kCoarsestOctave = 20;  // 2^20 s, about twelve days
// 2¹⁴ s is about four and a half hours, so exchange spreads wander only on scales up to that.
constexpr int kSpreadCoarsestOctave = 14;

struct ExchangeTraits {
    double premium;  // Mt.Gox famously traded above the others
    std::uint64_t stream;
};

// kIndex gets stream 0, which BtcPrice reads as "no premium and no spread walk".
ExchangeTraits TraitsOf(Exchange exchange) {
    switch (exchange) {
        case Exchange::kMtGox:
            return {0.012, 21};
        case Exchange::kBtcChina:
            return {0.004, 22};
        case Exchange::kCoinDesk:
            return {0.0, 23};
        case Exchange::kIndex:
            break;
    }
    return {0.0, 0};
}

// kIndex and kCoinDesk accept any code here; YenPerUnit then rejects codes it does not know.
bool Quotes(Exchange exchange, std::string_view currency) {
    switch (exchange) {
        case Exchange::kBtcChina:
            return currency == "cny";
        case Exchange::kMtGox:
            return currency == "usd" || currency == "jpy" || currency == "eur" ||
                   currency == "gbp" || currency == "cny";
        case Exchange::kCoinDesk:
        case Exchange::kIndex:
            return true;
    }
    return false;
}

}  // namespace

double SimulatedMarket::Uniform(std::uint64_t stream, std::int64_t index) const {
    // Index, stream and seed are mixed in a chain, so a change in any one of them changes every
    // output bit.
    return UnitInterval(Mix(seed ^ Mix(stream * 0x100000001B3ULL ^ Mix(index))));
}

double SimulatedMarket::Normal(std::uint64_t stream, int octave, std::int64_t index) const {
    // Irwin-Hall with four uniforms: close enough to a bell curve for prices, and
    // plain arithmetic, so every machine computes the same bits.
    const std::uint64_t base = Mix(seed ^ Mix(stream ^ (static_cast<std::uint64_t>(octave) << 56) ^
                                              Mix(static_cast<std::uint64_t>(index))));
    double sum = 0.0;
    for (std::uint64_t i = 0; i < 4; ++i) {
        sum += UnitInterval(Mix(base + i));
    }
    // Four uniforms sum to a mean of 2 and a variance of 1/3. Subtracting 2 and scaling by √3
    // gives mean 0 and variance 1, bounded by ±3.46.
    return (sum - 2.0) * std::sqrt(3.0);
}

double SimulatedMarket::Walk(std::uint64_t stream, double unixSeconds, double dailyVolatility,
                             int coarsestOctave) const {
    // With piecewise-linear octaves the variance of an increment over a lag adds
    // up to about 6.7 times the square of the octave amplitude per second; this
    // factor brings the daily spread back to the requested volatility.
    constexpr double kScale = 0.39;
    const double perSqrtSecond = dailyVolatility / std::sqrt(86400.0) * kScale;
    double sum = 0.0;
    for (int octave = 0; octave <= coarsestOctave; ++octave) {
        const double span = std::ldexp(1.0, octave);
        // Example: at 100 s in octave 3, span 8 gives position 12.5, so the result lies midway
        // between Normal(…, 12) and Normal(…, 13). The interpolation keeps the walk continuous in
        // time.
        const double position = unixSeconds / span;
        const double cell = std::floor(position);
        const double fraction = position - cell;
        const auto index = static_cast<std::int64_t>(cell);
        const double a = Normal(stream, octave, index);
        const double b = Normal(stream, octave, index + 1);
        // Scaling by √span lets the coarse octaves carry most of the long-range movement.
        sum += (a + (b - a) * fraction) * perSqrtSecond * std::sqrt(span);
    }
    return sum;
}

std::optional<double> SimulatedMarket::YenPerUnit(std::string_view currency,
                                                  double unixSeconds) const {
    if (currency == "jpy") {
        return 1.0;
    }
    for (const auto& fiat : kFiat) {
        if (fiat.code == currency) {
            // Exponentiating the walk keeps the rate positive and centres it on the level in log
            // terms.
            return fiat.yenPerUnit *
                   std::exp(Walk(fiat.stream, unixSeconds, kFiatDailyVolatility, kCoarsestOctave));
        }
    }
    return std::nullopt;
}

std::optional<double> SimulatedMarket::UnitsPerYen(std::string_view currency,
                                                   double unixSeconds) const {
    const auto yen = YenPerUnit(currency, unixSeconds);
    if (!yen) {
        return std::nullopt;
    }
    return 1.0 / *yen;
}

std::optional<double> SimulatedMarket::BtcPrice(Exchange exchange, std::string_view currency,
                                                double unixSeconds) const {
    // Checked first, so an exchange that does not quote a known currency still gives nothing.
    if (!Quotes(exchange, currency)) {
        return std::nullopt;
    }
    const auto yen = YenPerUnit(currency, unixSeconds);
    if (!yen) {
        return std::nullopt;
    }
    double logBtcYen = std::log(kBtcYenLevel) +
                       Walk(kBtcStream, unixSeconds, kBtcDailyVolatility, kCoarsestOctave);
    const ExchangeTraits traits = TraitsOf(exchange);
    if (traits.stream != 0) {
        // The premium is added in log space, so 0.012 puts the quote about 1.2 percent above the
        // index.
        logBtcYen += traits.premium + Walk(traits.stream, unixSeconds, kSpreadDailyVolatility,
                                           kSpreadCoarsestOctave);
    }
    // Yen per BTC divided by yen per unit gives the price in the currency; with a zero walk, USD
    // is 14,500,000 / 150 ≈ 96,667.
    return std::exp(logBtcYen) / *yen;
}

}  // namespace pricelet::feed
