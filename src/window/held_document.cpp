#include "window/held_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace pricelet {

namespace {

struct DocumentFreer {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct TextFreer {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using OwnedText = std::unique_ptr<xmlChar, TextFreer>;

std::string TextOf(const OwnedText& text) {
    return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

bool NameIs(const xmlNode* node, const char* name) {
    return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The value property a browser gives the element, for the elements that have one.
std::optional<std::string> ValueOf(xmlNode* element) {
    if (NameIs(element, "input")) {
        // An input without the attribute still has a value: the empty text.
        return TextOf(OwnedText(xmlGetProp(element, reinterpret_cast<const xmlChar*>("value"))));
    }
    if (NameIs(element, "textarea")) {
        return TextOf(OwnedText(xmlNodeGetContent(element)));
    }
    return std::nullopt;
}

}  // namespace

HeldDocument HeldDocument::Parse(std::string url, const std::string& html) {
    HeldDocument held;
    held.url = std::move(url);
    // The text arrives decoded as UTF-8, whatever the page declared. A parser that
    // gives up leaves a document without elements: reads then find nothing, as on
    // an empty page.
    const std::unique_ptr<xmlDoc, DocumentFreer> document(htmlReadMemory(
        html.data(),
        static_cast<int>(std::min<std::size_t>(html.size(), std::numeric_limits<int>::max())),
        held.url.c_str(), "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!document) {
        return held;
    }
    // Walked without recursion: a hostile page may nest as deep as the parser lets it.
    xmlNode* node = xmlDocGetRootElement(document.get());
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            const std::string id =
                TextOf(OwnedText(xmlGetProp(node, reinterpret_cast<const xmlChar*>("id"))));
            // The first element with an id is the one the page's getElementById finds.
            if (!id.empty() && held.elements.count(id) == 0) {
                auto& properties = held.elements[id];
                if (const auto value = ValueOf(node)) {
                    properties["value"] = *value;
                }
            }
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node != nullptr && node->type == XML_DOCUMENT_NODE) {
                node = nullptr;
            }
        }
        if (node != nullptr) {
            node = node->next;
        }
    }
    return held;
}

HeldDocument HeldDocument::FromProperties(std::string url, const ElementProperties& elements) {
    HeldDocument held;
    held.url = std::move(url);
    held.elements = elements;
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
    for (const auto& [id, properties] : fresh) {
        const auto value = properties.find("value");
        if (elements.count(id) == 0) {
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
