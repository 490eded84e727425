// Calendar times as tickers write them in ISO 8601.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pricelet {

// "2025-01-06T13:18:05+00:00" as seconds since 1970-01-01 UTC: a date, "T" (or
// a blank), hours, minutes and seconds, an optional fraction (dropped), then
// "Z" or an offset "+hh:mm" / "-hh:mm" ("+hhmm" too). Nothing for any other
// text, for a day the month does not have, or for a time without its zone,
// which could be anyone's.
std::optional<std::int64_t> ParseIsoTimeSeconds(std::string_view text);

}  // namespace pricelet
