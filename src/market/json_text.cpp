#include "market/json_text.h"

#include <picojson.h>

#include <stdexcept>
#include <string>

namespace pricelet {

bool ParseJsonText(std::string_view text, picojson::value& document) {
    std::string error;
    try {
        picojson::parse(document, text.begin(), text.end(), &error);
    } catch (const std::overflow_error&) {
        document = picojson::value();
        return false;
    }
    return error.empty();
}

}  // namespace pricelet
