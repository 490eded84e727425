#include "market/page_values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/c_number.h"

namespace pricelet {
namespace {

// Marks what the market's formatter was given, two decimals.
std::string MarketFormat(double amount) {
    return "<" + FormatFixed(amount, 2) + ">";
}

std::map<std::string, std::string> CellsOf(double price,
                                           const std::map<std::string, std::string>& inputs) {
    const auto read = [&](const std::string& id) {
        const auto found = inputs.find(id);
        return found != inputs.end() ? found->second : std::string();
    };
    const PageValues values =
        ComputePageValues(price, read, {MarketFormat, "home figure", "the stamp"});
    std::map<std::string, std::string> cells(values.cells.begin(), values.cells.end());
    EXPECT_EQ(cells.size(), values.cells.size()) << "each cell once";
    cells["update_date"] = values.updateDateHtml;
    return cells;
}

TEST(ComputePageValues, EachCellFromItsInputAndThePrice) {
    struct Case {
        const char* id;
        const char* input;  // the row's input, nullptr when the page has none
        const char* cell;
    };
    const std::map<std::string, std::string> inputs = {
        {"currencybtc_currency1", "10000"},
        {"currencybtc_currency3", "1,000"},
        {"currencybtc_exchange_currency", " 1.2e3 yen"},
        {"btccurrency_btc1", "0.5"},
        {"btccurrency_btc4", "1e308"},
        {"btccurrency_exchange_btc", "2"},
    };
    const auto cells = CellsOf(600000, inputs);
    const Case cases[] = {
        {"last_currency", nullptr, "<600000.00>"},
        {"last_home_currency", nullptr, "home figure"},
        {"currencybtc_btc1", "10000", "0.016667"},
        {"currencybtc_btc2", nullptr, "0.000000"},  // no input is the amount 0
        {"currencybtc_btc3", "1,000", "0.000002"},  // the leading number only
        {"currencybtc_exchange_btc", " 1.2e3 yen", "0.002000"},
        {"btccurrency_currency1", "0.5", "<300000.00>"},
        {"btccurrency_currency2", nullptr, "<0.00>"},
        {"btccurrency_currency4", "1e308", ""},  // no finite worth
        {"btccurrency_exchange_currency", "2", "<1200000.00>"},
        {"update_date", nullptr, "the stamp"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cells.count(c.id), 1u) << c.id;
        EXPECT_EQ(cells.at(c.id), c.cell) << c.id << " from " << (c.input ? c.input : "nothing");
    }
    EXPECT_EQ(cells.size(), 15u) << "price, home figure, twelve calculator cells, stamp";
}

TEST(ComputePageValues, WithoutAPriceNoBtcFigureAndANegativePriceHasNoStamp) {
    const auto none = CellsOf(0.0, {{"currencybtc_currency1", "10000"}});
    EXPECT_EQ(none.at("currencybtc_btc1"), "") << "not infinite";
    EXPECT_EQ(none.at("currencybtc_exchange_btc"), "");
    EXPECT_EQ(none.at("update_date"), "the stamp");

    const auto negative = CellsOf(-1.0, {});
    EXPECT_EQ(negative.at("update_date"), "");
}

}  // namespace
}  // namespace pricelet
