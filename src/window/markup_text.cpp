#include "window/markup_text.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace pricelet {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// What the browser makes of &#x80; to &#x9F;: the characters windows-1252 has
// there; the five it leaves undefined stay themselves.
constexpr std::array<char32_t, 32> kWindows1252Controls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The numeric reference at `text[at]` ("&#" and digits, ";" optional) when the
// browser replaces it: the replacement, with `at` moved past the reference.
bool ReplacedReference(std::string_view text, std::size_t& at, char32_t& replacement) {
    std::size_t next = at + 2;
    const bool hex = next < text.size() && (text[next] == 'x' || text[next] == 'X');
    if (hex) {
        ++next;
    }
    const std::size_t digits = next;
    char32_t value = 0;
    for (int digit = 0; next < text.size() && (digit = DigitValue(text[next], hex)) >= 0; ++next) {
        // Past U+10FFFF the exact value no longer matters.
        value =
            std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    if (next == digits) {
        return false;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        replacement = kReplacement;
    } else if (value >= 0x80 && value <= 0x9F) {
        replacement = kWindows1252Controls[value - 0x80];
    } else {
        return false;
    }
    if (next < text.size() && text[next] == ';') {
        ++next;
    }
    at = next;
    return true;
}

}  // namespace

std::string PrepareMarkupText(std::string_view page) {
    const std::string text = DecodeUtf8LossyWhole(page);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        char32_t replacement = 0;
        if (c == '\r') {
            out += '\n';
            at += at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        } else if (c == '\0') {
            AppendUtf8(kReplacement, out);
            ++at;
        } else if (c == '&' && at + 1 < text.size() && text[at + 1] == '#' &&
                   ReplacedReference(text, at, replacement)) {
            AppendUtf8(replacement, out);
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

}  // namespace pricelet
