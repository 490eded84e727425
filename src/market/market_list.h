// The vendor's list of markets: market key to the file name of its page.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace pricelet {

using MarketPages = std::unordered_map<std::string, std::string>;

// Reads the list into `pages` (emptied first). False for a text that is not
// JSON or whose top level is not an object. A member whose value is not a
// string is no page name and is skipped; the others are kept.
bool ParseMarketList(std::string_view text, MarketPages& pages);

}  // namespace pricelet
