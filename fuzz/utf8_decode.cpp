// Fetched bodies decoded as UTF-8. The result is always valid UTF-8 (checked
// by the strict code-point reader), a body that already is valid comes out unchanged up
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
// surrogates and values beyond U+10FFFF are invalid), by the strict reader that
// is written apart from the lossy decoder.
std::optional<std::size_t> CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        if (!pricelet::ReadCodePoint(text, i)) {
            return std::nullopt;
        }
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
