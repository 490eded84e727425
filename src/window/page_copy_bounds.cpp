/*
 * Cuts a copy of a page down to fixed bounds. BoundPageCopy walks the elements in id order, trims
 * each one's properties, then asks a single PageCopyBudget whether the element still fits, and
 * erases it if not.
 */
#include "window/page_copy_bounds.h"

#include <iterator>

namespace pricelet {

namespace {

std::size_t BytesOf(const std::string& id, const std::map<std::string, std::string>& properties) {
    std::size_t bytes = id.size();
    for (const auto& [name, value] : properties) {
        bytes += name.size() + value.size();
    }
    return bytes;
}

}  // namespace

bool PageCopyBudget::Take(const std::string& id,
                          const std::map<std::string, std::string>& properties) {
    if (elements >= kMaxCopiedElements || properties.size() > kMaxCopiedProperties) {
        return false;
    }
    const std::size_t more = BytesOf(id, properties);
    // Written as a subtraction so the sum cannot wrap; bytes never exceeds kMaxCopiedBytes, so the
    // difference is always valid.
    if (more > kMaxCopiedBytes - bytes) {
        return false;
    }
    ++elements;
    bytes += more;
    return true;
}

bool BoundPageCopy(ElementProperties& elements) {
    bool whole = true;
    PageCopyBudget budget;
    for (auto element = elements.begin(); element != elements.end();) {
        auto& properties = element->second;
        if (properties.size() > kMaxCopiedProperties) {
            // Keeps the first 64 properties in name order; an element with 70 loses the last 6.
            properties.erase(std::next(properties.begin(), kMaxCopiedProperties), properties.end());
            whole = false;
        }
        // A refused element does not end the walk: a later, smaller element may still fit in the
        // bytes left, until the element count is reached.
        if (!budget.Take(element->first, properties)) {
            element = elements.erase(element);
            whole = false;
            continue;
        }
        ++element;
    }
    return whole;
}

}  // namespace pricelet
