#include "text/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/text.h"

namespace pricelet::feed {
namespace {

// One UTF-16 code unit, as JSON escapes everything beyond ASCII.
void AppendEscape(std::string& out, char16_t unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

}  // namespace

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        // Malformed bytes come out as U+FFFD, one for each broken sequence, so
        // that a broken title can never break the document around it.
        const char32_t cp = ReadCodePoint(text, i).value_or(0xFFFD);
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp < 0x10000)) {
                    AppendEscape(out, static_cast<char16_t>(cp));
                } else if (cp >= 0x10000) {
                    const char32_t v = cp - 0x10000;
                    AppendEscape(out, static_cast<char16_t>(0xD800 + (v >> 10)));
                    AppendEscape(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                } else {
                    out += static_cast<char>(cp);
                }
        }
    }
    out += '"';
    return out;
}

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "0";
    }
    // Room for the longest a double can be written out: a sign, 309 digits
    // before the point, the point and the decimals.
    decimals = std::clamp(decimals, 0, 60);
    std::string text(1 + 309 + 1 + static_cast<std::size_t>(decimals), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        return "0";
    }
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    if (text.starts_with("-") && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);  // no "-0.00" for a value that rounds to zero
    }
    return text;
}

std::string GroupedText(double value, int decimals) {
    std::string text = FixedText(value, decimals);
    const std::size_t start = text.starts_with("-") ? 1 : 0;
    std::size_t end = text.find('.');
    if (end == std::string::npos) {
        end = text.size();
    }
    for (std::size_t at = end; at > start + 3; at -= 3) {
        text.insert(at - 3, ",");
    }
    return text;
}

void JsonWriter::BeforeValue() {
    if (needComma) {
        text += ',';
    }
    needComma = true;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    text += '{';
    needComma = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    text += '}';
    needComma = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    text += '[';
    needComma = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    text += ']';
    needComma = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    text += JsonQuoted(name);
    text += ':';
    needComma = false;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    this->text += JsonQuoted(text);
    return *this;
}

JsonWriter& JsonWriter::Fixed(double value, int decimals) {
    BeforeValue();
    text += FixedText(value, decimals);
    return *this;
}

JsonWriter& JsonWriter::Significant(double value, int digits) {
    BeforeValue();
    if (!std::isfinite(value)) {
        text += '0';
        return *this;
    }
    // At most the digits asked for, a sign, a point and an exponent such as
    // "e-308"; more digits than a double holds add nothing.
    digits = std::clamp(digits, 1, 17);
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (result.ec != std::errc()) {
        text += '0';
        return *this;
    }
    text.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
    BeforeValue();
    text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    text += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    text += "null";
    return *this;
}

}  // namespace pricelet::feed
