// The document shown in the window, as the engine sees it: its address and its
// elements by id. The desktop program implements it over the web view; tests
// implement it with a map of elements.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "window/page_cells.h"

namespace pricelet {

// What the user did on the page. The page script reports them by name ("click",
// "keydown", "mousemove"); the browser's own event numbers for them are -600,
// -602 and -606.
enum class PageEvent { kClick, kKeyDown, kMouseMove };

// An element that an event came from, as the page reported it.
struct PageElement {
    std::string id;                   // empty when the element has none
    std::string tagName;              // as the browser reports it ("A", "IMG", ...)
    std::optional<std::string> href;  // resolved absolute address, for links
};

class Page : public PageCells {
  public:
    // Address of the shown document; empty while a navigation is under way.
    virtual std::string CurrentUrl() const = 0;

    // Does nothing when the element is missing.
    virtual void SetInputValue(const std::string& id, const std::string& text) = 0;
    // Any property of the element with that id, as text; false when the element is
    // missing or does not know the property.
    virtual bool GetNamedProperty(const std::string& id, const std::string& name,
                                  std::string& text) const = 0;

    // Starts loading `url` (a market page).
    virtual void Navigate(const std::string& url) = 0;
    // Shows the agreement page compiled into the program.
    virtual void LoadAgreementPage() = 0;
};

// The elements of a document by id, each with its properties by name, as a
// copy of the page holds them.
using ElementProperties = std::map<std::string, std::map<std::string, std::string>>;

// The property `name` of the element `id` in such a copy; false, `text`
// untouched, when either is missing.
bool FindElementProperty(const ElementProperties& elements, const std::string& id,
                         const std::string& name, std::string& text);

// The same read as GetNamedProperty, on an element the caller already holds.
bool GetPropertyOf(const PageElement* element, const std::string& name, std::string& text);

}  // namespace pricelet
