#include "text/shift_jis.h"

#include "common/encoding_conversion.h"

namespace pricelet::feed {

std::string ShiftJisOf(std::string_view text) {
    const auto converted = ConvertEncoding(
        text, "UTF-8", "CP932", [](std::string_view rest, std::string& out) -> std::size_t {
            // The whole character it could not write (or the broken byte).
            out += '?';
            std::size_t length = 1;
            while (length < rest.size() &&
                   (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
                ++length;
            }
            return length;
        });
    return converted ? *converted : std::string(text);
}

}  // namespace pricelet::feed
