/*
 * Table-driven test of ParseIsoTimeSeconds, which turns zoned ISO 8601 text into seconds since the
 * Unix epoch, or nullopt when the text is refused. Each IsoCase pairs a text with its expected
 * result, and PrintTo names each case by its text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "market/iso_time.h"

namespace pricelet {
namespace {

struct IsoCase {
    const char* text;
    // nullopt means the text must be refused.
    std::optional<std::int64_t> seconds;
};

void PrintTo(const IsoCase& c, std::ostream* out) {
    *out << c.text;
}

class IsoTimeTest : public ::testing::TestWithParam<IsoCase> {};

// Per the table, a 'T' or a space separates date and time, fractional seconds are dropped, and the
// zone may be Z, ±hh:mm or ±hhmm. A missing zone, a trailing space, hour 24, minute 60, offset
// 24:00, a dot without digits, unpadded fields and other layouts are refused. The leap day of a
// leap year is read; the same day in a non-leap year is not.
TEST_P(IsoTimeTest, ReadsZonedTimesAndRefusesTheRest) {
    // For +09:00, local 22:18:05 minus nine hours gives 13:18:05 UTC, so 1736169485 is expected;
    // for -05:00, five hours are added to 08:18:05.
    EXPECT_EQ(ParseIsoTimeSeconds(GetParam().text), GetParam().seconds) << GetParam().text;
}

// 2025-01-06 13:18:05 UTC is 1736169485.
INSTANTIATE_TEST_SUITE_P(Cases, IsoTimeTest,
                         ::testing::Values(IsoCase{"2025-01-06T13:18:05+00:00", 1736169485},
                                           IsoCase{"2025-01-06T13:18:05Z", 1736169485},
                                           IsoCase{"2025-01-06 13:18:05Z", 1736169485},
                                           IsoCase{"2025-01-06T13:18:05.999Z", 1736169485},
                                           // East of Greenwich the same moment reads later.
                                           IsoCase{"2025-01-06T22:18:05+09:00", 1736169485},
                                           IsoCase{"2025-01-06T22:18:05+0900", 1736169485},
                                           IsoCase{"2025-01-06T08:18:05-05:00", 1736169485},
                                           IsoCase{"2024-02-29T23:59:59Z", 1709251199},
                                           IsoCase{"2025-02-29T00:00:00Z", std::nullopt},
                                           IsoCase{"2025-13-01T00:00:00Z", std::nullopt},
                                           IsoCase{"2025-01-06T24:00:00Z", std::nullopt},
                                           IsoCase{"2025-01-06T13:60:05Z", std::nullopt},
                                           IsoCase{"2025-01-06T13:18:05", std::nullopt},
                                           IsoCase{"2025-01-06T13:18:05+00:00 ", std::nullopt},
                                           IsoCase{"2025-01-06T13:18:05+24:00", std::nullopt},
                                           IsoCase{"2025-01-06T13:18:05.Z", std::nullopt},
                                           IsoCase{"2025-1-6T13:18:05Z", std::nullopt},
                                           IsoCase{"Jan 6, 2025 13:18:05 UTC", std::nullopt},
                                           IsoCase{"", std::nullopt}));

}  // namespace
}  // namespace pricelet
