/*
 * Turns Unix seconds into calendar fields at a fixed offset and formats them as the feed's date
 * texts. Seconds are split into whole days with floor division, so times before 1970 fall on the
 * previous day with a non-negative time of day. std::chrono's civil calendar then turns the day
 * count into year, month and day.
 */
#include "text/time_text.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace pricelet::feed {
namespace {

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// C++ division truncates toward zero, so one is subtracted when there is a remainder and the signs
// differ: FloorDiv(-1, 60) is 0 - 1 = -1, so MinuteStart(-1) gives -60.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::int64_t MinuteStart(std::int64_t unixSeconds) {
    return FloorDiv(unixSeconds, 60) * 60;
}

CivilTime CivilOf(std::int64_t unixSeconds, int offsetSeconds) {
    using namespace std::chrono;
    const std::int64_t local = unixSeconds + offsetSeconds;
    const std::int64_t days = FloorDiv(local, 86400);
    // Because days is floored, rest stays in 0..86399: local -1 gives days -1 and rest 86399,
    // which is 23:59:59 on 1969-12-31.
    const std::int64_t rest = local - days * 86400;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    return CivilTime{static_cast<int>(date.year()),
                     static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day())),
                     static_cast<int>(rest / 3600),
                     static_cast<int>(rest % 3600 / 60),
                     static_cast<int>(rest % 60)};
}

std::string JapanMinuteText(std::int64_t unixSeconds) {
    // The +9 h offset is added before the split, so 0 seconds reads as 1970/01/01 09:00.
    const CivilTime t = CivilOf(unixSeconds, kJapanOffsetSeconds);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return buffer;
}

std::string IndexUpdatedText(std::int64_t unixSeconds) {
    const CivilTime t = CivilOf(unixSeconds, 0);
    char buffer[48];
    // The month from year_month_day runs from 1 to 12, so month - 1 picks January through December
    // from kMonths.
    std::snprintf(buffer, sizeof buffer, "%s %d, %04d %02d:%02d:%02d UTC", kMonths[t.month - 1],
                  t.day, t.year, t.hour, t.minute, t.second);
    return buffer;
}

std::string IndexIsoText(std::int64_t unixSeconds) {
    const CivilTime t = CivilOf(unixSeconds, 0);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", t.year, t.month,
                  t.day, t.hour, t.minute, t.second);
    return buffer;
}

std::string IndexUkText(std::int64_t unixSeconds) {
    const CivilTime t = CivilOf(unixSeconds, 0);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s %d, %04d at %02d:%02d GMT", kMonths[t.month - 1],
                  t.day, t.year, t.hour, t.minute);
    return buffer;
}

}  // namespace pricelet::feed
