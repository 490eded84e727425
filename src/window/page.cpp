/*
 * Reads single properties from a copied element map and from an element an event reported; both
 * return false and leave `text` untouched when nothing is found.
 */
#include "window/page.h"

namespace pricelet {

bool FindElementProperty(const ElementProperties& elements, const std::string& id,
                         const std::string& name, std::string& text) {
    const auto element = elements.find(id);
    if (element == elements.end()) {
        return false;
    }
    const auto property = element->second.find(name);
    if (property == element->second.end()) {
        return false;
    }
    text = property->second;
    return true;
}

bool GetPropertyOf(const PageElement* element, const std::string& name, std::string& text) {
    if (element == nullptr) {
        return false;
    }
    // Only id, tagName and href are known. An element with no id still gives true with empty text,
    // while href is found only on links.
    if (name == "id") {
        text = element->id;
        return true;
    }
    if (name == "tagName") {
        text = element->tagName;
        return true;
    }
    if (name == "href" && element->href) {
        text = *element->href;
        return true;
    }
    return false;
}

}  // namespace pricelet
