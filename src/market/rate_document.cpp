/*
 * Reads the yen rate document with picojson and stores each numeric top-level member in the table
 * under "jpy" plus its code, overwriting any rate already there.
 */
#include "market/rate_document.h"

#include <picojson.h>

#include "market/json_text.h"

namespace pricelet {

bool ParseRateDocument(std::string_view text, RateTable& rates) {
    picojson::value document;
    if (!ParseJsonText(text, document) || !document.is<picojson::object>()) {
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
