/*
 * Checks the two helpers behind the tooltip's age line: the bound after which a price counts as
 * old, and the age text built from the quote and answer times against a fixed now.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "market/price_age.h"

namespace pricelet {
namespace {

TEST(OldPriceAfter, ThreeIntervalsButNeverUnderFiveMinutes) {
    // The bound is three times the interval's whole seconds, with the interval given in
    // milliseconds and 300 as the floor: 15000 gives 3 * 15 = 45, which is raised to 300, and
    // 101000 gives 303.
    EXPECT_EQ(OldPriceAfterSeconds(15000), 300);
    EXPECT_EQ(OldPriceAfterSeconds(60000), 300);
    EXPECT_EQ(OldPriceAfterSeconds(100000), 300);
    EXPECT_EQ(OldPriceAfterSeconds(101000), 303);
    EXPECT_EQ(OldPriceAfterSeconds(3600000), 10800);
    // A fraction of a second in the interval counts for nothing.
    EXPECT_EQ(OldPriceAfterSeconds(300999), 900);
}

constexpr std::int64_t kNow = 1736169485;  // 2025-01-06 13:18:05 UTC

// One row of the table below; quotedAt is empty when the ticker gave no time of its own.
struct AgeCase {
    const char* name;
    std::optional<std::int64_t> quotedAt;
    std::int64_t answeredAt;
    std::int64_t oldAfter;
    std::string text;  // at kNow
};

class PriceAgeTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(PriceAgeTest, CountsFromTheOlderTimeOnceOld) {
    const AgeCase& c = GetParam();
    EXPECT_EQ(PriceAgeText(PriceTimes{c.quotedAt, c.answeredAt}, kNow, c.oldAfter), c.text);
}

// The texts show the age counted from the earlier of quote and answer, ignoring a quote time after
// now, and nothing until the age passes oldAfter, so exactly 300 is still fresh. Whole units round
// down, so 779 seconds give 12 minutes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceAgeTest,
    ::testing::Values(
        AgeCase{"FreshAnswerFreshQuote", kNow - 10, kNow - 5, 300, ""},
        AgeCase{"QuoteExactlyAtTheBound", kNow - 300, kNow, 300, ""},
        AgeCase{"QuoteJustPastTheBound", kNow - 301, kNow, 300, "(5分前の価格)"},
        AgeCase{"OldQuoteFreshAnswer", kNow - 12 * 60 - 59, kNow, 300, "(12分前の価格)"},
        AgeCase{"NoQuoteTimeOldAnswer", std::nullopt, kNow - 20 * 60, 300, "(20分前の価格)"},
        AgeCase{"NoQuoteTimeFreshAnswer", std::nullopt, kNow - 60, 300, ""},
        // The answer stopped coming: its time is older than the quote's.
        AgeCase{"FreshQuoteOldAnswer", kNow - 30, kNow - 3 * 3600 - 5, 300, "(3時間前の価格)"},
        // A quote from a clock ahead of ours: the answer's time counts.
        AgeCase{"QuoteInTheFuture", kNow + 3600, kNow - 10, 300, ""},
        AgeCase{"QuoteInTheFutureOldAnswer", kNow + 3600, kNow - 600, 300, "(10分前の価格)"},
        AgeCase{"LongIntervalsWaitLonger", kNow - 600, kNow, 900, ""},
        AgeCase{"ShortBoundForTests", kNow - 25, kNow, 20, "(25秒前の価格)"},
        AgeCase{"HoursRoundDown", kNow - 23 * 3600 - 3599, kNow, 300, "(23時間前の価格)"},
        AgeCase{"DaysPastADay", kNow - 3 * 86400, kNow, 300, "(3日前の価格)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pricelet
