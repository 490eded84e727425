// Numbers as a Japanese user types them into the alert dialog: full-width
// digits, commas and point, spaces around, a "円" or "%" after, and "万" for ten
// thousand. Read without the locale, whole or not at all.
#pragma once

#include <optional>
#include <string_view>

namespace pricelet {

struct TypedNumber {
    enum class Kind { kEmpty, kNumber, kNotANumber };
    Kind kind = Kind::kEmpty;
    double value = 0.0;
};

// A price: "5500000", "5,500,000", "５，５００，０００", "550万", "5500000円".
// Commas only between digits, in groups of three; a price is above 0.
TypedNumber ReadTypedPrice(std::string_view text);

// A percentage from 0 to 100: "0.5", "０．５", "1%", "1％".
TypedNumber ReadTypedPercent(std::string_view text);

}  // namespace pricelet
