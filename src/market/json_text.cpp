/*
 * Scans the text for bracket depth, skipping string literals, before picojson sees it, so deeply
 * nested objects are refused ahead of the parser's recursion.
 */
#include "market/json_text.h"

#include <picojson.h>

#include <stdexcept>
#include <string>

namespace pricelet {

bool NestsWithin(std::string_view text, std::size_t deepest) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside a string are text. The escape flag keeps \" from ending the string, so
        // "[\"{" adds no depth.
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
                if (++depth > deepest) {
                    return false;
                }
                break;
            case ']':
            case '}':
                // A stray closer does not take the depth below zero; the imbalance is left for the
                // parser.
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

bool ParseJsonText(std::string_view text, picojson::value& document) {
    // Reset first, so a refused text leaves an empty value in `document`.
    document = picojson::value();
    if (!NestsWithin(text, kMaxJsonNesting)) {
        return false;
    }
    std::string error;
    try {
        picojson::parse(document, text.begin(), text.end(), &error);
    } catch (const std::overflow_error&) {
        document = picojson::value();
        return false;
    }
    // A syntax error is reported by filling `error`, not by throwing.
    return error.empty();
}

}  // namespace pricelet
