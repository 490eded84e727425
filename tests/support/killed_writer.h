// A writer killed at a random moment: a forked child writes generation after
// generation and reports each write that returned through a pipe, until the
// parent SIGKILLs it. The caller then checks what the kill left on disk.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace pricelet::testing {

// Writes generations `first`, `first + 1`, ... with `write` in a child killed
// after a random delay below `maxDelay`, counted from the child's first finished
// write: on a loaded machine a delay counted from the fork can end before the
// child has written anything, round after round, and the kills then never land
// inside a write. Answers the last generation the child reported done, so the
// file must hold that one or the next.
inline long WriteUntilKilled(long first, const std::function<bool(long)>& write,
                             std::chrono::microseconds maxDelay, std::mt19937& random) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return first - 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        for (long next = first;; ++next) {
            if (!write(next)) {
                _exit(2);
            }
            if (::write(pipeEnds[1], &next, sizeof next) != sizeof next) {
                _exit(3);
            }
        }
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        ADD_FAILURE() << "no fork";
        return first - 1;
    }
    long reported = first - 1;
    long got = 0;
    if (read(pipeEnds[0], &got, sizeof got) == sizeof got) {
        reported = got;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % maxDelay.count()));
    kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
    while (read(pipeEnds[0], &got, sizeof got) == sizeof got) {
        reported = got;
    }
    close(pipeEnds[0]);
    return reported;
}

}  // namespace pricelet::testing
