/*
 * Pins down the locale-independent number helpers. ParseLeadingDouble and ParseLeadingInteger are
 * table-tested: they skip leading whitespace, take the longest numeric prefix, give 0 when there
 * is none, and for integers saturate at the long range. FormatFixed is compared with printf's %.*f
 * output, both from a table and over many values and precisions. A final test switches to a
 * comma-decimal locale and checks that parsing and formatting still use a point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/c_number.h"
#include "support/scoped_locale.h"

namespace pricelet {
namespace {

struct DoubleCase {
    const char* text;
    double number;
};

// gtest uses PrintTo to name a failing parameter, so a failure shows the input text rather than
// the struct's raw bytes.
void PrintTo(const DoubleCase& c, std::ostream* out) {
    *out << "\"" << c.text << "\"";
}

class ParseLeadingDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(ParseLeadingDoubleTest, FollowsTheCRule) {
    EXPECT_DOUBLE_EQ(ParseLeadingDouble(GetParam().text), GetParam().number) << GetParam().text;
}

// 1,5 gives 1 because the comma ends the number. 1e3x shows the exponent belongs to the prefix,
// giving 1000. Empty or non-numeric text gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, ParseLeadingDoubleTest,
                         ::testing::Values(DoubleCase{"15.000000", 15.0},
                                           DoubleCase{"  \t 42.5", 42.5},
                                           DoubleCase{"3.25abc", 3.25}, DoubleCase{"abc", 0.0},
                                           DoubleCase{"", 0.0}, DoubleCase{"-0.125", -0.125},
                                           DoubleCase{"+7", 7.0}, DoubleCase{"1e3x", 1000.0},
                                           DoubleCase{"1,5", 1.0}, DoubleCase{".5", 0.5}));

TEST(ParseLeadingDouble, TakesOnlyTheViewNotWhatFollowsIt) {
    // The view covers only the 12 of a longer buffer, so the parser must stop at the view's end
    // rather than read on to the terminating null.
    const std::string_view view = std::string_view("12345").substr(0, 2);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble(view), 12.0);
}

struct IntegerCase {
    const char* text;
    long number;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << "\"" << c.text << "\"";
}

class ParseLeadingIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseLeadingIntegerTest, FollowsTheAtoiRule) {
    EXPECT_EQ(ParseLeadingInteger(GetParam().text), GetParam().number) << GetParam().text;
}

// 2.9 yields 2 because the point ends the digits. Values past the long range saturate at its
// limits instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLeadingIntegerTest,
    ::testing::Values(IntegerCase{"404", 404}, IntegerCase{" 200 OK", 200}, IntegerCase{"-3x", -3},
                      IntegerCase{"x3", 0}, IntegerCase{"", 0}, IntegerCase{"2.9", 2},
                      IntegerCase{"99999999999999999999999", std::numeric_limits<long>::max()},
                      IntegerCase{"-99999999999999999999999", std::numeric_limits<long>::min()}));

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

void PrintTo(const FixedCase& c, std::ostream* out) {
    *out << c.value << " with " << c.decimals << " decimals";
}

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, MatchesPrintfInTheCLocale) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text);
}

// A negative decimals count, as in the 1.5 case, gives six places, the same as printf's default
// for a negative precision. 0.125 is exactly representable, so its tie also goes to even and gives
// 0.12. Infinities print as inf and -inf.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    ::testing::Values(FixedCase{15, 6, "15.000000"}, FixedCase{60, 6, "60.000000"},
                      FixedCase{23456.789, 2, "23456.79"}, FixedCase{23456.789, 0, "23457"},
                      FixedCase{-4321.5, 1, "-4321.5"}, FixedCase{0.001, 2, "0.00"},
                      FixedCase{2.5, 0, "2"},  // the exact half rounds to even, as printf does
                      FixedCase{0.125, 2, "0.12"}, FixedCase{1e21, 0, "1000000000000000000000"},
                      FixedCase{1.5, -1, "1.500000"},
                      FixedCase{std::numeric_limits<double>::infinity(), 2, "inf"},
                      FixedCase{-std::numeric_limits<double>::infinity(), 2, "-inf"}));

TEST(FormatFixed, MatchesPrintfForManyValues) {
    // Values with long binary expansions or close to a rounding boundary, such as -9.995 and
    // 5e15+0.5, are compared with snprintf's own output at every precision from 0 to 12.
    const double values[] = {0.1, 1.0 / 3, 123456.789, -9.995, 1e-7, 5e15 + 0.5, 98765.4321};
    for (const double value : values) {
        for (int decimals = 0; decimals <= 12; ++decimals) {
            // 400 bytes holds any of these values at up to 12 decimals.
            char expected[400];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            EXPECT_EQ(FormatFixed(value, decimals), expected) << value << " " << decimals;
        }
    }
}

TEST(FormatFixed, HugePrecisionIsBounded) {
    // A precision of two billion must not build a two-billion-character string. The text still
    // starts as usual but stays under 2000 characters.
    const std::string text = FormatFixed(0.5, 2'000'000'000);
    EXPECT_EQ(text.substr(0, 4), "0.50");
    EXPECT_LT(text.size(), 2000u);
}

TEST(CNumber, GermanLocaleDoesNotChangeThePoint) {
    // Several comma-decimal locales are tried in turn, and the test is skipped when none can be
    // set.
    const testing::ScopedLocale german({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"});
    if (!german.Active()) {
        GTEST_SKIP() << "no German or French locale installed (Debian package locales-all)";
    }
    char decimalPoint[16];
    // snprintf is checked first to show the locale really changes the C library's output. Without
    // that check, the assertions below would pass trivially.
    std::snprintf(decimalPoint, sizeof decimalPoint, "%.1f", 1.5);
    ASSERT_STREQ(decimalPoint, "1,5") << "the locale " << german.Name() << " is not in force";

    EXPECT_EQ(FormatFixed(1234.5, 2), "1234.50");
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("1234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("1,5"), 1.0);
}

}  // namespace
}  // namespace pricelet
