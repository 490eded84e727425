// The part of the market page the price watch needs: the calculators' inputs it
// reads and the cells it fills with the price, the converted figures and the
// update time. The watch never navigates and never reads the market's own
// description; that stays with the window.
#pragma once

#include <string>

namespace pricelet {

class PageCells {
  public:
    virtual ~PageCells() = default;

    // The "value" of the element with that id; false, `text` untouched, when the
    // document has no such element. An empty value is true with the empty text.
    virtual bool GetInputValue(const std::string& id, std::string& text) const = 0;
    // Writes do nothing when the element is missing.
    virtual void SetElementText(const std::string& id, const std::string& text) = 0;
    virtual void SetElementHtml(const std::string& id, const std::string& html) = 0;
};

}  // namespace pricelet
