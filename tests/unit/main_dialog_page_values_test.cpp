/*
 * Drives the dialog's RefreshPageValues over a page that holds the price cells, both free-amount
 * inputs and every numbered calculator row, then checks the text it writes back. The fixture
 * builds that page and sets the market's unit and decimals. Each test sets the price in the shared
 * state and the inputs on the page, calls RefreshPageValues and reads the cells. Together the
 * cases pin down how amounts are parsed and how both directions are formatted. They also pin down
 * when a cell is left empty: no price, an overflowing result, no currency unit, or a zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "market/page_ids.h"
#include "support/engine_fixture.h"

namespace pricelet {
namespace {

namespace ids = page_ids;
using page_ids::RowId;
using testing::EngineFixture;

// Fixture whose constructor lays out a full market page: the named cells, both free-amount inputs,
// and one amount input and one result cell for each row from 1 to kCalculatorRows.
class PageValuesTest : public EngineFixture {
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
            // Result cells start with text of their own, so an expected empty string shows that
            // the refresh cleared the cell rather than never touching it.
            page.AddCell(RowId(ids::kCurrencyToBtcResult, n)).text = "page's own";
            page.AddInput(RowId(ids::kBtcToCurrencyAmount, n), "");
            page.AddCell(RowId(ids::kBtcToCurrencyResult, n)).text = "page's own";
        }
        // A non-empty unit and zero price decimals give the "600,000" expected below; the
        // unit-less case clears the unit to show that it gates the currency-side figures.
        state().currentMarket.format.currencyUnit = "円";
        state().currentMarket.format.priceDecimals = 0;
    }
};

// At 600000 per BTC, 10000 becomes 10000 / 600000 = 0.0166666…, shown with six decimals as
// "0.016667". 0.5 BTC becomes 300000, shown grouped as "300,000".
TEST_F(PageValuesTest, BothCalculatorsPriceAndStamp) {
    state().price = 600000;
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "10000";
    // Parsing stops at the comma, so this row reads 1 and gives 1 / 600000 ≈ 0.0000017, rounded to
    // "0.000002".
    page.Element(RowId(ids::kCurrencyToBtcAmount, 3)).value = "1,000";
    // Leading space and trailing text are tolerated and the exponent is honoured: 1200 / 600000
    // gives "0.002000".
    page.Element(ids::kCurrencyToBtcFreeAmount).value = " 1.2e3 yen";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "0.5";
    page.Element(ids::kBtcToCurrencyFreeAmount).value = "2";

    ASSERT_TRUE(dialog->RefreshPageValues());
    EXPECT_EQ(page.Text(ids::kPrice), "600,000");
    // The market has no home currency set, so the home price cell stays empty.
    EXPECT_EQ(page.Text(ids::kHomePrice), "");
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "0.016667");
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 2)), "0.000000")
        << "empty input is the amount 0";
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 3)), "0.000002") << "1,000 counts as 1";
    EXPECT_EQ(page.Text(ids::kCurrencyToBtcFreeResult), "0.002000");
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 1)), "300,000");
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 2)), "") << "0 is never shown";
    // The free BTC amount 2 gives 2 × 600000 = 1200000, grouped as "1,200,000".
    EXPECT_EQ(page.Text(ids::kBtcToCurrencyFreeResult), "1,200,000");
    // 2014-01-02 02:04:05 UTC in the fixture's zone, nine hours ahead.
    EXPECT_EQ(page.Html(ids::kUpdateTime), "2014/01/02<br />11:04.05");
}

// A price of 0 would make every currency-to-BTC division infinite. Instead the test expects every
// row, the free result and the price cell to stay empty, while the update stamp is still written.
TEST_F(PageValuesTest, WithoutAPriceTheCellsStayEmptyInsteadOfInfinite) {
    state().price = 0.0;
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "10000";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "0.5";

    dialog->RefreshPageValues();
    for (int n = 1; n <= ids::kCalculatorRows; ++n) {
        EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, n)), "") << n;
        EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, n)), "") << n;
    }
    EXPECT_EQ(page.Text(ids::kCurrencyToBtcFreeResult), "");
    EXPECT_EQ(page.Text(ids::kPrice), "");
    EXPECT_EQ(page.Html(ids::kUpdateTime), "2014/01/02<br />11:04.05");
}

// 1e300 / 1e-10 = 1e310 and 1e308 × 1e10 = 1e318 both exceed the largest double, so each result is
// infinite and the cell is expected empty. The price changes between the two refreshes so that
// each direction overflows on its own.
TEST_F(PageValuesTest, AmountsThatOverflowGiveEmptyCells) {
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "1e300";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "1e308";
    state().price = 1e-10;
    dialog->RefreshPageValues();
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "");
    state().price = 1e10;
    dialog->RefreshPageValues();
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 1)), "");
}

// With the unit cleared, the price and BTC-to-currency cells stay empty, while the BTC side is
// still computed: 250 / 500 gives "0.500000".
TEST_F(PageValuesTest, WithoutAUnitOnlyTheBtcResultsAreComputed) {
    state().currentMarket.format.currencyUnit.clear();
    state().price = 500;
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "250";
    page.Element(RowId(ids::kBtcToCurrencyAmount, 1)).value = "2";
    dialog->RefreshPageValues();
    EXPECT_EQ(page.Text(ids::kPrice), "");
    EXPECT_EQ(page.Text(RowId(ids::kBtcToCurrencyResult, 1)), "");
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "0.500000");
}

// The home figure divides the price by the rate keyed "jpyusd", the home code followed by the
// market's: 960 / 0.0096 = 100000, shown with the market's one decimal as "100,000.0".
TEST_F(PageValuesTest, HomeFigureUsesTheMarketsDecimalsAndNegativePriceHasNoStamp) {
    state().currentMarket.currency = "usd";
    state().currentMarket.homeCurrency = "jpy";
    state().currencyRates = {{"jpyusd", 0.0096}};
    state().currentMarket.format.priceDecimals = 1;
    state().price = 960;
    dialog->RefreshPageValues();
    EXPECT_EQ(page.Text(ids::kHomePrice), "100,000.0");

    // A negative price leaves the update stamp empty, whereas the zero price in the earlier case
    // still got one.
    state().price = -1;
    dialog->RefreshPageValues();
    EXPECT_EQ(page.Html(ids::kUpdateTime), "");
}

// Uses the bare fixture, whose page has no elements. The refresh still reports success and adds no
// cell or input for the ids it writes to.
TEST_F(EngineFixture, MissingCellsAreNotCreated) {
    state().price = 10;
    state().currentMarket.format.currencyUnit = "円";
    EXPECT_TRUE(dialog->RefreshPageValues());
    EXPECT_TRUE(page.elements.empty());
}

}  // namespace
}  // namespace pricelet
