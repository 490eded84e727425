// Number <-> text conversions that never depend on the user's locale: a German or
// French desktop still reads and writes "." as the decimal point.
#pragma once

#include <string>
#include <string_view>

namespace pricelet {

// The C library's text-to-double rule in the "C" locale: leading white space is
// skipped, the longest prefix that forms a number is converted, the rest is
// ignored; 0.0 when there is no number at all.
double ParseLeadingDouble(std::string_view text);

// The usual decimal-text-to-integer rule (atoi): optional white space and sign,
// then leading digits; 0 when there are none. Saturates instead of overflowing.
long ParseLeadingInteger(std::string_view text);

// printf("%.*f", decimals, value) in the "C" locale ("%f" is decimals = 6).
std::string FormatFixed(double value, int decimals);

}  // namespace pricelet
