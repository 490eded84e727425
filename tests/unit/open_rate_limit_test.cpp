#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/fake_clock.h"
#include "window/open_rate_limit.h"

namespace pricelet {
namespace {

using testing::FakeClock;

// Each step advances the clock, then asks; `allowed` is the expected answer.
struct Step {
    std::uint32_t advanceMs;
    bool allowed;
};

TEST(OpenRateLimit, AtMostThreeInAnyOneSecond) {
    FakeClock clock;
    OpenRateLimit limit(clock, 3, 1000);
    const std::vector<Step> steps = {
        {0, true},    {0, true},   {0, true},   {0, false},  // a burst: three pass
        {999, false},                                        // still within that second
        {1, true},    {0, true},   {0, true},   {0, false},  // the second has passed
        {400, false}, {600, true},                           // one old enough again
        {5000, true}, {300, true}, {300, true}, {300, false}, {100, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        clock.Advance(steps[i].advanceMs);
        EXPECT_EQ(limit.Allow(), steps[i].allowed) << "step " << i;
    }
}

// Refused requests do not count: a page clicking without pause cannot keep the
// user's own click out for ever.
TEST(OpenRateLimit, RefusalsDoNotExtendTheWait) {
    FakeClock clock;
    OpenRateLimit limit(clock, 1, 1000);
    ASSERT_TRUE(limit.Allow());
    for (int i = 0; i < 99; ++i) {
        clock.Advance(10);
        EXPECT_FALSE(limit.Allow());
    }
    clock.Advance(10);
    EXPECT_TRUE(limit.Allow());
}

// The tick wraps around 2^32; the window is measured by unsigned difference.
TEST(OpenRateLimit, SurvivesTheTickWrapping) {
    FakeClock clock;
    clock.tick = 0xFFFFFF00u;
    OpenRateLimit limit(clock, 1, 1000);
    ASSERT_TRUE(limit.Allow());
    clock.Advance(500);
    EXPECT_FALSE(limit.Allow());
    clock.Advance(500);
    EXPECT_TRUE(limit.Allow());
}

}  // namespace
}  // namespace pricelet
