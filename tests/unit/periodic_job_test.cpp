/*
 * Checks PeriodicJob, which runs a handler once its period has passed since lastRunTick on a
 * FakeClock. Elapsed time is an unsigned 32-bit tick difference, so a counter that wrapped between
 * runs still measures correctly. MsUntilDue reports the wait still left, and RunIfDue returns the
 * handler's result; after a run lastRunTick holds the clock's tick. A handler may call Stamp
 * itself after slow work, so that the next period counts from when the work ended.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "support/fake_clock.h"
#include "window/periodic_job.h"

namespace pricelet {
namespace {

using testing::FakeClock;

struct DueCase {
    const char* name;
    std::uint32_t lastRunTick;
    std::uint32_t now;
    std::uint32_t periodMs;
    bool runs;
    // What the timer is told to wait before the run is due.
    std::uint32_t msUntilDue;
};

class RunIfDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(RunIfDueTest, RunsExactlyWhenThePeriodHasPassed) {
    const DueCase& c = GetParam();
    FakeClock clock;
    clock.tick = c.now;
    int runs = 0;
    PeriodicJob job(clock, c.periodMs, [&runs] {
        ++runs;
        return true;
    });
    job.lastRunTick = c.lastRunTick;

    EXPECT_EQ(job.MsUntilDue(), c.msUntilDue);
    EXPECT_EQ(job.RunIfDue(), c.runs);
    EXPECT_EQ(runs, c.runs ? 1 : 0);
    EXPECT_EQ(job.lastRunTick, c.runs ? c.now : c.lastRunTick);
}

// Worked for WrappedAndDue: from 0xFFFFF000 up to the wrap is 0x1000 ticks, plus 60000 - 0x1000
// after it gives exactly 60000, the period; WrappedNotYetDue has passed 0x1000 + 1000 and so has
// 60000 - 0x1000 - 1000 left.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunIfDueTest,
    ::testing::Values(DueCase{"OneMsShort", 1000, 60999, 60000, false, 1},
                      DueCase{"ExactlyDue", 1000, 61000, 60000, true, 0},
                      DueCase{"LongOverdue", 1000, 500000, 60000, true, 0},
                      DueCase{"JustRun", 1000, 1000, 60000, false, 60000},
                      // The counter wrapped past 2^32 between the runs.
                      DueCase{"WrappedAndDue", 0xFFFFF000u, 60000 - 0x1000, 60000, true, 0},
                      DueCase{"WrappedNotYetDue", 0xFFFFF000u, 1000, 60000, false,
                              60000 - 0x1000 - 1000},
                      // Last run 0: a counter still below the period waits.
                      DueCase{"FreshCounterWaits", 0, 59999, 60000, false, 1},
                      DueCase{"FreshJobRunsAtOnce", 0, 9000000, 60000, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeriodicJob, AnswersWithTheHandlersResultAndStampsTheEnd) {
    FakeClock clock;
    clock.tick = 100000;
    // The handler reaches the job through self, set just after construction, because the lambda is
    // built before job exists.
    PeriodicJob* self = nullptr;
    PeriodicJob job(clock, 1000, [&] {
        clock.Advance(700);  // the work itself takes time
        self->Stamp();
        return false;
    });
    self = &job;

    EXPECT_FALSE(job.RunIfDue());
    EXPECT_EQ(job.lastRunTick, 100700u);
    clock.Advance(999);
    EXPECT_FALSE(job.RunIfDue()) << "the period counts from the end of the run";
    EXPECT_EQ(job.lastRunTick, 100700u);
}

}  // namespace
}  // namespace pricelet
