// Texts in the core are UTF-8 in std::string, everywhere: page values, settings,
// tooltips, balloons and fetched documents. Where a length is limited ("the first
// 250 characters"), a character is one Unicode code point, and a text is never
// cut inside one. Conversions from bytes of unknown quality happen only here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pricelet {

// The bytes up to the first zero byte, as UTF-8; every invalid or truncated
// sequence becomes U+FFFD. The result is always valid UTF-8.
std::string DecodeUtf8Lossy(std::string_view bytes);
// The same for all the bytes, as a browser decodes a page: a zero byte stays
// U+0000.
std::string DecodeUtf8LossyWhole(std::string_view bytes);

// The code point of the UTF-8 sequence at `text[at]`, moving `at` past it.
// Nothing for a malformed sequence (a stray byte, an overlong form, a surrogate,
// beyond U+10FFFF), with `at` moved past the bytes its lead byte announced, or
// up to the first of them that does not continue it, or to the end of a text
// that cuts it short: one whole broken sequence is one gap, where
// DecodeUtf8Lossy replaces each longest valid start of one.
std::optional<char32_t> ReadCodePoint(std::string_view text, std::size_t& at);

// Appends the UTF-8 form of `point`, a Unicode scalar value (no surrogate, at
// most U+10FFFF); U+FFFD for anything else.
void AppendUtf8(char32_t point, std::string& text);

// Number of code points in valid UTF-8.
std::size_t Utf8Length(std::string_view text);

// The first `maxChars` code points of valid UTF-8 (the whole text when shorter).
std::string Utf8Prefix(std::string_view text, std::size_t maxChars);

// ASCII letters lower-cased, every other byte unchanged: the case folding used
// for addresses and file names.
std::string ToLowerAscii(std::string_view text);

// The web's "ASCII whitespace": tab, line feed, form feed, carriage return and
// space; and a text without it at either end.
bool IsAsciiWhitespace(char c);
std::string_view TrimAsciiWhitespace(std::string_view text);

}  // namespace pricelet
