#include <gtest/gtest.h>

#include <string>

#include "support/watch_fixture.h"

namespace pricelet {
namespace {

using testing::WatchFixture;

class PageValuesTest : public WatchFixture {
  protected:
    PageValuesTest() {
        for (const char* id : {"last_currency", "last_home_currency", "currencybtc_exchange_btc",
                               "btccurrency_exchange_currency", "update_date"}) {
            page.AddCell(id);
        }
        page.AddInput("currencybtc_exchange_currency", "");
        page.AddInput("btccurrency_exchange_btc", "");
        for (int n = 1; n <= 5; ++n) {
            page.AddInput("currencybtc_currency" + std::to_string(n), "");
            page.AddCell("currencybtc_btc" + std::to_string(n)).text = "page's own";
            page.AddInput("btccurrency_btc" + std::to_string(n), "");
            page.AddCell("btccurrency_currency" + std::to_string(n)).text = "page's own";
        }
        EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
        EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 0; });
    }
};

TEST_F(PageValuesTest, BothCalculatorsPriceAndStamp) {
    watch().RestoreSaved(600000, {});
    page.elements["currencybtc_currency1"].value = "10000";
    page.elements["currencybtc_currency3"].value = "1,000";
    page.elements["currencybtc_exchange_currency"].value = " 1.2e3 yen";
    page.elements["btccurrency_btc1"].value = "0.5";
    page.elements["btccurrency_exchange_btc"].value = "2";

    ASSERT_TRUE(watch().RefreshPageValues());
    EXPECT_EQ(page.Text("last_currency"), "600,000");
    EXPECT_EQ(page.Text("last_home_currency"), "");
    EXPECT_EQ(page.Text("currencybtc_btc1"), "0.016667");
    EXPECT_EQ(page.Text("currencybtc_btc2"), "0.000000") << "empty input is the amount 0";
    EXPECT_EQ(page.Text("currencybtc_btc3"), "0.000002") << "1,000 counts as 1";
    EXPECT_EQ(page.Text("currencybtc_exchange_btc"), "0.002000");
    EXPECT_EQ(page.Text("btccurrency_currency1"), "300,000");
    EXPECT_EQ(page.Text("btccurrency_currency2"), "") << "0 is never shown";
    EXPECT_EQ(page.Text("btccurrency_exchange_currency"), "1,200,000");
    // 2014-01-02 02:04:05 UTC in the fixture's zone, nine hours ahead.
    EXPECT_EQ(page.Html("update_date"), "2014/01/02<br />11:04.05");
}

TEST_F(PageValuesTest, WithoutAPriceTheCellsStayEmptyInsteadOfInfinite) {
    watch().RestoreSaved(0.0, {});
    page.elements["currencybtc_currency1"].value = "10000";
    page.elements["btccurrency_btc1"].value = "0.5";

    watch().RefreshPageValues();
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(page.Text("currencybtc_btc" + std::to_string(n)), "") << n;
        EXPECT_EQ(page.Text("btccurrency_currency" + std::to_string(n)), "") << n;
    }
    EXPECT_EQ(page.Text("currencybtc_exchange_btc"), "");
    EXPECT_EQ(page.Text("last_currency"), "");
    EXPECT_EQ(page.Html("update_date"), "2014/01/02<br />11:04.05");
}

TEST_F(PageValuesTest, AmountsThatOverflowGiveEmptyCells) {
    page.elements["currencybtc_currency1"].value = "1e300";
    page.elements["btccurrency_btc1"].value = "1e308";
    watch().RestoreSaved(1e-10, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text("currencybtc_btc1"), "");
    watch().RestoreSaved(1e10, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text("btccurrency_currency1"), "");
}

TEST_F(PageValuesTest, WithoutAUnitOnlyTheBtcResultsAreComputed) {
    EditMarket([](MarketDescription& m) { m.format.currencyUnit.clear(); });
    watch().RestoreSaved(500, {});
    page.elements["currencybtc_currency1"].value = "250";
    page.elements["btccurrency_btc1"].value = "2";
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text("last_currency"), "");
    EXPECT_EQ(page.Text("btccurrency_currency1"), "");
    EXPECT_EQ(page.Text("currencybtc_btc1"), "0.500000");
}

TEST_F(PageValuesTest, HomeFigureUsesTheMarketsDecimalsAndNegativePriceHasNoStamp) {
    EditMarket([&](MarketDescription& m) { m.currency = "usd"; });
    EditMarket([&](MarketDescription& m) { m.homeCurrency = "jpy"; });
    state().currencyRates = {{"jpyusd", 0.0096}};
    EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 1; });
    watch().RestoreSaved(960, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text("last_home_currency"), "100,000.0");

    watch().RestoreSaved(-1, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Html("update_date"), "");
}

TEST_F(WatchFixture, MissingCellsAreNotCreated) {
    watch().RestoreSaved(10, {});
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    EXPECT_TRUE(watch().RefreshPageValues());
    EXPECT_TRUE(page.elements.empty());
}

}  // namespace
}  // namespace pricelet
