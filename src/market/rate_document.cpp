#include "market/rate_document.h"

#include <picojson.h>

namespace pricelet {

bool ParseRateDocument(std::string_view text, RateTable& rates) {
    picojson::value document;
    std::string error;
    picojson::parse(document, text.begin(), text.end(), &error);
    if (!error.empty() || !document.is<picojson::object>()) {
        return false;
    }
    for (const auto& [code, value] : document.get<picojson::object>()) {
        if (value.is<double>()) {
            rates["jpy" + code] = value.get<double>();
        }
    }
    return true;
}

}  // namespace pricelet
