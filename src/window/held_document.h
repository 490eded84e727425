// The market page as the program holds it while no web engine shows it: the
// elements by id with the values the page was served with, and the program's
// writes since, kept in order so that they can be applied to the page once an
// engine shows it again. Reads and writes answer as the shown page would.
#pragma once

#include <string>
#include <vector>

#include "window/page.h"

namespace pricelet {

class HeldDocument {
  public:
    // The document served at `url`, parsed the way a browser would (whatever
    // the markup's faults); elements without an id are of no interest.
    static HeldDocument Parse(std::string url, const std::string& html);
    // The copy a shown page last handed over: each element's properties by name.
    static HeldDocument FromProperties(std::string url, const ElementProperties& elements);

    const std::string& Url() const { return url; }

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
};

}  // namespace pricelet
