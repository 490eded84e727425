// The values only the program can compute, written into the market page: the
// price, its home-currency figure, both calculators and the update time.
#include <cmath>
#include <string>

#include "common/c_number.h"
#include "window/main_dialog.h"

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

std::string MainDialog::CurrencyForBtc(double btc) const {
    const double amount = btc * price;
    return std::isfinite(amount) ? FormatPrice(amount, false) : std::string();
}

bool MainDialog::RefreshPageValues() {
    page.SetElementText("last_currency", FormatPrice(price, false));
    page.SetElementText("last_home_currency", FormatPrice(ConvertToHome(price), false));

    const auto amountOf = [this](const std::string& id) {
        std::string text;
        page.GetInputValue(id, text);
        return ParseLeadingDouble(text);
    };

    page.SetElementText("currencybtc_exchange_btc",
                        BtcFor(amountOf("currencybtc_exchange_currency"), price));
    for (int n = 1; n <= 5; ++n) {
        const std::string row = std::to_string(n);
        page.SetElementText("currencybtc_btc" + row,
                            BtcFor(amountOf("currencybtc_currency" + row), price));
    }

    page.SetElementText("btccurrency_exchange_currency",
                        CurrencyForBtc(amountOf("btccurrency_exchange_btc")));
    for (int n = 1; n <= 5; ++n) {
        const std::string row = std::to_string(n);
        page.SetElementText("btccurrency_currency" + row,
                            CurrencyForBtc(amountOf("btccurrency_btc" + row)));
    }

    const std::int64_t now = clock.NowSeconds();
    page.SetElementHtml("update_date", price < 0.0 ? std::string() : FormatUpdateStamp(now));
    return true;
}

}  // namespace pricelet
