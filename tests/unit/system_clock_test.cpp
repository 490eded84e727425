// The machine's tick must go on counting while the machine sleeps: the jobs'
// intervals are measured on it, and a tick that stood still during a night's
// suspend would keep a stale price in the tooltip for up to an interval after
// waking. A time namespace gives a child process a clock that, as after a
// suspend, is a day ahead of the one that stops during sleep.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "common/clock.h"

namespace pricelet {
namespace {

constexpr std::int64_t kSleptSeconds = 86400;

std::uint32_t TickOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

// Milliseconds from `from` to `to` on the wrapping 32-bit count.
std::uint32_t Elapsed(std::uint32_t from, std::uint32_t to) {
    return to - from;
}

constexpr int kNoTimeNamespace = 77;

// Runs in a child: enters a time namespace whose clock that counts sleep is
// ahead by a day, and has a grandchild (the first process inside it) compare the
// program's tick with that clock.
[[noreturn]] void CompareInsideASleptNamespace() {
    if (unshare(CLONE_NEWTIME) != 0) {
        _exit(kNoTimeNamespace);
    }
    {
        std::ofstream offsets("/proc/self/timens_offsets");
        offsets << "boottime " << kSleptSeconds << " 0\n";
        if (!offsets.flush()) {
            _exit(kNoTimeNamespace);
        }
    }
    const pid_t inside = fork();
    if (inside == -1) {
        _exit(2);
    }
    if (inside == 0) {
        SystemClock clock;
        const std::uint32_t before = TickOf(CLOCK_BOOTTIME);
        const std::uint32_t tick = clock.TickMs();
        const std::uint32_t after = TickOf(CLOCK_BOOTTIME);
        std::fprintf(stderr, "clock counting sleep: %u..%u, stopping one: %u, tick: %u\n", before,
                     after, TickOf(CLOCK_MONOTONIC), tick);
        _exit(Elapsed(before, tick) <= Elapsed(before, after) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(inside, &status, 0) != inside || !WIFEXITED(status)) {
        _exit(2);
    }
    _exit(WEXITSTATUS(status));
}

TEST(SystemClock, TickCountsTheTimeTheMachineSlept) {
    // The test process itself stays in its namespace, so later tests' children
    // see the real clocks.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        CompareInsideASleptNamespace();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoTimeNamespace) {
        GTEST_SKIP() << "no time namespace here: needs Linux 5.6 and root";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the tick stood still while the machine slept";
}

}  // namespace
}  // namespace pricelet
