/*
 * Checks PriceTextsOf, which writes a price with its market unit and, when a rate is known for the
 * home and market currencies, also writes the price converted into the home currency, without a
 * unit.
 */
#include <gtest/gtest.h>

#include "market/market_description.h"

namespace pricelet {
namespace {

MarketDescription DollarMarket() {
    MarketDescription market;
    market.currency = "usd";
    market.homeCurrency = "jpy";
    market.format = PriceFormat{2, "$"};
    return market;
}

TEST(PriceTextsOfTest, WritesThePriceWithItsUnitAndTheHomeFigureAtTheRate) {
    // The rate key joins the home currency and then the market currency, and 1234.5 / 0.01 gives
    // the home figure 123,450.00.
    const PriceTexts texts = PriceTextsOf(1234.5, DollarMarket(), RateTable{{"jpyusd", 0.01}});
    EXPECT_EQ(texts.withUnit, "1,234.50$");
    EXPECT_EQ(texts.home, "123,450.00");
}

TEST(PriceTextsOfTest, HasNoHomeFigureWithoutARateOrWhenTheCurrenciesAgree) {
    EXPECT_EQ(PriceTextsOf(1234.5, DollarMarket(), RateTable{}).home, "");
    MarketDescription home = DollarMarket();
    home.homeCurrency = "usd";
    const PriceTexts texts = PriceTextsOf(1234.5, home, RateTable{{"usdusd", 1.0}});
    EXPECT_EQ(texts.withUnit, "1,234.50$");
    EXPECT_EQ(texts.home, "");
}

}  // namespace
}  // namespace pricelet
