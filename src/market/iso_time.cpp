/*
 * Turns an ISO 8601 timestamp into Unix seconds by walking one cursor through the text. Digits and
 * Expect each consume a fixed piece at `at`, and ZoneOffsetSeconds reads the zone, which must end
 * the text. Field ranges and the calendar date are checked only once the whole text has been read;
 * then the days since the epoch and the time of day are added and the offset subtracted.
 */
#include "market/iso_time.h"

#include <chrono>
#include <cstddef>

namespace pricelet {

namespace {

// Reads exactly `count` digits at `at`, moving past them.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t count) {
    // Checked before any digit is read, so a text cut short, such as "2025-0", fails instead of
    // reading past its end.
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // At most four digits are read, so the value stays below 10000 and cannot overflow int.
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool Expect(std::string_view text, std::size_t& at, char wanted) {
    if (at >= text.size() || text[at] != wanted) {
        return false;
    }
    ++at;
    return true;
}

// Seconds east of UTC from "Z", "+hh:mm" or "+hhmm" at `at`, which must end
// the text.
std::optional<int> ZoneOffsetSeconds(std::string_view text, std::size_t at) {
    // 'Z' counts only as the last character: "Zx" falls through and fails the sign test.
    if (at + 1 == text.size() && text[at] == 'Z') {
        return 0;
    }
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) {
        return std::nullopt;
    }
    const int sign = text[at] == '-' ? -1 : 1;
    ++at;
    const auto hours = Digits(text, at, 2);
    // The colon is optional, so "+0530" and "+05:30" both give 5*3600 + 30*60 = 19800.
    if (at < text.size() && text[at] == ':') {
        ++at;
    }
    const auto minutes = Digits(text, at, 2);
    if (!hours || !minutes || at != text.size() || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    // Zones west of UTC are negative: "-03:00" gives -10800.
    return sign * (*hours * 3600 + *minutes * 60);
}

}  // namespace

std::optional<std::int64_t> ParseIsoTimeSeconds(std::string_view text) {
    std::size_t at = 0;
    const auto year = Digits(text, at, 4);
    if (!year || !Expect(text, at, '-')) {
        return std::nullopt;
    }
    const auto month = Digits(text, at, 2);
    if (!month || !Expect(text, at, '-')) {
        return std::nullopt;
    }
    const auto day = Digits(text, at, 2);
    if (!day || !(Expect(text, at, 'T') || Expect(text, at, ' '))) {
        return std::nullopt;
    }
    const auto hour = Digits(text, at, 2);
    if (!hour || !Expect(text, at, ':')) {
        return std::nullopt;
    }
    const auto minute = Digits(text, at, 2);
    if (!minute || !Expect(text, at, ':')) {
        return std::nullopt;
    }
    const auto second = Digits(text, at, 2);
    if (!second) {
        return std::nullopt;
    }
    // The fraction needs at least one digit but may have any number; they are skipped, so seconds
    // are never rounded up.
    if (Expect(text, at, '.')) {
        const std::size_t fractionStart = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        if (at == fractionStart) {
            return std::nullopt;
        }
    }
    const auto offset = ZoneOffsetSeconds(text, at);
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // date.ok() refuses 2023-02-29 but accepts 2024-02-29; a leap second of 60 is refused.
    if (!offset || !date.ok() || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // Subtracting the offset turns local time into UTC: "1970-01-02T01:00:05+01:00" gives 1*86400
    // + 3600 + 5 - 3600 = 86405.
    return days * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
}

}  // namespace pricelet
