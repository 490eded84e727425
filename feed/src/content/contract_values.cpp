/*
 * Builds the table of contract values that every page template may use. Each page element id from
 * page_ids is entered under "id." plus its lower-case name, and each page the program opens, from
 * server_paths, under "path." plus its name. RenderPage in feed_content.cpp adds this table to
 * each page's own values.
 */
#include "content/contract_values.h"

#include "market/page_ids.h"
#include "market/server_paths.h"

namespace pricelet::feed {

TemplateValues ContractValues() {
    using namespace page_ids;
    // These names are written by hand, so they must be kept in step with the constants' names
    // whenever page_ids or server_paths changes.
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
    const std::pair<const char*, std::string_view> paths[] = {
        {"software_folder", server_paths::kSoftwareFolder},
        {"news_list_page", server_paths::kNewsListPage},
        {"hot_news_page", server_paths::kHotNewsPage},
    };
    TemplateValues values;
    // The two prefixes keep the groups apart: an id and a path with the same name become "id.x"
    // and "path.x".
    for (const auto& [name, id] : ids) {
        values.emplace(std::string("id.") + name, id);
    }
    for (const auto& [name, path] : paths) {
        values.emplace(std::string("path.") + name, path);
    }
    return values;
}

}  // namespace pricelet::feed
