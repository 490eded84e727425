// A page's decoded text made ready for libxml2's HTML parser, with the changes
// a browser's own tokeniser makes before or instead of it: line breaks
// normalised, zero characters and numeric references the browser replaces
// (zero, surrogates, beyond U+10FFFF, the windows-1252 controls) given as the
// characters the browser makes of them. libxml2 would otherwise end a value at
// such a reference or at a zero.
#pragma once

#include <string>
#include <string_view>

namespace pricelet {

// `text` is taken as UTF-8: an invalid sequence becomes U+FFFD, as a browser
// decoding the page would make it. The result is valid UTF-8.
std::string PrepareMarkupText(std::string_view text);

}  // namespace pricelet
