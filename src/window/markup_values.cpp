/*
 * Reads the values of a page's form elements from its markup with libxml2's SAX HTML parser,
 * without building a tree. ReadMarkupValues prepares the text and feeds it through a PacedReader
 * that holds the deadline. ValueCollector reacts to start, end and text events. It keeps one frame
 * per open element, a stack of elements valued by their text and a stack of open selects. At each
 * end tag it pops a frame and writes the finished value under the element's id. Only the first
 * element with a given id gets a value. Passing the element limit or not reading to the end leaves
 * the result marked as not wholly read.
 */
#include "window/markup_values.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/paced_reader.h"
#include "common/text.h"
#include "window/element_value_rules.h"
#include "window/markup_text.h"

namespace pricelet {
namespace {

// A null pointer, as libxml2 gives for an attribute written without a value, reads as empty.
std::string_view Text(const xmlChar* text) {
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text))
                           : std::string_view();
}

// The attributes of a start tag as libxml2 gives them: name and value in turn,
// a value missing for an attribute written without one. libxml2 keeps the first
// of two equal names, as a browser does.
struct Attributes {
    const xmlChar** pairs;

    std::optional<std::string> Find(std::string_view name) const {
        // The pairs end at a null name; a tag without attributes may give a null array, which
        // finds nothing.
        for (const xmlChar** at = pairs; at != nullptr && at[0] != nullptr; at += 2) {
            if (Text(at[0]) == name) {
                // An attribute without a value is found with an empty value, so Has still reports
                // it.
                return std::string(Text(at[1]));
            }
        }
        return std::nullopt;
    }
    bool Has(std::string_view name) const { return Find(name).has_value(); }
};

// An element whose value comes from its text: collected until its end tag.
struct TextValue {
    enum class Kind { kTextarea, kOption, kOther } kind = Kind::kOther;
    std::string text;
    std::optional<std::string> valueAttribute;
    bool selected = false;
    bool disabled = false;
    std::string id;  // empty when its value is only its select's
};

struct OpenSelect {
    std::string id;
    bool multiple = false;
    // As strtol reads it: 0 when the attribute is absent or doesn't start with a number.
    long size = 0;
    // Whether the innermost open optgroup of this select is disabled.
    bool disabledGroup = false;
    std::vector<SelectOption> options;
};

// Collects the values while libxml2 reads. Every start tag gets a frame, so an
// end tag (libxml2 gives one for every element, closed or implied) knows what it
// ends; the frames hold no text of their own.
class ValueCollector {
  public:
    ValueCollector(xmlParserCtxtPtr parser, PacedReader& reader, std::size_t maxElements)
        : parser(parser), reader(reader), maxElements(maxElements) {}

    MarkupValues Take() && { return std::move(values); }

    static void OnStart(void* context, const xmlChar* name, const xmlChar** attributes) {
        static_cast<ValueCollector*>(context)->Start(Text(name), Attributes{attributes});
    }
    static void OnEnd(void* context, const xmlChar*) {
        static_cast<ValueCollector*>(context)->End();
    }
    // Each open text-valued element receives the piece, so nested ones collect the same text.
    static void OnText(void* context, const xmlChar* text, int length) {
        auto& collector = *static_cast<ValueCollector*>(context);
        const std::string_view piece(reinterpret_cast<const char*>(text),
                                     static_cast<std::size_t>(length));
        for (TextValue& open : collector.texts) {
            open.text += piece;
        }
    }

  private:
    enum class Frame { kPlain, kText, kSelect, kGroup };

    void Start(std::string_view name, const Attributes& attributes) {
        // Past the limit, the reader and the parser are stopped. The tag still gets a frame, so
        // that its end tag pops this frame and not an enclosing one.
        if (++elements > maxElements) {
            values.whollyRead = false;
            reader.Stop();
            xmlStopParser(parser);
            // Nothing more is collected; the frames still balance the end tags.
            frames.push_back(Frame::kPlain);
            return;
        }
        std::string id = attributes.Find("id").value_or("");
        const bool first = !id.empty() && values.elements.count(id) == 0;
        if (first) {
            // An entry is made even for elements that give no value, so a later element with the
            // same id is seen as a duplicate and collected under an empty id, which is written
            // nowhere.
            values.elements[id];
        }
        if (name == "input") {
            if (first) {
                values.elements[id]["value"] =
                    InputElementValue(attributes.Find("type"), attributes.Find("value"));
            }
        } else if (name == "button" || name == "data") {
            if (first) {
                values.elements[id]["value"] = attributes.Find("value").value_or("");
            }
        } else if (name == "select") {
            OpenSelect select;
            select.id = first ? id : "";
            select.multiple = attributes.Has("multiple");
            select.size = std::strtol(attributes.Find("size").value_or("0").c_str(), nullptr, 10);
            selects.push_back(std::move(select));
            frames.push_back(Frame::kSelect);
            return;
        } else if (name == "optgroup" && !selects.empty()) {
            // The select's present group state is kept and restored when the group ends, so nested
            // groups unwind in order. An optgroup outside any select gets only a plain frame.
            groups.push_back(selects.back().disabledGroup);
            selects.back().disabledGroup = attributes.Has("disabled");
            frames.push_back(Frame::kGroup);
            return;
        } else if (name == "textarea" || name == "option" || name == "output") {
            TextValue open;
            open.kind = name == "textarea" ? TextValue::Kind::kTextarea
                        : name == "option" ? TextValue::Kind::kOption
                                           : TextValue::Kind::kOther;
            open.id = first ? id : "";
            open.valueAttribute = attributes.Find("value");
            open.selected = attributes.Has("selected");
            // An option is disabled by its own attribute or by a disabled optgroup of the
            // innermost select.
            open.disabled =
                attributes.Has("disabled") || (!selects.empty() && selects.back().disabledGroup);
            texts.push_back(std::move(open));
            frames.push_back(Frame::kText);
            return;
        }
        frames.push_back(Frame::kPlain);
    }

    void End() {
        // An end event with no open frame is ignored.
        if (frames.empty()) {
            return;
        }
        const Frame frame = frames.back();
        frames.pop_back();
        if (frame == Frame::kText) {
            EndText();
        } else if (frame == Frame::kSelect) {
            OpenSelect& select = selects.back();
            if (!select.id.empty()) {
                // A select's value is set when it ends, once all its options are known.
                values.elements[select.id]["value"] =
                    SelectValue(select.options, select.multiple, select.size);
            }
            selects.pop_back();
        } else if (frame == Frame::kGroup && !selects.empty() && !groups.empty()) {
            selects.back().disabledGroup = groups.back();
            groups.pop_back();
        }
    }

    void EndText() {
        TextValue open = std::move(texts.back());
        texts.pop_back();
        std::string value;
        switch (open.kind) {
            case TextValue::Kind::kTextarea:
                value = TextareaValue(open.text);
                break;
            case TextValue::Kind::kOption:
                value = OptionValue(open.valueAttribute, open.text);
                if (!selects.empty()) {
                    // An option joins the innermost open select. One outside any select still gets
                    // its own value when it has an id.
                    selects.back().options.push_back({value, open.selected, open.disabled});
                }
                break;
            case TextValue::Kind::kOther:
                value = open.text;
                break;
        }
        if (!open.id.empty()) {
            values.elements[open.id]["value"] = std::move(value);
        }
    }

    xmlParserCtxtPtr parser;
    PacedReader& reader;
    std::size_t maxElements;
    std::size_t elements = 0;
    MarkupValues values;
    std::vector<Frame> frames;
    std::vector<TextValue> texts;
    std::vector<OpenSelect> selects;
    std::vector<bool> groups;  // the enclosing group's state, for each open optgroup
};

struct ParserFreer {
    void operator()(xmlParserCtxtPtr parser) const { htmlFreeParserCtxt(parser); }
};

}  // namespace

// Gives empty values, marked as not wholly read, when libxml2 can't set up the parser context or
// its input.
MarkupValues ReadMarkupValues(std::string_view text, const MarkupBounds& bounds) {
    // The budget holds for the preparing too: a page of megabytes takes time to copy.
    const auto deadline = std::chrono::steady_clock::now() + bounds.budget;
    const std::string prepared = PrepareMarkupText(text);
    // The context is freed on every return.
    const std::unique_ptr<xmlParserCtxt, ParserFreer> parser(htmlNewParserCtxt());
    if (!parser) {
        return {{}, false};
    }
    PacedReader reader(prepared, deadline);
    // The collector holds the context so it can stop the parser once the element limit is passed.
    ValueCollector collector(parser.get(), reader, bounds.maxElements);
    // Only the events the values need; no tree is built, so no nesting limit of
    // the tree builder applies, and errors are not reported anywhere.
    htmlSAXHandler events{};
    events.startElement = ValueCollector::OnStart;
    events.endElement = ValueCollector::OnEnd;
    events.characters = ValueCollector::OnText;
    // Whitespace-only text is collected too, so blank lines inside a textarea or option are kept.
    events.ignorableWhitespace = ValueCollector::OnText;
    *parser->sax = events;
    parser->userData = &collector;
    // RECOVER keeps parsing broken markup. IGNORE_ENC keeps a charset declared in the page from
    // overriding the UTF-8 that PrepareMarkupText produced. NONET keeps the parser from loading
    // anything over the network.
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                         HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                         HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD);
    xmlParserInputBufferPtr input = xmlParserInputBufferCreateIO(
        PacedReader::Read, PacedReader::Close, &reader, XML_CHAR_ENCODING_UTF8);
    if (input == nullptr) {
        return {{}, false};
    }
    xmlParserInputPtr stream = xmlNewIOInputStream(parser.get(), input, XML_CHAR_ENCODING_UTF8);
    if (stream == nullptr) {
        xmlFreeParserInputBuffer(input);
        return {{}, false};
    }
    if (inputPush(parser.get(), stream) < 0) {
        xmlFreeInputStream(stream);
        return {{}, false};
    }
    htmlParseDocument(parser.get());
    // The reader reports false when the deadline or the element limit stopped it before the end.
    // This is combined with the collector's own flag.
    const bool whollyRead = reader.WhollyRead();
    MarkupValues values = std::move(collector).Take();
    values.whollyRead = values.whollyRead && whollyRead;
    return values;
}

}  // namespace pricelet
