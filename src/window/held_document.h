// The market page as the program holds it while no web engine shows it: the
// elements by id with the values the page was served with, and the program's
// writes since, kept in order so that they can be applied to the page once an
// engine shows it again. Reads and writes answer as the shown page would.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "market/http_fetch.h"
#include "window/page.h"

namespace pricelet {

class HeldDocument {
  public:
    // Elements of a page read at most: a page of more is held as far as this.
    static constexpr std::size_t kMaxElements = 100000;

    // The document served at `url` as text (UTF-8), read the way a browser
    // would (whatever the markup's faults, values by the browser's rules);
    // elements without an id are of no interest. However large or strange the
    // page, reading it takes a fraction of a second: what lies beyond
    // kMaxElements or that time is not held.
    static HeldDocument Parse(std::string url, const std::string& html);
    // What a browser shows for a fetched page: the document at the address the
    // fetch ended at, decoded as the browser decodes it, a server's error page
    // included; nothing where the browser shows its own error page (no answer,
    // or an error status without a body).
    static std::optional<HeldDocument> FromFetchedPage(const FetchedPage& page);
    // The copy a shown page last handed over: each element's properties by name.
    // Like a page read from its markup, held only within the bounds of a copy
    // (window/page_copy_bounds.h).
    static HeldDocument FromProperties(std::string url, const ElementProperties& elements);

    const std::string& Url() const { return url; }
    // False when a bound ended the reading before the end of the page, or left
    // out elements of it.
    bool WhollyRead() const { return whollyRead; }

    // As Page's: reads answer from the held values. Writes are kept for the
    // shown page, also those to elements the markup lacks, which the page's own
    // script may make.
    bool GetInputValue(const std::string& id, std::string& text) const;
    bool GetNamedProperty(const std::string& id, const std::string& name, std::string& text) const;
    void SetInputValue(const std::string& id, const std::string& text);
    void SetElementText(const std::string& id, const std::string& text);
    void SetElementHtml(const std::string& id, const std::string& html);

    // Values of `elements` (a fresh copy of the shown page) that differ from the
    // held ones were typed by the user: they are held as writes, to be applied
    // again with the program's own. Elements the held document lacks (made by
    // the page's script) are taken whole, their values as writes.
    void TakeChangedValues(const ElementProperties& elements);

    // The writes the program made since the document was taken, into `page`:
    // each element's last value and last content (text or markup), in the order
    // they were made.
    void ApplyWritesTo(Page& page) const;

  private:
    enum class WriteKind { kValue, kText, kHtml };
    struct Write {
        std::string id;
        WriteKind kind;
        std::string text;
    };
    void Record(const std::string& id, WriteKind kind, const std::string& text);

    std::string url;
    // Elements with an id, each with its properties by name: "value" only where
    // the element has one (inputs).
    ElementProperties elements;
    std::vector<Write> writes;
    bool whollyRead = true;
};

}  // namespace pricelet
