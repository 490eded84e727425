/*
 * Decodes, reads, writes and measures UTF-8. DecodeUtf8Lossy checks each sequence against ranges
 * chosen by its lead byte and writes U+FFFD for each broken start; DecodeUtf8LossyWhole runs it on
 * each zero-separated piece. ReadCodePoint decodes a sequence first and rejects a malformed one
 * afterwards, and AppendUtf8 encodes. Utf8Length and Utf8Prefix only count lead bytes, so they are
 * exact for valid UTF-8 alone.
 */
#include "common/text.h"

namespace pricelet {
namespace {

// The UTF-8 form of U+FFFD.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Continuation bytes have the form 10xxxxxx, that is 0x80..0xBF.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string DecodeUtf8Lossy(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The first continuation byte's range excludes overlong forms, surrogates
        // and code points beyond U+10FFFF; every later one is 80..BF.
        std::size_t needed = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead == 0xE0) {
            needed = 2;
            low = 0xA0;
        } else if (lead == 0xED) {
            needed = 2;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            needed = 2;
        } else if (lead == 0xF0) {
            needed = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            needed = 3;
        } else if (lead == 0xF4) {
            needed = 3;
            high = 0x8F;
        } else {
            // Continuation bytes, C0, C1 and F5 and above never start a valid sequence, so each of
            // them becomes one replacement on its own.
            text.append(kReplacement);
            ++i;
            continue;
        }
        // A broken sequence becomes one replacement character for its longest
        // valid start, and decoding resumes at the byte that broke it.
        std::size_t end = i + 1;
        std::size_t taken = 0;
        // For E2 82 41, the bytes E2 and 82 are taken and 41 breaks the sequence: one replacement
        // is written, and decoding resumes at 41, which is copied as 'A'.
        while (taken < needed && end < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[end]);
            if (byte < low || byte > high) {
                break;
            }
            // Only the first continuation byte has a narrowed range.
            low = 0x80;
            high = 0xBF;
            ++end;
            ++taken;
        }
        if (taken == needed) {
            text.append(bytes.substr(i, end - i));
        } else {
            text.append(kReplacement);
        }
        i = end;
    }
    return text;
}

std::string DecodeUtf8LossyWhole(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0;;) {
        const std::size_t zero = bytes.find('\0', at);
        // When no zero is left, zero - at wraps and substr takes the rest; each piece holds no
        // zero, so DecodeUtf8Lossy sees the whole piece.
        text += DecodeUtf8Lossy(bytes.substr(at, zero - at));
        if (zero == std::string_view::npos) {
            return text;
        }
        text += '\0';
        at = zero + 1;
    }
}

std::optional<char32_t> ReadCodePoint(std::string_view text, std::size_t& at) {
    // `at` must be below text.size(); it is used as an index without a check.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        ++at;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // A sequence cut short by the end moves `at` to the end, so the whole sequence is one gap.
        if (at + k == text.size()) {
            at = text.size();
            return std::nullopt;
        }
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (!IsContinuation(next)) {
            at += k;
            return std::nullopt;
        }
        point = (point << 6) | (next & 0x3F);
    }
    at += length;
    // The smallest code point for each length; a smaller one is an overlong form, so C0 80 decodes
    // to 0, which is below 0x80, and is rejected.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    return point;
}

void AppendUtf8(char32_t point, std::string& text) {
    if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        text.append(kReplacement);
    } else if (point < 0x80) {
        text.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        // For U+00E9: C0|3 gives C3 and 80|29 gives A9, so the result is C3 A9.
        text.push_back(static_cast<char>(0xC0 | (point >> 6)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (point >> 12)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (point >> 18)));
        text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if (!IsContinuation(static_cast<unsigned char>(byte))) {
            ++count;
        }
    }
    return count;
}

std::string Utf8Prefix(std::string_view text, std::size_t maxChars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) {
            // The check sits on lead bytes so that a character keeps its continuation bytes; for
            // "héllo" and 2, the cut falls before the first 'l', which keeps C3 A9.
            if (count == maxChars) {
                return std::string(text.substr(0, i));
            }
            ++count;
        }
    }
    return std::string(text);
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool IsAsciiWhitespace(char c) {
    // Vertical tab is not among them, unlike C's isspace.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view TrimAsciiWhitespace(std::string_view text) {
    while (!text.empty() && IsAsciiWhitespace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsAsciiWhitespace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace pricelet
