/*
 * Builds the balloon for a price alert that was crossed, and converts a price into the figure the
 * alert's limits are written in, so the two can be compared.
 */
#include "window/alert_balloon.h"

namespace pricelet {

namespace {

constexpr const char* kYenUnit = "円";

}  // namespace

PriceBalloonText AlertBalloon(AlertCrossing crossing, const AlertSettings& alert,
                              const MarketDescription& market, const PriceTexts& price) {
    const bool rose = crossing == AlertCrossing::kRoseToUpper;
    // A limit that is not set is shown as 0.
    const double limit = (rose ? alert.upper : alert.lower).value_or(0.0);
    PriceFormat format = market.format;
    // Limits in yen keep the market's number format but take the yen unit.
    if (alert.currency == AlertCurrency::kYen) {
        format.currencyUnit = kYenUnit;
    }
    std::string title = "価格アラート: " + FormatPrice(limit, true, format) +
                        (rose ? "を上回りました" : "を下回りました");
    std::string text = price.withUnit;
    if (!price.home.empty()) {
        text += " (" + price.home + kYenUnit + ")";
    }
    return {std::move(title), std::move(text)};
}

double AlertValueOf(double price, const AlertSettings& alert, const MarketDescription& market,
                    const RateTable& rates) {
    // No conversion is needed when the limits use the market's own price or the market is already
    // priced in the home currency.
    if (alert.currency == AlertCurrency::kMarket || market.currency == market.homeCurrency) {
        return price;
    }
    return ConvertToHome(price, market.currency, market.homeCurrency, rates);
}

}  // namespace pricelet
