/*
 * Parses an HTML string once with libxml2's HTML parser and flattens it into a vector of
 * HtmlElement in document order, each element pushed before its children. Every element carries
 * its tag, its attributes, all its text, its parent's tag and the id of its nearest ancestor that
 * has one. The libxml2 document is freed inside the constructor, so ById, ByTag and CountId only
 * scan the copied vector. Parsed() tells whether libxml2 returned a document at all; when it did
 * not, the element list stays empty.
 */
#pragma once

// Market pages parsed as HTML (libxml2's HTML parser), so that tests look at
// elements and attributes the way a browser sees them, not at text.
#include <libxml/HTMLparser.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet::feed::testing {

struct HtmlElement {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string text;  // concatenated text content
    std::string parentTag;
    std::string parentId;  // id of the nearest ancestor that has one
};

class HtmlTree {
  public:
    explicit HtmlTree(const std::string& html) {
        // Errors and warnings are silenced so that broken markup is still turned into the tree the
        // parser repairs it to, and HTML_PARSE_NONET keeps the parser from fetching anything over
        // the network.
        htmlDocPtr doc =
            htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        if (doc == nullptr) {
            return;
        }
        parsed = true;
        Walk(xmlDocGetRootElement(doc), "", "");
        xmlFreeDoc(doc);
    }

    bool Parsed() const { return parsed; }
    const std::vector<HtmlElement>& Elements() const { return elements; }

    // Returns the first element in document order that has this id, or null. A duplicate id shows
    // only through CountId. The pointer stays valid while the tree lives.
    const HtmlElement* ById(std::string_view id) const {
        for (const HtmlElement& element : elements) {
            const auto found = element.attributes.find("id");
            if (found != element.attributes.end() && found->second == id) {
                return &element;
            }
        }
        return nullptr;
    }

    std::vector<const HtmlElement*> ByTag(const std::string& tag) const {
        std::vector<const HtmlElement*> found;
        for (const HtmlElement& element : elements) {
            if (element.tag == tag) {
                found.push_back(&element);
            }
        }
        return found;
    }

    int CountId(std::string_view id) const {
        int count = 0;
        for (const HtmlElement& element : elements) {
            const auto found = element.attributes.find("id");
            // The bool adds 0 or 1, so the count is how many elements share the id.
            count += found != element.attributes.end() && found->second == id;
        }
        return count;
    }

  private:
    void Walk(xmlNodePtr node, const std::string& parentTag, const std::string& parentId) {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) {
                continue;
            }
            HtmlElement element;
            element.tag = reinterpret_cast<const char*>(node->name);
            element.parentTag = parentTag;
            element.parentId = parentId;
            for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
                // The last argument 1 substitutes entities, and the attribute's child nodes are
                // joined into one string. A null result is stored as an empty value.
                xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
                element.attributes[reinterpret_cast<const char*>(attr->name)] =
                    value ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
            }
            // xmlNodeGetContent gathers the text of all descendants, so a parent's text also holds
            // its children's text.
            xmlChar* text = xmlNodeGetContent(node);
            element.text = text ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
            const auto id = element.attributes.find("id");
            // An element's own id becomes its children's parentId. The element itself keeps the id
            // it inherited.
            const std::string childParentId =
                id != element.attributes.end() ? id->second : parentId;
            // The tag is copied before the move because element is left unspecified afterwards,
            // and the children still need it as their parentTag.
            const std::string tag = element.tag;
            elements.push_back(std::move(element));
            Walk(node->children, tag, childParentId);
        }
    }

    bool parsed = false;
    std::vector<HtmlElement> elements;
};

}  // namespace pricelet::feed::testing
