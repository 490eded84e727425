/*
 * Checks how RefreshPageValues fills the page's cells from the current price. The cells hold the
 * price, the home-currency figure, an update stamp, and two calculators, currency to BTC and BTC
 * to currency, each over kCalculatorRows rows plus a free row. Tests set input values on the
 * fixture page, restore a price with RestoreSaved, refresh, and read each cell's text or HTML back
 * by id.
 */
#include <gtest/gtest.h>

#include <string>

#include "market/page_ids.h"
#include "support/watch_fixture.h"

namespace pricelet {
namespace {

namespace ids = page_ids;
using page_ids::RowId;
using testing::WatchFixture;

// Every result cell starts as "page's own" so a test sees whether the refresh overwrote or emptied
// it; the market shows prices in 円 with no decimals.
class PageValuesTest : public WatchFixture {
  protected:
    PageValuesTest() {
        for (const std::string_view id :
             {ids::kPrice, ids::kHomePrice, ids::kCurrencyToBtcFreeResult,
              ids::kBtcToCurrencyFreeResult, ids::kUpdateTime}) {
            page.AddCell(id);
        }
        page.AddInput(ids::kCurrencyToBtcFreeAmount, "");
        page.AddInput(ids::kBtcToCurrencyFreeAmount, "");
        for (int n = 1; n <= ids::kCalculatorRows; ++n) {
            page.AddInput(RowId(ids::kCurrencyToBtcAmount, n), "");
            page.AddCell(RowId(ids::kCurrencyToBtcResult, n)).text = "page's own";
            page.AddInput(RowId(ids::kBtcToCurrencyAmount, n), "");
            page.AddCell(RowId(ids::kBtcToCurrencyResult, n)).text = "page's own";
        }
        EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
        EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 0; });
    }
};

TEST_F(PageValuesTest, BothCalculatorsPriceAndStamp) {
    // Currency to BTC divides by the price and shows six decimals: 10000 / 600000 = 0.0166667
    // gives "0.016667". BTC to currency multiplies, with the market's zero decimals and thousands
    // separators: 0.5 × 600000 gives "300,000".
    watch().RestoreSaved(600000, {});
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "10000";
    // "1,000" is read only up to the comma, so 1 / 600000 ≈ 0.0000017, shown as "0.000002".
    page.Element(RowId(ids::kCurrencyToBtcAmount, 3)).value = "1,000";
    // The leading space is skipped, the exponent is read and the trailing text ignored: 1200 /
    // 600000 = 0.002.
    page.Element(ids::kCurrencyToBtcFreeAmount).value = " 1.2e3 yen";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "0.5";
    page.Element(ids::kBtcToCurrencyFreeAmount).value = "2";

    ASSERT_TRUE(watch().RefreshPageValues());
    EXPECT_EQ(page.Text(ids::kPrice), "600,000");
    // No home currency or rate is set, so the home figure is empty.
    EXPECT_EQ(page.Text(ids::kHomePrice), "");
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "0.016667");
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 2)), "0.000000")
        << "empty input is the amount 0";
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 3)), "0.000002") << "1,000 counts as 1";
    EXPECT_EQ(page.Text(ids::kCurrencyToBtcFreeResult), "0.002000");
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 1)), "300,000");
    // The currency-to-BTC side writes "0.000000" for a zero amount, but a zero BTC-to-currency
    // result leaves its cell empty.
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 2)), "") << "0 is never shown";
    EXPECT_EQ(page.Text(ids::kBtcToCurrencyFreeResult), "1,200,000");
    // 2014-01-02 02:04:05 UTC in the fixture's zone, nine hours ahead.
    EXPECT_EQ(page.Html(ids::kUpdateTime), "2014/01/02<br />11:04.05");
}

// A zero price would make each currency-to-BTC quotient infinite, so every result and the price
// cell are emptied, while the stamp is still written.
TEST_F(PageValuesTest, WithoutAPriceTheCellsStayEmptyInsteadOfInfinite) {
    watch().RestoreSaved(0.0, {});
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "10000";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "0.5";

    watch().RefreshPageValues();
    for (int n = 1; n <= ids::kCalculatorRows; ++n) {
        EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, n)), "") << n;
        EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, n)), "") << n;
    }
    EXPECT_EQ(page.Text(ids::kCurrencyToBtcFreeResult), "");
    EXPECT_EQ(page.Text(ids::kPrice), "");
    EXPECT_EQ(page.Html(ids::kUpdateTime), "2014/01/02<br />11:04.05");
}

// 1e300 / 1e-10 = 1e310 and 1e308 × 1e10 = 1e318 both exceed the largest double, so those cells
// are left empty instead of showing infinity.
TEST_F(PageValuesTest, AmountsThatOverflowGiveEmptyCells) {
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "1e300";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "1e308";
    watch().RestoreSaved(1e-10, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "");
    watch().RestoreSaved(1e10, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 1)), "");
}

// With the currency unit cleared, the cells showing a currency amount (price and BTC to currency)
// stay empty, while 250 / 500 = 0.5 BTC is still worked out.
TEST_F(PageValuesTest, WithoutAUnitOnlyTheBtcResultsAreComputed) {
    EditMarket([](MarketDescription& m) { m.format.currencyUnit.clear(); });
    watch().RestoreSaved(500, {});
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "250";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "2";
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text(ids::kPrice), "");
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 1)), "");
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "0.500000");
}

// The home figure divides the price by the rate and uses the market's decimals: 960 / 0.0096 =
// 100000, shown as "100,000.0". A negative price then leaves the stamp empty.
TEST_F(PageValuesTest, HomeFigureUsesTheMarketsDecimalsAndNegativePriceHasNoStamp) {
    EditMarket([&](MarketDescription& m) { m.currency = "usd"; });
    EditMarket([&](MarketDescription& m) { m.homeCurrency = "jpy"; });
    state().currencyRates = {{"jpyusd", 0.0096}};
    EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 1; });
    watch().RestoreSaved(960, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Text(ids::kHomePrice), "100,000.0");

    watch().RestoreSaved(-1, {});
    watch().RefreshPageValues();
    EXPECT_EQ(page.Html(ids::kUpdateTime), "");
}

// The plain fixture's page has no elements; the refresh still succeeds and creates none, writing
// only to cells the page already has.
TEST_F(WatchFixture, MissingCellsAreNotCreated) {
    watch().RestoreSaved(10, {});
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    EXPECT_TRUE(watch().RefreshPageValues());
    EXPECT_TRUE(page.elements.empty());
}

}  // namespace
}  // namespace pricelet
