// Currency codes travel in lower case inside the feed ("usd") and in upper case
// in the documents it serves ("USD"); only ASCII letters ever change.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"

namespace pricelet::feed {

inline std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

inline std::string Lower(std::string_view text) {
    return ToLowerAscii(text);
}

}  // namespace pricelet::feed
