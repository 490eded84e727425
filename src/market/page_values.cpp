#include "market/page_values.h"

#include <cmath>

#include "common/c_number.h"
#include "market/page_ids.h"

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

    using namespace page_ids;
    PageValues values;
    auto& cells = values.cells;
    cells.emplace_back(kPrice, formats.currency(price));
    cells.emplace_back(kHomePrice, formats.homePrice);
    cells.emplace_back(kCurrencyToBtcFreeResult,
                       BtcFor(amountOf(std::string(kCurrencyToBtcFreeAmount)), price));
    for (int n = 1; n <= kCalculatorRows; ++n) {
        cells.emplace_back(RowId(kCurrencyToBtcResult, n),
                           BtcFor(amountOf(RowId(kCurrencyToBtcAmount, n)), price));
    }
    cells.emplace_back(kBtcToCurrencyFreeResult,
                       currencyFor(amountOf(std::string(kBtcToCurrencyFreeAmount))));
    for (int n = 1; n <= kCalculatorRows; ++n) {
        cells.emplace_back(RowId(kBtcToCurrencyResult, n),
                           currencyFor(amountOf(RowId(kBtcToCurrencyAmount, n))));
    }
    values.updateDateHtml = price < 0.0 ? std::string() : formats.updateStamp;
    return values;
}

}  // namespace pricelet
