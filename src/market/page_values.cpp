#include "market/page_values.h"

#include <cmath>

#include "common/c_number.h"

namespace pricelet {

namespace {

// The BTC worth of an amount of the market's currency, six decimals. Without a
// price (0) or with a result that has no finite value, the cell stays empty
// rather than showing "inf" or "nan".
std::string BtcFor(double amount, double price) {
    if (price == 0.0) {
        return {};
    }
    const double btc = amount / price;
    return std::isfinite(btc) ? FormatFixed(btc, 6) : std::string();
}

}  // namespace

PageValues ComputePageValues(double price,
                             const std::function<std::string(const std::string& id)>& inputText,
                             const PageValueFormats& formats) {
    const auto amountOf = [&](const std::string& id) { return ParseLeadingDouble(inputText(id)); };
    // The market-currency worth of a BTC amount; empty when it has no finite value.
    const auto currencyFor = [&](double btc) {
        const double amount = btc * price;
        return std::isfinite(amount) ? formats.currency(amount) : std::string();
    };

    PageValues values;
    auto& cells = values.cells;
    cells.emplace_back("last_currency", formats.currency(price));
    cells.emplace_back("last_home_currency", formats.homePrice);
    cells.emplace_back("currencybtc_exchange_btc",
                       BtcFor(amountOf("currencybtc_exchange_currency"), price));
    for (int n = 1; n <= 5; ++n) {
        const std::string row = std::to_string(n);
        cells.emplace_back("currencybtc_btc" + row,
                           BtcFor(amountOf("currencybtc_currency" + row), price));
    }
    cells.emplace_back("btccurrency_exchange_currency",
                       currencyFor(amountOf("btccurrency_exchange_btc")));
    for (int n = 1; n <= 5; ++n) {
        const std::string row = std::to_string(n);
        cells.emplace_back("btccurrency_currency" + row,
                           currencyFor(amountOf("btccurrency_btc" + row)));
    }
    values.updateDateHtml = price < 0.0 ? std::string() : formats.updateStamp;
    return values;
}

}  // namespace pricelet
