#pragma once

#include <cstdint>
#include <string>

namespace pricelet::feed {

// Start of the whole minute that holds `unixSeconds`, also before 1970.
std::int64_t MinuteStart(std::int64_t unixSeconds);

struct CivilTime {
    int year, month, day, hour, minute, second;
};

// Calendar fields of `unixSeconds` shifted by `offsetSeconds` (no time-zone
// database: the feed speaks Japanese time, +9 h, wherever it runs).
CivilTime CivilOf(std::int64_t unixSeconds, int offsetSeconds);

constexpr int kJapanOffsetSeconds = 9 * 3600;

// "2026/12/16 18:42", Japanese time: how news items are dated.
std::string JapanMinuteText(std::int64_t unixSeconds);

// The three time texts of the price index: "Dec 16, 2026 09:42:51 UTC",
// "2026-12-16T09:42:51+00:00", "Dec 16, 2026 at 09:42 GMT".
std::string IndexUpdatedText(std::int64_t unixSeconds);
std::string IndexIsoText(std::int64_t unixSeconds);
std::string IndexUkText(std::int64_t unixSeconds);

}  // namespace pricelet::feed
