// How much of a page the program keeps a copy of: the page script sends at most
// this much with each report, the web view's adapter takes no more from a report
// it gets, and the page held while no window shows it holds no more. A page is
// the vendor's, but what it says can be anything: three million ids must not
// become three million entries in the tray program.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "window/page.h"

namespace pricelet {

// The market page has a few dozen elements with ids; a copy holds at most this
// many (page_script.js keeps the same numbers).
inline constexpr std::size_t kMaxCopiedElements = 5000;
// Properties kept of one element (its value and the attributes it has).
inline constexpr std::size_t kMaxCopiedProperties = 64;
// Ids, property names and values of a whole copy together, in bytes.
inline constexpr std::size_t kMaxCopiedBytes = 1024 * 1024;

// Counts what a copy has taken so far against the bounds above.
class PageCopyBudget {
  public:
    // Whether the element fits in what is left; when it does, it is counted.
    bool Take(const std::string& id, const std::map<std::string, std::string>& properties);

  private:
    std::size_t elements = 0;
    std::size_t bytes = 0;
};

// Keeps of `elements` what the bounds allow: the first elements by id that fit,
// each with at most kMaxCopiedProperties properties. True when nothing was dropped.
bool BoundPageCopy(ElementProperties& elements);

}  // namespace pricelet
