#include "news/news_feed_reader.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "prices/exchange_quotes.h"

namespace pricelet::feed {
namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// libxml2 compares each attribute of a tag with every one before it: one tag
// of 90,000 attributes kept it busy for 19 s. A feed has a handful.
constexpr std::size_t kMaxAttributesPerTag = 256;

// Whether some start tag of `xml` has more attributes than that, each counted
// by its "=" outside quoted values. In the part of a document libxml2 accepts,
// every attribute has one and a value cannot hold "<", so the count is never
// below the parser's; comments, CDATA, processing instructions and the DOCTYPE
// hold no tags.
bool HasATagOfTooManyAttributes(std::string_view xml) {
    std::size_t at = 0;
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            // A declaration, its internal subset and quoted literals included.
            int depth = 0;
            for (++at; at < xml.size(); ++at) {
                const char c = xml[at];
                if (xml.substr(at).starts_with("<!--")) {
                    // A comment may hold a lone quote.
                    const std::size_t close = xml.find("-->", at);
                    at = close == std::string_view::npos ? xml.size() : close + 2;
                } else if (c == '"' || c == '\'') {
                    const std::size_t close = xml.find(c, at + 1);
                    at = close == std::string_view::npos ? xml.size() : close;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    --depth;
                } else if (c == '>' && depth <= 0) {
                    break;
                }
            }
        } else {
            std::size_t attributes = 0;
            for (++at; at < xml.size() && xml[at] != '>'; ++at) {
                if (xml[at] != '=') {
                    continue;
                }
                if (++attributes > kMaxAttributesPerTag) {
                    return true;
                }
                std::size_t quote = at + 1;
                while (quote < xml.size() && (xml[quote] == ' ' || xml[quote] == '\t' ||
                                              xml[quote] == '\n' || xml[quote] == '\r')) {
                    ++quote;
                }
                if (quote < xml.size() && (xml[quote] == '"' || xml[quote] == '\'')) {
                    const std::size_t close = xml.find(xml[quote], quote + 1);
                    at = close == std::string_view::npos ? xml.size() - 1 : close;
                }
            }
        }
    }
    return false;
}

std::string_view NameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

std::string TextOf(const xmlNode* node) {
    xmlChar* raw = xmlNodeGetContent(node);
    std::string text = raw != nullptr ? reinterpret_cast<const char*>(raw) : "";
    xmlFree(raw);
    // One line for the balloon: runs of white space become one blank.
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += c;
    }
    return out;
}

const xmlNode* Child(const xmlNode* parent, std::string_view name) {
    for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && NameOf(node) == name) {
            return node;
        }
    }
    return nullptr;
}

// RSS dates are RFC 822 ("Wed, 16 Dec 2026 10:27:26 +0900"); Atom's are ISO 8601.
std::optional<std::int64_t> DateOf(const std::string& text) {
    if (const auto iso = IsoTimeMicros(text)) {
        return *iso / 1000000;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    const time_t date = curl_getdate(text.c_str(), nullptr);
    return date < 0 ? std::nullopt : std::optional<std::int64_t>(date);
}

void Collect(const xmlNode* parent, std::string_view itemName,
             std::initializer_list<std::string_view> dateNames, bool atomLink,
             std::vector<FeedHeadline>& out) {
    for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || NameOf(node) != itemName) {
            continue;
        }
        const xmlNode* title = Child(node, "title");
        std::optional<std::int64_t> date;
        for (const std::string_view name : dateNames) {
            if (const xmlNode* when = Child(node, name); when != nullptr && !date) {
                date = DateOf(TextOf(when));
            }
        }
        if (title == nullptr || !date) {
            continue;
        }
        FeedHeadline headline{TextOf(title), *date, {}};
        if (headline.title.empty()) {
            continue;
        }
        if (const xmlNode* link = Child(node, "link")) {
            if (atomLink) {
                xmlChar* href = xmlGetProp(link, reinterpret_cast<const xmlChar*>("href"));
                headline.link = href != nullptr ? reinterpret_cast<const char*>(href) : "";
                xmlFree(href);
            } else {
                headline.link = TextOf(link);
            }
        }
        out.push_back(std::move(headline));
    }
}

}  // namespace

std::optional<std::vector<FeedHeadline>> ReadNewsFeed(std::string_view xml, std::string& error) {
    if (xml.size() > INT_MAX) {
        error = "the document is too long";
        return std::nullopt;
    }
    // No XML_PARSE_NOENT and no DTD loading: entities are not expanded, and
    // XML_PARSE_NONET keeps the parser off the network.
    if (HasATagOfTooManyAttributes(xml)) {
        error = "a tag has too many attributes to read";
        return std::nullopt;
    }
    Document doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                 xmlFreeDoc);
    if (!doc) {
        error = "not well-formed XML";
        return std::nullopt;
    }
    // A feed has no use for entities of its own; refusing them all closes the
    // door on documents that grow without bound as their entities unfold.
    if (doc->intSubset != nullptr && doc->intSubset->entities != nullptr) {
        error = "the document declares entities";
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    std::vector<FeedHeadline> headlines;
    if (root != nullptr && NameOf(root) == "rss") {
        if (const xmlNode* channel = Child(root, "channel")) {
            Collect(channel, "item", {"pubDate", "date"}, false, headlines);
        }
    } else if (root != nullptr && NameOf(root) == "feed") {
        Collect(root, "entry", {"updated", "published"}, true, headlines);
    } else {
        error = "neither RSS nor Atom";
        return std::nullopt;
    }
    std::ranges::stable_sort(headlines, [](const FeedHeadline& a, const FeedHeadline& b) {
        return a.published > b.published;
    });
    return headlines;
}

}  // namespace pricelet::feed
