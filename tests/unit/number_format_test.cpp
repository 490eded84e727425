/*
 * Tests the number formatting helpers. FormatPrice rounds to a fixed count of decimals, groups the
 * integer part with commas and may append the unit; it gives empty text for zero, an empty unit or
 * negative decimals. GroupDigits puts commas into the digit run before the first point.
 * ConvertToHome divides by the rate of the home currency and then the market currency, giving zero
 * when the rate is missing, zero or infinite, or when the result overflows. FormatUpdateStamp
 * writes the local date and time with a line break tag between them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "market/number_format.h"
#include "support/scoped_env.h"
#include "support/scoped_locale.h"

namespace pricelet {
namespace {

// One FormatPrice case: the value, whether the unit is appended, the format's decimals and unit,
// and the expected text.
struct PriceCase {
    double value;
    bool withUnit;
    int decimals;
    const char* unit;
    const char* text;
};

// Labels a failing case by its value, decimals and unit.
void PrintTo(const PriceCase& c, std::ostream* out) {
    *out << c.value << " with " << c.decimals << " decimals, unit \"" << c.unit << "\"";
}

class FormatPriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(FormatPriceTest, FormatsAsExpected) {
    const PriceCase& c = GetParam();
    EXPECT_EQ(FormatPrice(c.value, c.withUnit, PriceFormat{c.decimals, c.unit}), c.text)
        << c.value << " decimals " << c.decimals;
}

// 0.001 at two decimals still prints 0.00, because only a value that is exactly zero, of either
// sign, gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatPriceTest,
    ::testing::Values(PriceCase{23456.789, true, 2, "円", "23,456.79円"},
                      PriceCase{23456.789, true, 0, "円", "23,457円"},
                      PriceCase{-4321.5, false, 1, "円", "-4,321.5"},
                      PriceCase{0.001, true, 2, " USD", "0.00 USD"},
                      PriceCase{0.0, true, 2, "円", ""}, PriceCase{-0.0, false, 2, "円", ""},
                      PriceCase{123.0, false, 2, "", ""},  // no unit: nothing, even without it
                      PriceCase{123.0, true, -1, "円", ""},
                      PriceCase{-123.4, true, 0, "$", "-123$"},
                      PriceCase{1234567.0, false, 3, "x", "1,234,567.000"}));

struct GroupCase {
    const char* text;
    const char* grouped;
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << "\"" << c.text << "\"";
}

class GroupDigitsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupDigitsTest, GroupsTheIntegerPartOnly) {
    EXPECT_EQ(GroupDigits(GetParam().text), GetParam().grouped);
}

// Only digits before the first point are grouped, and a leading sign or letters stay as they are;
// "a234" has just three digits, so it gets no comma.
INSTANTIATE_TEST_SUITE_P(Cases, GroupDigitsTest,
                         ::testing::Values(GroupCase{"7654321.125", "7,654,321.125"},
                                           GroupCase{"-1234", "-1,234"}, GroupCase{"-123", "-123"},
                                           GroupCase{"123", "123"}, GroupCase{"1234", "1,234"},
                                           GroupCase{"123456", "123,456"},
                                           GroupCase{"1234.5678.9012", "1,234.5678.9012"},
                                           GroupCase{".12345", ".12345"}, GroupCase{"", ""},
                                           GroupCase{"ab1234", "ab1,234"},
                                           GroupCase{"a234", "a234"}));

TEST(ConvertToHome, DividesByTheRateOfHomeThenMarketCurrency) {
    const RateTable rates{{"jpyusd", 0.01},
                          {"jpycny", 0.0},
                          {"jpyeur", -0.0},
                          {"jpyinf", std::numeric_limits<double>::infinity()}};
    EXPECT_DOUBLE_EQ(ConvertToHome(500.0, "usd", "jpy", rates), 50000.0);
    EXPECT_EQ(ConvertToHome(500.0, "jpy", "jpy", rates), 0.0);
    EXPECT_EQ(ConvertToHome(500.0, "", "", rates), 0.0);
    EXPECT_EQ(ConvertToHome(500.0, "gbp", "jpy", rates), 0.0);
    EXPECT_EQ(ConvertToHome(500.0, "usd", "jpy", RateTable{}), 0.0);
    // Rates of zero, negative zero and infinity all give zero instead of an infinite or zero
    // quotient.
    EXPECT_EQ(ConvertToHome(500.0, "cny", "jpy", rates), 0.0);
    EXPECT_EQ(ConvertToHome(500.0, "eur", "jpy", rates), 0.0);
    EXPECT_EQ(ConvertToHome(500.0, "inf", "jpy", rates), 0.0);
    EXPECT_EQ(ConvertToHome(1e308, "usd", "jpy", rates), 0.0);  // would overflow to infinity
}

TEST(FormatUpdateStamp, WritesLocalTime) {
    const testing::ScopedEnv tz("TZ", "JST-9");
    // The UTC case below is 32400 seconds, nine hours, later, so both stamps read 2014/01/02
    // 03:04.05 locally.
    EXPECT_EQ(FormatUpdateStamp(1388599445), "2014/01/02<br />03:04.05");
    // The second ScopedEnv overrides TZ while the first one is still alive.
    const testing::ScopedEnv utc("TZ", "UTC0");
    EXPECT_EQ(FormatUpdateStamp(1388631845), "2014/01/02<br />03:04.05");
    EXPECT_EQ(FormatUpdateStamp(0), "1970/01/01<br />00:00.00");
}

TEST(FormatUpdateStamp, TimeBeyondTheCalendarIsAnInvalidArgument) {
    EXPECT_THROW(FormatUpdateStamp(std::numeric_limits<std::int64_t>::max()),
                 std::invalid_argument);
}

TEST(NumberFormat, GermanLocaleStillWritesAPoint) {
    // Tries each locale name in turn; these locales write a comma as the decimal separator.
    const testing::ScopedLocale german({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"});
    if (!german.Active()) {
        GTEST_SKIP() << "no German or French locale installed (Debian package locales-all)";
    }
    EXPECT_EQ(FormatPrice(23456.789, true, PriceFormat{2, "円"}), "23,456.79円");
    EXPECT_EQ(FormatPrice(-4321.5, false, PriceFormat{1, "円"}), "-4,321.5");
}

}  // namespace
}  // namespace pricelet
