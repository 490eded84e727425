/*
 * Sorts a clicked element into a link decision by tag and href prefix, and reads the integer that
 * follows a fixed id prefix.
 */
#include "window/link_rule.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/text.h"

namespace pricelet {

namespace {
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

LinkDecision DecideLink(const PageElement* element, const std::string& currentUrl,
                        const Endpoints& endpoints) {
    // The tag is compared case-insensitively, so "A" counts.
    if (element == nullptr || ToLowerAscii(element->tagName) != "a") {
        return LinkDecision::kNotALink;
    }
    std::string href;
    if (!GetPropertyOf(element, "href", href)) {
        return LinkDecision::kNotALink;
    }
    // An href that extends the current address, such as the page plus "#top", stays with the page.
    if (StartsWith(href, currentUrl)) {
        return LinkDecision::kLeaveToPage;
    }
    // The appended "/" keeps out hosts that only extend the base's name, such as the base followed
    // by ".org".
    if (StartsWith(href, endpoints.vendorBase + "/") ||
        StartsWith(href, endpoints.newsBase + "/")) {
        return LinkDecision::kOpen;
    }
    return LinkDecision::kIgnore;
}

int TrailingNumber(const std::string& id, std::size_t prefixLength) {
    // A prefix covering the whole id leaves no digits, so the result is 0.
    if (prefixLength >= id.size()) {
        return 0;
    }
    const char* rest = id.c_str() + prefixLength;
    errno = 0;
    // strtol skips leading white space, takes a sign and stops at the first non-digit: "12ab"
    // gives 12.
    const long value = std::strtol(rest, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace pricelet
