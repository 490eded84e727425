// Text from one encoding to another through the C library's iconv, for the
// program reading a page in any encoding and the feed serving one in Shift_JIS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pricelet {

// Appends to `out` what stands for a sequence at the start of `rest` that does
// not convert, and returns how many bytes of `rest` it stands for (at least one).
using StandInForUnconverted = std::size_t (*)(std::string_view rest, std::string& out);

// `bytes` in the encoding `to` (iconv's names); conversion goes on after each
// stand-in. Nothing when iconv does not know one of the two encodings.
std::optional<std::string> ConvertEncoding(std::string_view bytes, const char* from, const char* to,
                                           StandInForUnconverted standIn);

}  // namespace pricelet
