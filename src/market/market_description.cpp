/*
 * Writes one price twice: in the market's own format with its unit, and converted to the home
 * currency without it.
 */
#include "market/market_description.h"

namespace pricelet {

PriceTexts PriceTextsOf(double value, const MarketDescription& market, const RateTable& rates) {
    const double home = ConvertToHome(value, market.currency, market.homeCurrency, rates);
    return {FormatPrice(value, true, market.format), FormatPrice(home, false, market.format)};
}

}  // namespace pricelet
