// What a market page says about its market: where its price comes from, the
// currencies it converts between, how its figures are written, and the section
// of the settings file that keeps its values.
#pragma once

#include <string>

#include "market/number_format.h"
#include "market/price_move.h"

namespace pricelet {

struct MarketDescription {
    std::string iniSection;    // the market's key and its section in the settings file
    std::string apiUrl;        // the ticker address
    std::string currency;      // the market currency's code ("usd")
    std::string homeCurrency;  // the code of the currency home figures are written in
    PriceFormat format;        // decimals and unit of the market's prices
};

// `value` as the market writes it, with its unit, and its home-currency figure
// at `rates` (empty when there is no rate).
PriceTexts PriceTextsOf(double value, const MarketDescription& market, const RateTable& rates);

}  // namespace pricelet
