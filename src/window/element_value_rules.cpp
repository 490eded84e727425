/*
 * Gives the value a browser would report for input, textarea, option and select elements, taken
 * from their attributes and text alone. Inputs are first sorted by their lower-cased type. Then
 * each type gets its own sanitising: line breaks dropped, trimming, a check of the number format,
 * or colour normalisation.
 */
#include "window/element_value_rules.h"

#include <charconv>
#include <cmath>

#include "common/text.h"

namespace pricelet {
namespace {

// Removes every LF and CR wherever they stand, not just at the ends.
std::string WithoutLineBreaks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits at `at`, moving past them; whether there was one.
bool SkipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at > start;
}

// "-"? (digits ("." digits)? | "." digits) ([eE] [+-]? digits)?, and finite.
bool IsFloatingPointNumber(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    // Whole digits are optional only when a fraction follows: ".5" passes, but "5." and "-" fail.
    const bool whole = SkipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!SkipDigits(text, at)) {
            return false;
        }
    } else if (!whole) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!SkipDigits(text, at)) {
            return false;
        }
    }
    // Anything left over, as in "12px" or "1 ", is refused.
    if (at != text.size()) {
        return false;
    }
    // The grammar lets through "1e999"; from_chars then reports it out of range, so it is refused.
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && std::isfinite(number);
}

bool IsSimpleColour(std::string_view text) {
    // Only '#' plus exactly six hex digits counts, so "#FFF" and "red" fail.
    if (text.size() != 7 || text[0] != '#') {
        return false;
    }
    for (const char c : text.substr(1)) {
        if (!IsDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string InputElementValue(const std::optional<std::string>& type,
                              const std::optional<std::string>& value) {
    // An absent type acts as "text", and lower-casing lets "CheckBox" match.
    const std::string kind = ToLowerAscii(type.value_or("text"));
    if (kind == "hidden" || kind == "submit" || kind == "image" || kind == "reset" ||
        kind == "button") {
        // These types report the attribute unchanged, line breaks included.
        return value.value_or("");
    }
    if (kind == "checkbox" || kind == "radio") {
        // A checkbox or radio without a value attribute reports "on".
        return value.value_or("on");
    }
    if (kind == "file") {
        return "";
    }
    const std::string text = WithoutLineBreaks(value.value_or(""));
    if (kind == "url" || kind == "email") {
        return std::string(TrimAsciiWhitespace(text));
    }
    if (kind == "number") {
        // A malformed number reports the empty text, not the attribute.
        return IsFloatingPointNumber(text) ? text : "";
    }
    if (kind == "color") {
        // "#FFAA00" becomes "#ffaa00"; anything invalid becomes black.
        return IsSimpleColour(text) ? ToLowerAscii(text) : "#000000";
    }
    return text;
}

std::string TextareaValue(std::string_view text) {
    // Only one leading line feed goes, so "\n\nx" gives "\nx".
    if (!text.empty() && text.front() == '\n') {
        text.remove_prefix(1);
    }
    return std::string(text);
}

std::string OptionValue(const std::optional<std::string>& value, std::string_view text) {
    if (value) {
        return *value;
    }
    std::string collapsed;
    // Trimming first makes the first character non-blank, so back() is never called on an empty
    // string. For example, "  a \t b " gives "a b".
    for (const char c : TrimAsciiWhitespace(text)) {
        if (!IsAsciiWhitespace(c)) {
            collapsed += c;
        } else if (collapsed.back() != ' ') {
            collapsed += ' ';
        }
    }
    return collapsed;
}

std::string SelectValue(const std::vector<SelectOption>& options, bool multiple, long size) {
    const SelectOption* chosen = nullptr;
    for (const SelectOption& option : options) {
        // In a single select each later selected option replaces the one before, so the last wins.
        // In a multiple select the first one stays.
        if (option.selected && (chosen == nullptr || !multiple)) {
            chosen = &option;
        }
    }
    // The fallback applies only to a drop-down (single, size 0 or 1); a list box with nothing
    // selected gives "".
    if (chosen == nullptr && !multiple && size <= 1) {
        for (const SelectOption& option : options) {
            if (!option.disabled) {
                chosen = &option;
                break;
            }
        }
    }
    return chosen != nullptr ? chosen->value : "";
}

}  // namespace pricelet
