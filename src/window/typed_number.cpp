/*
 * Reads user-typed prices and percentages by first mapping each code point to one ASCII character,
 * then trimming, taking known suffixes off the end and parsing what remains with std::from_chars.
 * Full-width digits and punctuation become their ASCII forms, and the yen and ten-thousand signs
 * become single marker letters. Any other non-ASCII or unreadable code point becomes a sign that
 * no later step accepts. Read returns kEmpty for blank input and kNotANumber for anything
 * PlainNumber rejects; the two public readers then narrow the range.
 */
#include "window/typed_number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/text.h"

namespace pricelet {

namespace {

// Stand-ins for the few non-ASCII signs a number may carry, so the rest of the
// reading works on ASCII alone.
constexpr char kYenSign = 'Y';
constexpr char kTenThousand = 'M';
constexpr char kNotAllowed = '?';

char AsciiOf(char32_t point) {
    if (point >= U'０' && point <= U'９') {
        return static_cast<char>('0' + (point - U'０'));
    }
    switch (point) {
        case U'，':
            return ',';
        case U'．':
            return '.';
        case U'％':
            return '%';
        case U'　':
            return ' ';
        case U'円':
            return kYenSign;
        case U'万':
            return kTenThousand;
        default:
            break;
    }
    return point < 0x80 ? static_cast<char>(point) : kNotAllowed;
}

std::string AsciiFormOf(std::string_view text) {
    std::string ascii;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::optional<char32_t> point = ReadCodePoint(text, at);
        ascii.push_back(point ? AsciiOf(*point) : kNotAllowed);
    }
    return ascii;
}

std::string_view Trimmed(std::string_view text) {
    return TrimAsciiWhitespace(text);
}

// Takes `sign` off the end of `text` (spaces before it too); whether it was there.
bool TakeSuffix(std::string_view& text, char sign) {
    if (text.empty() || text.back() != sign) {
        return false;
    }
    text.remove_suffix(1);
    // Trimming again lets spaces sit between the number and its sign, so "5 %" reads as 5.
    text = Trimmed(text);
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, grouped in threes by commas or not at all, and an optional fraction.
std::optional<double> PlainNumber(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // A point needs digits on both sides, so ".5" and "5." are refused. An empty rest is refused
    // too, such as a bare "円" once its sign has been taken.
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    for (char c : fraction) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
    }
    std::string digits;
    const bool grouped = whole.find(',') != std::string_view::npos;
    std::size_t sinceComma = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const char c = whole[i];
        if (c == ',') {
            // The first group has one to three digits, every later one three.
            if (sinceComma == 0 || (digits.size() != sinceComma && sinceComma != 3) ||
                sinceComma > 3) {
                return std::nullopt;
            }
            sinceComma = 0;
            continue;
        }
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        digits.push_back(c);
        ++sinceComma;
    }
    // A grouped number must end on a full group: "1,23" fails here, while "1,234" passes.
    if (grouped && sinceComma != 3) {
        return std::nullopt;
    }
    if (!fraction.empty()) {
        digits.push_back('.');
        digits.append(fraction);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole string must be consumed, and a value out of a double's range is refused.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

TypedNumber Read(std::string_view text, bool percent) {
    const std::string ascii = AsciiFormOf(text);
    std::string_view rest = Trimmed(ascii);
    if (rest.empty()) {
        return {};
    }
    double factor = 1.0;
    if (percent) {
        TakeSuffix(rest, '%');
    } else {
        // The yen sign is taken before the ten-thousand sign, so "550万円" gives 550 × 10000 =
        // 5,500,000. In "550円万" the yen sign is left behind and the number fails.
        TakeSuffix(rest, kYenSign);
        if (TakeSuffix(rest, kTenThousand)) {
            factor = 10000.0;
        }
    }
    const std::optional<double> number = PlainNumber(rest);
    if (!number) {
        return {TypedNumber::Kind::kNotANumber, 0.0};
    }
    return {TypedNumber::Kind::kNumber, *number * factor};
}

}  // namespace

TypedNumber ReadTypedPrice(std::string_view text) {
    TypedNumber number = Read(text, false);
    // !(value > 0.0) refuses zero. PlainNumber accepts no minus sign, so no negative value arrives
    // here.
    if (number.kind == TypedNumber::Kind::kNumber && !(number.value > 0.0)) {
        number.kind = TypedNumber::Kind::kNotANumber;
    }
    return number;
}

TypedNumber ReadTypedPercent(std::string_view text) {
    TypedNumber number = Read(text, true);
    // Only the top bound needs a check, since PlainNumber never yields a negative value: "100"
    // passes and "100.5" fails.
    if (number.kind == TypedNumber::Kind::kNumber && number.value > 100.0) {
        number.kind = TypedNumber::Kind::kNotANumber;
    }
    return number;
}

}  // namespace pricelet
