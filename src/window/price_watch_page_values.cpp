// The values only the program can compute, written into the market page: the
// price, its home-currency figure, both calculators and the update time.
#include "market/page_ids.h"
#include "market/page_values.h"
#include "window/price_watch.h"

namespace pricelet {

bool PriceWatch::RefreshPageValues() {
    const auto inputText = [this](const std::string& id) {
        std::string text;
        page.GetInputValue(id, text);
        return text;
    };
    const PageValueFormats formats{
        [this](double amount) { return FormatPrice(amount, false, market.format); },
        FormatPrice(ConvertToHome(price, market.currency, market.homeCurrency, currencyRates),
                    false, market.format),
        FormatUpdateStamp(clock.NowSeconds())};
    const PageValues values = ComputePageValues(price, inputText, formats);
    for (const auto& [id, text] : values.cells) {
        page.SetElementText(id, text);
    }
    page.SetElementHtml(std::string(page_ids::kUpdateTime), values.updateDateHtml);
    return true;
}

}  // namespace pricelet
