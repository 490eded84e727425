#include "text/shift_jis.h"

#include "common/encoding_conversion.h"
#include "common/text.h"

namespace pricelet::feed {

std::string ShiftJisOf(std::string_view text) {
    const auto converted = ConvertEncoding(
        text, "UTF-8", "CP932", [](std::string_view rest, std::string& out) -> std::size_t {
            // One "?" for the whole character it could not write (or the broken sequence).
            out += '?';
            std::size_t end = 0;
            ReadCodePoint(rest, end);
            return end;
        });
    return converted ? *converted : std::string(text);
}

}  // namespace pricelet::feed
