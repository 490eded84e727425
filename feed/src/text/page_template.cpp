/*
 * Fills a template by copying its literal text and replacing each {{name}} with the HTML-escaped
 * value and each {{{name}}} with the raw value, both looked up by exact name in the caller's map.
 * A missing value or a placeholder with no closing braces throws TemplateError instead of leaving
 * a gap.
 */
#include "text/page_template.h"

namespace pricelet::feed {

// Escapes only the five characters that can end an attribute or start markup; every other byte,
// including the bytes of UTF-8 text, is copied unchanged.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string RenderTemplate(std::string_view text, const TemplateValues& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("{{", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        // The triple form is tested first because "{{{x}}}" also starts with "{{"; read as a
        // double placeholder it would look up the name "{x".
        const bool raw = text.substr(open).starts_with("{{{");
        const std::string_view closer = raw ? "}}}" : "}}";
        const std::size_t nameStart = open + (raw ? 3 : 2);
        const std::size_t close = text.find(closer, nameStart);
        if (close == std::string_view::npos) {
            throw TemplateError("unclosed placeholder at offset " + std::to_string(open));
        }
        // The name is not trimmed, so "{{ x }}" looks up " x ".
        const std::string_view name = text.substr(nameStart, close - nameStart);
        const auto value = values.find(name);
        if (value == values.end()) {
            throw TemplateError("no value for placeholder '" + std::string(name) + "'");
        }
        out += raw ? value->second : HtmlEscaped(value->second);
        // Scanning resumes after the closer and never inside the inserted value, so a value that
        // holds "{{" is output as it is.
        at = close + closer.size();
    }
    return out;
}

}  // namespace pricelet::feed
