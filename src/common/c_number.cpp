#include "common/c_number.h"

#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace pricelet {
namespace {

// The "C" locale as an object, so conversions never look at the process locale
// that a desktop session or a library may have set.
locale_t CLocale() {
    static const locale_t locale = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr)) {
            throw std::runtime_error("the C locale is not available");
        }
        return made;
    }();
    return locale;
}

// A double's exact value never has more than 1074 digits after the point;
// printf would only pad further with zeros. The cap keeps a silly precision
// from a web page from asking for gigabytes.
constexpr int kMaxFixedDecimals = 1074;

}  // namespace

double ParseLeadingDouble(std::string_view text) {
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, CLocale());
}

long ParseLeadingInteger(std::string_view text) {
    const std::string terminated(text);
    // strtol saturates at LONG_MIN/LONG_MAX where atoi would be undefined.
    return strtol_l(terminated.c_str(), nullptr, 10, CLocale());
}

std::string FormatFixed(double value, int decimals) {
    if (decimals < 0) {
        decimals = 6;  // a negative precision counts as none given
    }
    if (decimals > kMaxFixedDecimals) {
        decimals = kMaxFixedDecimals;
    }
    // Sign, 309 integer digits, the point and the decimals.
    std::string text(static_cast<std::size_t>(decimals) + 320, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

}  // namespace pricelet
