/*
 * Reads the vendor's market list through the depth-guarded JSON parser into a map from market key
 * to page name.
 */
#include "market/market_list.h"

#include <picojson.h>

#include "market/json_text.h"

namespace pricelet {

bool ParseMarketList(std::string_view text, MarketPages& pages) {
    // Emptied first, so a refused text leaves no entries from an earlier list.
    pages.clear();
    picojson::value document;
    if (!ParseJsonText(text, document) || !document.is<picojson::object>()) {
        return false;
    }
    for (const auto& [key, value] : document.get<picojson::object>()) {
        if (value.is<std::string>()) {
            pages[key] = value.get<std::string>();
        }
    }
    return true;
}

}  // namespace pricelet
