#include "window/page.h"

namespace pricelet {

bool GetPropertyOf(const PageElement* element, const std::string& name, std::string& text) {
    if (element == nullptr) {
        return false;
    }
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
