/*
 * Checks ComputePageValues, which turns a price and the page's input fields into the text of each
 * output cell. CellsOf hands it a reader over a map of inputs, a formatter that wraps its
 * two-decimal argument in angle brackets so figures formatted as money stand apart from BTC
 * figures, a fixed home figure and a fixed stamp. It then folds the returned cells and the
 * update-time HTML into one map keyed by element id, which the tests read case by case.
 */
#include "market/page_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/c_number.h"
#include "market/page_ids.h"

namespace pricelet {
namespace {

namespace ids = page_ids;
using page_ids::RowId;

// Marks what the market's formatter was given, two decimals.
std::string MarketFormat(double amount) {
    return "<" + FormatFixed(amount, 2) + ">";
}

std::map<std::string, std::string> CellsOf(double price,
                                           const std::map<std::string, std::string>& inputs) {
    // An id missing from inputs reads as an empty string, which the cases show counts as the
    // amount 0.
    const auto read = [&](const std::string& id) {
        const auto found = inputs.find(id);
        return found != inputs.end() ? found->second : std::string();
    };
    const PageValues values =
        ComputePageValues(price, read, {MarketFormat, "home figure", "the stamp"});
    std::map<std::string, std::string> cells(values.cells.begin(), values.cells.end());
    // Building the map keeps one entry per id, so equal sizes show no id appears twice in
    // values.cells.
    EXPECT_EQ(cells.size(), values.cells.size()) << "each cell once";
    // The stamp is returned apart from the cells; filing it under the update-time id lets the
    // cases check it like any other cell.
    cells[std::string(ids::kUpdateTime)] = values.updateDateHtml;
    return cells;
}

TEST(ComputePageValues, EachCellFromItsInputAndThePrice) {
    struct Case {
        std::string id;
        const char* input;  // the row's input, nullptr when the page has none
        const char* cell;
    };
    const std::map<std::string, std::string> inputs = {
        {RowId(ids::kCurrencyToBtcAmount, 1), "10000"},
        {RowId(ids::kCurrencyToBtcAmount, 3), "1,000"},
        {std::string(ids::kCurrencyToBtcFreeAmount), " 1.2e3 yen"},
        {RowId(ids::kBtcToCurrencyAmount, 1), "0.5"},
        {RowId(ids::kBtcToCurrencyAmount, 4), "1e308"},
        {std::string(ids::kBtcToCurrencyFreeAmount), "2"},
    };
    // Worked: 10000 / 600000 = 0.0166666..., shown to six decimals as 0.016667, while 0.5 * 600000
    // = 300000 goes through the formatter and comes back as <300000.00>.
    const auto cells = CellsOf(600000, inputs);
    const Case cases[] = {
        {std::string(ids::kPrice), nullptr, "<600000.00>"},
        {std::string(ids::kHomePrice), nullptr, "home figure"},
        {RowId(ids::kCurrencyToBtcResult, 1), "10000", "0.016667"},
        {RowId(ids::kCurrencyToBtcResult, 2), nullptr, "0.000000"},  // no input is the amount 0
        {RowId(ids::kCurrencyToBtcResult, 3), "1,000", "0.000002"},  // the leading number only
        {std::string(ids::kCurrencyToBtcFreeResult), " 1.2e3 yen", "0.002000"},
        {RowId(ids::kBtcToCurrencyResult, 1), "0.5", "<300000.00>"},
        {RowId(ids::kBtcToCurrencyResult, 2), nullptr, "<0.00>"},
        {RowId(ids::kBtcToCurrencyResult, 4), "1e308", ""},  // no finite worth
        {std::string(ids::kBtcToCurrencyFreeResult), "2", "<1200000.00>"},
        {std::string(ids::kUpdateTime), nullptr, "the stamp"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cells.count(c.id), 1u) << c.id;
        EXPECT_EQ(cells.at(c.id), c.cell) << c.id << " from " << (c.input ? c.input : "nothing");
    }
    EXPECT_EQ(cells.size(), 15u) << "price, home figure, twelve calculator cells, stamp";
}

TEST(ComputePageValues, WithoutAPriceNoBtcFigureAndANegativePriceHasNoStamp) {
    // With a price of 0 the BTC results must be empty instead of the quotient of an amount over
    // zero, while the stamp is still written.
    const auto none = CellsOf(0.0, {{RowId(ids::kCurrencyToBtcAmount, 1), "10000"}});
    EXPECT_EQ(none.at(RowId(ids::kCurrencyToBtcResult, 1)), "") << "not infinite";
    EXPECT_EQ(none.at(std::string(ids::kCurrencyToBtcFreeResult)), "");
    EXPECT_EQ(none.at(std::string(ids::kUpdateTime)), "the stamp");

    // A negative price leaves the update-time cell empty.
    const auto negative = CellsOf(-1.0, {});
    EXPECT_EQ(negative.at(std::string(ids::kUpdateTime)), "");
}

}  // namespace
}  // namespace pricelet
