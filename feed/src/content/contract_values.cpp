#include "content/contract_values.h"

#include "market/page_ids.h"

namespace pricelet::feed {

TemplateValues ContractValues() {
    using namespace page_ids;
    const std::pair<const char*, std::string_view> ids[] = {
        {"api_url", kApiUrl},
        {"currency_unit", kCurrencyUnit},
        {"price_decimals", kPriceDecimals},
        {"market_key", kMarketKey},
        {"currency", kCurrency},
        {"home_currency", kHomeCurrency},
        {"newest_version", kNewestVersion},
        {"price", kPrice},
        {"home_price", kHomePrice},
        {"update_time", kUpdateTime},
        {"currency_to_btc_free_amount", kCurrencyToBtcFreeAmount},
        {"currency_to_btc_free_result", kCurrencyToBtcFreeResult},
        {"btc_to_currency_free_amount", kBtcToCurrencyFreeAmount},
        {"btc_to_currency_free_result", kBtcToCurrencyFreeResult},
    };
    TemplateValues values;
    for (const auto& [name, id] : ids) {
        values.emplace(std::string("id.") + name, id);
    }
    return values;
}

}  // namespace pricelet::feed
