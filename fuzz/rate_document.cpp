// The news server's rate table. A table that reads adds "jpy" + code for every
// number member and nothing else; one that does not read adds nothing. Rates that
// were there before stay unless the document names them.
#include <picojson.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "market/rate_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string kept = "kept-before";
    pricelet::RateTable rates{{kept, 2.0}};
    const bool read = pricelet::ParseRateDocument(text, rates);
    if (!read) {
        FUZZ_CHECK(rates.size() == 1 && rates.at(kept) == 2.0);
        return 0;
    }
    picojson::value document;
    const std::string error = picojson::parse(document, text);
    FUZZ_CHECK(error.empty() && document.is<picojson::object>());
    const auto& members = document.get<picojson::object>();
    for (const auto& [code, value] : members) {
        const auto found = rates.find("jpy" + code);
        if (value.is<double>()) {
            FUZZ_CHECK(found != rates.end() && found->second == value.get<double>());
        }
    }
    for (const auto& [name, rate] : rates) {
        if (name == kept && rate == 2.0) {
            continue;
        }
        FUZZ_CHECK(name.rfind("jpy", 0) == 0);
        const auto member = members.find(name.substr(3));
        FUZZ_CHECK(member != members.end() && member->second.is<double>());
    }
    return 0;
}
