/*
 * Tests PollSchedule, which decides when a ticker is next polled from a PollPolicy and an injected
 * draw function used for jitter (0 to just under 1 in these tests). Succeeded puts the next poll
 * one period ahead. Failed with a refusal status (429, 500 or 503 here) doubles the wait from two
 * periods up to longestBackoffMicros, lengthens it by up to jitter times the draw, and honours a
 * longer Retry-After under the same cap. Failures that waiting would not mend reset the wait to
 * one period and the refusal count to zero. All times are microseconds, read back through Due and
 * NextMicros.
 */
#include "prices/poll_schedule.h"

#include <gtest/gtest.h>

namespace pricelet::feed {
namespace {

// kSecond converts seconds to the schedule's microseconds; kStart is a fixed whole-second start
// instant.
constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kStart = 1797416846LL * kSecond;

// A 15 s period, backoff capped at 600 s, and jitter adding up to 25 % of a wait.
PollPolicy Policy() {
    PollPolicy policy;
    policy.periodMicros = 15 * kSecond;
    policy.longestBackoffMicros = 600 * kSecond;
    policy.jitter = 0.25;
    return policy;
}

// A new schedule is due at once; after a success at kStart it is not due one microsecond short of
// 15 s and is due exactly at 15 s.
TEST(PollSchedule, FirstPollAtOnceThenOnePerPeriod) {
    PollSchedule schedule(Policy(), [] { return 0.0; });
    EXPECT_TRUE(schedule.Due(kStart));
    schedule.Succeeded(kStart);
    EXPECT_FALSE(schedule.Due(kStart + 15 * kSecond - 1));
    EXPECT_TRUE(schedule.Due(kStart + 15 * kSecond));
}

TEST(PollSchedule, RefusalsDoubleTheWaitUpToTheCap) {
    // With no jitter the waits are the bare schedule: 2, 4, 8… periods.
    PollSchedule schedule(Policy(), [] { return 0.0; });
    // Each refusal doubles the wait: 30, 60, 120, 240, 480 s, then 960 s would pass the cap, so
    // 600 s twice; each Failed comes at the previous NextMicros.
    const std::int64_t expected[] = {30, 60, 120, 240, 480, 600, 600};
    std::int64_t now = kStart;
    for (const std::int64_t seconds : expected) {
        schedule.Failed(now, 503, std::nullopt);
        EXPECT_EQ(schedule.NextMicros() - now, seconds * kSecond) << schedule.Refusals();
        now = schedule.NextMicros();
    }
    // A success restores the plain period and clears the count, so the next refusal waits 30 s
    // again rather than staying capped.
    schedule.Succeeded(now);
    EXPECT_EQ(schedule.NextMicros() - now, 15 * kSecond);
    schedule.Failed(now, 429, std::nullopt);
    EXPECT_EQ(schedule.NextMicros() - now, 30 * kSecond) << "a success starts the doubling over";
}

// wait = 30 s × (1 + 0.25 × draw), truncated to whole microseconds: draw 0.5 gives 33.75 s, and
// draw near 1 stays just under 37.5 s, never below 30 s.
TEST(PollSchedule, JitterOnlyEverLengthensTheWait) {
    for (const double draw : {0.0, 0.5, 0.999999}) {
        PollSchedule schedule(Policy(), [draw] { return draw; });
        schedule.Failed(kStart, 500, std::nullopt);
        const auto wait = schedule.NextMicros() - kStart;
        EXPECT_EQ(wait, static_cast<std::int64_t>(30.0 * kSecond * (1.0 + 0.25 * draw))) << draw;
    }
}

// The longer of backoff and Retry-After (in seconds) stands, capped at 600 s: 5 gives the 30 s
// backoff, 120 stands, 86400 becomes 600.
TEST(PollSchedule, RetryAfterIsHonouredButCapped) {
    const struct {
        std::optional<std::int64_t> retryAfter;
        std::int64_t expectedSeconds;
    } cases[] = {
        {std::nullopt, 30},
        {5, 30},     // shorter than the backoff: the backoff stands
        {120, 120},  // longer: the exchange's word stands
        {86400, 600},
    };
    for (const auto& c : cases) {
        PollSchedule schedule(Policy(), [] { return 0.0; });
        schedule.Failed(kStart, 429, c.retryAfter);
        EXPECT_EQ(schedule.NextMicros() - kStart, c.expectedSeconds * kSecond)
            << c.retryAfter.value_or(-1);
    }
}

TEST(PollSchedule, FailuresThatWaitingWouldNotMendKeepThePeriod) {
    // No answer, a missing page, a body that is not a ticker: ask again next period.
    for (const int status : {0, 200, 404, 403}) {
        PollSchedule schedule(Policy(), [] { return 0.9; });
        // The 503 first raises the refusal count; the second failure must clear it and put the
        // next poll one plain period away, without jitter even at draw 0.9.
        schedule.Failed(kStart, 503, std::nullopt);
        schedule.Failed(kStart, status, std::nullopt);
        EXPECT_EQ(schedule.NextMicros() - kStart, 15 * kSecond) << status;
        EXPECT_EQ(schedule.Refusals(), 0) << status;
    }
}

}  // namespace
}  // namespace pricelet::feed
