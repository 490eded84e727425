#include "desktop/process_launcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace pricelet {
namespace {

// What a started program finds in its own process: its open descriptors above
// standard error and its blocked and ignored signals. The shell looks at each
// descriptor number with a builtin that opens nothing itself, and writes the
// report only after that; it reads its own status with builtins too, as a child
// would see the shell's mask of the moment (blocked while it starts the child).
class StartedProgramTest : public ::testing::Test {
  protected:
    std::string StartAndReport() {
        const std::string script =
            "out=$1; list=; fd=3; "
            "while [ $fd -lt 1024 ]; do "
            "if [ -L /proc/$$/fd/$fd ]; then list=\"$list $fd\"; fi; fd=$((fd + 1)); done; "
            "{ echo \"descriptors:$list\"; "
            "while read -r name value; do case $name in SigBlk:|SigIgn:) "
            "printf '%s\\t%s\\n' \"$name\" \"$value\";; esac; done < /proc/$$/status; } "
            "> \"$out.part\"; mv \"$out.part\" \"$out\"";
        PosixProcessLauncher launcher;
        EXPECT_TRUE(launcher.StartDetached({"/bin/sh", "-c", script, "sh", output}));
        for (int i = 0; i < 500 && !std::filesystem::exists(output); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempDir temp;
    std::string output = temp.File("report");
};

TEST_F(StartedProgramTest, InheritsNoDescriptorAboveStandardErrorAndNoBlockedSignal) {
    // Descriptors like the web engine's sockets: open, and not close-on-exec.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    const int high = ::fcntl(inheritable, F_DUPFD, 200);
    ASSERT_GE(high, 200);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &previous), 0);

    const std::string report = StartAndReport();

    ::sigaction(SIGUSR1, &previous, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(high);
    ::close(inheritable);

    std::istringstream lines(report);
    std::string descriptors;
    ASSERT_TRUE(std::getline(lines, descriptors)) << report;
    EXPECT_EQ(descriptors, "descriptors:") << "they reached the started program";
    EXPECT_NE(report.find("SigBlk:\t0000000000000000"), std::string::npos) << report;
    EXPECT_NE(report.find("SigIgn:\t0000000000000000"), std::string::npos) << report;
}

// A started program outlives the one that started it: it must hold none of its
// streams (a caller reading the program's output through a pipe would wait
// for the started one's end too) nor keep its working folder busy.
TEST_F(StartedProgramTest, ItsStandardStreamsAreDevNullAndItWorksFromTheRoot) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int savedOut = ::dup(STDOUT_FILENO);
    ASSERT_GE(savedOut, 0);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    PosixProcessLauncher launcher;
    const bool started = launcher.StartDetached(
        {"/bin/sh", "-c",
         "seen=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2) "
         "$(pwd)\"; echo \"$seen\" > \"$1.part\"; mv \"$1.part\" \"$1\"",
         "sh", output});
    std::filesystem::current_path(here);
    ::dup2(savedOut, STDOUT_FILENO);
    ::close(savedOut);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ASSERT_TRUE(started);
    for (int i = 0; i < 500 && !std::filesystem::exists(output); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "/dev/null /dev/null /dev/null /\n");
}

}  // namespace
}  // namespace pricelet
