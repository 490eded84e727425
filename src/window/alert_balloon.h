// The balloon of a price alert: which limit the price crossed, in the
// currency the user set it in, and the price now as the tooltip writes it.
#pragma once

#include "market/market_description.h"
#include "market/price_move.h"
#include "settings/alert_settings.h"
#include "window/price_alert.h"

namespace pricelet {

// "価格アラート: 5,500,000円を上回りました" over "38,500.00ドル (5,512,345.00円)".
PriceBalloonText AlertBalloon(AlertCrossing crossing, const AlertSettings& alert,
                              const MarketDescription& market, const PriceTexts& price);

// The price in the currency the alert's limits are written in: the market's
// own, or yen (the home figure, or the price itself for a market in yen); 0
// when there is no figure (no rate known yet).
double AlertValueOf(double price, const AlertSettings& alert, const MarketDescription& market,
                    const RateTable& rates);

}  // namespace pricelet
