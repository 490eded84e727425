#include "common/encoding_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace pricelet {
namespace {

// An iconv conversion, closed with its owner.
class Converter {
  public:
    Converter(const char* from, const char* to) : handle(iconv_open(to, from)) {}
    ~Converter() {
        if (Opened()) {
            iconv_close(handle);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Opened() const { return handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return handle; }

  private:
    iconv_t handle;
};

}  // namespace

std::optional<std::string> ConvertEncoding(std::string_view bytes, const char* from, const char* to,
                                           StandInForUnconverted standIn) {
    const Converter converter(from, to);
    if (!converter.Opened()) {
        return std::nullopt;
    }
    const iconv_t opened = converter.Handle();
    std::string text;
    std::array<char, 4096> buffer{};
    // iconv's interface takes a non-const input pointer; it never writes through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(opened, &in, &inLeft, &out, &outLeft);
        text.append(buffer.data(), buffer.size() - outLeft);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // An invalid sequence, or one cut short by the end: its stand-in, then
        // on after it from a clean shift state.
        const std::size_t skipped = std::clamp<std::size_t>(standIn({in, inLeft}, text), 1, inLeft);
        in += skipped;
        inLeft -= skipped;
        iconv(opened, nullptr, nullptr, nullptr, nullptr);
    }
    // A stateful encoding may owe the bytes that return it to its initial state.
    char* out = buffer.data();
    std::size_t outLeft = buffer.size();
    iconv(opened, nullptr, nullptr, &out, &outLeft);
    text.append(buffer.data(), buffer.size() - outLeft);
    return text;
}

}  // namespace pricelet
