// The values a browser would show for the elements of a page's markup, read
// without a browser: libxml2's HTML parser, fed at a pace (PacedReader) and
// building no tree, so that neither the page's size nor its shape can hold the
// thread that reads it for long.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "window/page.h"

namespace pricelet {

struct MarkupBounds {
    // Elements read at most; the rest of the page is left unread.
    std::size_t maxElements = 100000;
    // Time the reading may take in all: past it the parser gets no more text.
    std::chrono::milliseconds budget{200};
};

struct MarkupValues {
    // Elements with an id, the first of each id: each with its "value" where the
    // element has one (inputs, textareas, selects, options, buttons).
    ElementProperties elements;
    // False when a bound ended the reading before the end of the page.
    bool whollyRead = true;
};

// `text` is the page's decoded text (UTF-8).
MarkupValues ReadMarkupValues(std::string_view text, const MarkupBounds& bounds);

}  // namespace pricelet
