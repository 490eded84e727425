// The vendor's market list as it comes off the wire. A list that reads must hold
// exactly the string members of the JSON object, nothing else; one that does
// not read leaves no page behind.
#include <picojson.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "market/market_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pricelet::MarketPages pages{{"stale", "stale.php"}};
    const bool read = pricelet::ParseMarketList(text, pages);
    if (!read) {
        FUZZ_CHECK(pages.empty());
        return 0;
    }
    picojson::value document;
    const std::string error = picojson::parse(document, text);
    FUZZ_CHECK(error.empty() && document.is<picojson::object>());
    std::size_t strings = 0;
    for (const auto& [key, value] : document.get<picojson::object>()) {
        if (value.is<std::string>()) {
            ++strings;
            const auto found = pages.find(key);
            FUZZ_CHECK(found != pages.end() && found->second == value.get<std::string>());
        }
    }
    FUZZ_CHECK(pages.size() == strings);
    return 0;
}
