// Which clicked links leave the window for the user's own browser. The window
// itself never follows a link: pages answer their links' clicks with
// "return false;" and this rule decides what happens instead.
#pragma once

#include <string>

#include "market/endpoints.h"
#include "window/page.h"

namespace pricelet {

enum class LinkDecision {
    kNotALink,     // no element, not an "a" element, or no readable href
    kLeaveToPage,  // a link into the shown page itself (an anchor)
    kOpen,         // a link to one of our two servers: open it in the browser
    kIgnore,       // any other address: handled by opening nothing
};

LinkDecision DecideLink(const PageElement* element, const std::string& currentUrl,
                        const Endpoints& endpoints);

// The number after an id's fixed prefix, read like the C library's decimal text
// rule: leading digits, 0 when there are none; clamped to int.
int TrailingNumber(const std::string& id, std::size_t prefixLength);

}  // namespace pricelet
