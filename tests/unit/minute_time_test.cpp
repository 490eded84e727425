/*
 * Checks that MinuteTime gives the start of the local minute, moved back by whole minutes, under a
 * fixed TZ. For 1388628245 in JST the second within the minute is 5, so the start is 1388628240,
 * and two minutes back subtracts 120 to give 1388628120.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "market/minute_time.h"
#include "support/scoped_env.h"

namespace pricelet {
namespace {

using testing::ScopedEnv;

struct MinuteCase {
    const char* zone;
    std::int64_t now;
    int back;
    std::int64_t minute;
};

class MinuteTimeTest : public ::testing::TestWithParam<MinuteCase> {};

TEST_P(MinuteTimeTest, StartOfTheLocalMinuteMinutesBack) {
    const MinuteCase& c = GetParam();
    ScopedEnv zone("TZ", c.zone);
    // Makes the C library re-read TZ after it has been changed.
    tzset();
    EXPECT_EQ(MinuteTime(c.now, c.back), c.minute);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MinuteTimeTest,
    ::testing::Values(MinuteCase{"JST-9", 1388628245, 0, 1388628240},
                      MinuteCase{"JST-9", 1388628245, 2, 1388628120},
                      MinuteCase{"JST-9", 1388628240, 0, 1388628240},
                      MinuteCase{"JST-9", 1388628299, 9, 1388627700},
                      // A zone 30 seconds off the hour: its minutes start at :30 UTC.
                      MinuteCase{"ODD-0:00:30", 1388628245, 0, 1388628210},
                      MinuteCase{"ODD-0:00:30", 1388628245, 1, 1388628150}));

}  // namespace
}  // namespace pricelet
