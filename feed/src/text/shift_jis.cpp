#include "text/shift_jis.h"

#include <iconv.h>

#include <array>
#include <cerrno>

namespace pricelet::feed {

std::string ShiftJisOf(std::string_view text) {
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    std::string out;
    std::array<char, 4096> buffer{};
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* next = buffer.data();
        std::size_t room = buffer.size();
        const std::size_t result = iconv(converter, &in, &inLeft, &next, &room);
        out.append(buffer.data(), buffer.size() - room);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Past the whole character it could not write (or the broken byte).
            out += '?';
            do {
                ++in;
                --inLeft;
            } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    iconv_close(converter);
    return out;
}

}  // namespace pricelet::feed
