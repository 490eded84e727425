#include "window/held_document.h"

#include "common/text.h"
#include "window/markup_values.h"
#include "window/page_copy_bounds.h"
#include "window/page_encoding.h"

namespace pricelet {

namespace {

// A type the browser renders as a document of its own (HTML); any other it
// shows as text, or offers to save, without elements. A page without a type is
// sniffed, and markup there is taken as markup.
bool RenderedAsHtml(std::string_view contentType) {
    const std::string type =
        ToLowerAscii(TrimAsciiWhitespace(contentType.substr(0, contentType.find(';'))));
    return type.empty() || type == "text/html" || type == "application/xhtml+xml";
}

}  // namespace

HeldDocument HeldDocument::Parse(std::string url, const std::string& html) {
    MarkupBounds bounds;
    bounds.maxElements = kMaxElements;
    MarkupValues values = ReadMarkupValues(html, bounds);
    HeldDocument held;
    held.url = std::move(url);
    held.elements = std::move(values.elements);
    // Held as a shown page's copy would be: a page of a million ids is held as
    // far as a copy of it goes.
    const bool whole = BoundPageCopy(held.elements);
    held.whollyRead = values.whollyRead && whole;
    return held;
}

std::optional<HeldDocument> HeldDocument::FromFetchedPage(const FetchedPage& page) {
    if (page.outcome != FetchOutcome::kDocument || (page.status >= 400 && page.bytes.empty())) {
        return std::nullopt;
    }
    if (!RenderedAsHtml(page.contentType)) {
        return FromProperties(page.url, {});
    }
    return Parse(page.url, DecodePageText(page.bytes, page.contentType).text);
}

HeldDocument HeldDocument::FromProperties(std::string url, const ElementProperties& elements) {
    HeldDocument held;
    held.url = std::move(url);
    held.elements = elements;
    held.whollyRead = BoundPageCopy(held.elements);
    return held;
}

bool HeldDocument::GetNamedProperty(const std::string& id, const std::string& name,
                                    std::string& text) const {
    return FindElementProperty(elements, id, name, text);
}

bool HeldDocument::GetInputValue(const std::string& id, std::string& text) const {
    return GetNamedProperty(id, "value", text);
}

void HeldDocument::SetInputValue(const std::string& id, const std::string& text) {
    const auto element = elements.find(id);
    // Only an element that has a value keeps one, as on the page.
    if (element != elements.end()) {
        if (const auto value = element->second.find("value"); value != element->second.end()) {
            value->second = text;
        }
    }
    // A write to an element the markup lacks waits for the page's own script to
    // make it: the shown page gets it once it has completed.
    Record(id, WriteKind::kValue, text);
}

void HeldDocument::TakeChangedValues(const ElementProperties& fresh) {
    // Elements made by the page's script join the held ones only as far as the
    // bounds of a copy allow: copy after copy, a page could otherwise make new
    // ones without end.
    PageCopyBudget budget;
    for (const auto& [id, properties] : elements) {
        budget.Take(id, properties);
    }
    for (const auto& [id, properties] : fresh) {
        const auto value = properties.find("value");
        if (elements.count(id) == 0) {
            if (!budget.Take(id, properties)) {
                whollyRead = false;
                continue;
            }
            // Made by the page's script: shown again, the page makes it afresh
            // with its own default, so its value now is kept as a write.
            elements[id] = properties;
            if (value != properties.end()) {
                Record(id, WriteKind::kValue, value->second);
            }
            continue;
        }
        std::string held;
        if (value != properties.end() && GetInputValue(id, held) && held != value->second) {
            SetInputValue(id, value->second);
        }
    }
}

void HeldDocument::SetElementText(const std::string& id, const std::string& text) {
    Record(id, WriteKind::kText, text);
}

void HeldDocument::SetElementHtml(const std::string& id, const std::string& html) {
    Record(id, WriteKind::kHtml, html);
}

void HeldDocument::Record(const std::string& id, WriteKind kind, const std::string& text) {
    // Text and markup both replace the element's content: the later one wins.
    const auto slot = [](WriteKind of) { return of == WriteKind::kValue ? 0 : 1; };
    std::erase_if(writes, [&](const Write& write) {
        return write.id == id && slot(write.kind) == slot(kind);
    });
    writes.push_back({id, kind, text});
}

void HeldDocument::ApplyWritesTo(Page& page) const {
    for (const Write& write : writes) {
        switch (write.kind) {
            case WriteKind::kValue:
                page.SetInputValue(write.id, write.text);
                break;
            case WriteKind::kText:
                page.SetElementText(write.id, write.text);
                break;
            case WriteKind::kHtml:
                page.SetElementHtml(write.id, write.text);
                break;
        }
    }
}

}  // namespace pricelet
