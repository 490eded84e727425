#include "market/json_text.h"

#include <picojson.h>

#include <stdexcept>
#include <string>

namespace pricelet {

namespace {

// True when no "[" or "{" outside a string opens deeper than kMaxJsonNesting.
// Unbalanced brackets are left for the parser to refuse.
bool NestsWithinLimit(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > kMaxJsonNesting) {
                    return false;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace

bool ParseJsonText(std::string_view text, picojson::value& document) {
    document = picojson::value();
    if (!NestsWithinLimit(text)) {
        return false;
    }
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
