// Fetched bodies decoded as UTF-8. The result is always valid UTF-8 (checked here
// by a decoder of its own), a body that already is valid comes out unchanged up
// to its first zero byte, and cutting to a number of characters never splits one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzz_check.h"

namespace {

// Code points in `text`, or nothing when it is not valid UTF-8 (overlong forms,
// surrogates and values beyond U+10FFFF are invalid).
std::optional<std::size_t> CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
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
            return std::nullopt;
        }
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (byte & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        i += length;
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = pricelet::DecodeUtf8Lossy(bytes);
    const auto length = CountCodePoints(text);
    FUZZ_CHECK(length.has_value());
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(pricelet::Utf8Length(text) == *length);

    const std::string_view beforeZero = bytes.substr(0, bytes.find('\0'));
    if (CountCodePoints(beforeZero)) {
        FUZZ_CHECK(text == beforeZero);
    }

    const std::size_t limit = size == 0 ? 0 : data[0] % 16;
    const std::string prefix = pricelet::Utf8Prefix(text, limit);
    FUZZ_CHECK(text.compare(0, prefix.size(), prefix) == 0);
    FUZZ_CHECK(CountCodePoints(prefix) == std::min(limit, *length));
    return 0;
}
