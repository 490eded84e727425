// The window process as the program starts and ends it, with a fake window
// program that speaks the channel: the program runs the window program it
// opened at its start whatever has since replaced the file, ends a stopped
// window process with itself, and notices a window process that died while
// its channel lived on.
#include "window/qt/window_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

namespace protocol = window_protocol;

constexpr int kWaitMs = 10000;

// The fake window program, copied where the program's own would be: beside a
// program in a folder of the test's.
class WindowProgramCopy {
  public:
    WindowProgramCopy() {
        std::filesystem::copy_file(PRICELET_FAKE_WINDOW_PROGRAM, WindowPath());
        std::filesystem::permissions(WindowPath(), std::filesystem::perms(0755));
    }
    std::string ProgramPath() const { return folder.File("pricelet"); }
    std::string WindowPath() const { return folder.File("pricelet-window"); }
    // What a package upgrade does: a new file renamed over the old one.
    void ReplaceWith(const std::string& content) const {
        const std::string next = folder.File("pricelet-window.new");
        std::ofstream(next) << content;
        std::filesystem::permissions(next, std::filesystem::perms(0755));
        std::filesystem::rename(next, WindowPath());
    }

  private:
    testing::TempDir folder;
};

bool Gone(qint64 pid) {
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

TEST(WindowProcess, RunsTheWindowProgramItOpenedAtItsStartAfterTheFileWasReplaced) {
    WindowProgramCopy files;
    WindowProcess process(OpenWindowProgram(QString::fromStdString(files.ProgramPath()), getuid()),
                          {});
    // The upgrade's window program would speak another build; here it ends at once.
    files.ReplaceWith("#!/bin/sh\nexit 7\n");
    std::vector<std::string> received;
    QObject::connect(&process, &WindowLink::received, [&received](const protocol::ToProgram& m) {
        received.emplace_back(protocol::OpOf(m));
    });
    QSignalSpy ended(&process, &WindowLink::ended);
    ASSERT_TRUE(process.Start());
    process.Send(protocol::Begin{protocol::kVersion, std::string(protocol::BuildIdentity()), {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty() || !ended.isEmpty(); }, kWaitMs));
    EXPECT_EQ(received, std::vector<std::string>{"state"}) << "the replaced file was run";
    process.Stop();
}

TEST(WindowProcess, NoWindowProgramIsRunThatTheTrustRuleRefuses) {
    WindowProgramCopy files;
    std::filesystem::permissions(files.WindowPath(), std::filesystem::perms(0777));
    WindowProcess process(OpenWindowProgram(QString::fromStdString(files.ProgramPath()), getuid()),
                          {});
    EXPECT_FALSE(process.Start());
}

// A window process that stops answering (SIGSTOP) cannot take the quit nor the
// parent-death signal: the program's end kills it after the grace.
TEST(WindowProcess, AStoppedWindowProcessIsGoneOnceTheProgramHasEnded) {
    WindowProgramCopy files;
    qint64 pid = 0;
    QElapsedTimer ending;
    {
        WindowProcess process(
            OpenWindowProgram(QString::fromStdString(files.ProgramPath()), getuid()), {});
        ASSERT_TRUE(process.Start());
        pid = process.ProcessId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
        ending.start();
    }
    EXPECT_TRUE(Gone(pid)) << "a stopped window process outlived the program";
    EXPECT_LT(ending.elapsed(), WindowProcess::kQuitWaitMs + 2000);
}

// The window process died, but its end of the channel lives on in a child of
// its: the program knows it ended all the same.
TEST(WindowProcess, AWindowProcessThatDiedIsNoticedWhileItsChannelLivesOn) {
    WindowProgramCopy files;
    testing::ScopedEnv mode("PRICELET_FAKE_WINDOW", "orphan");
    WindowProcess process(OpenWindowProgram(QString::fromStdString(files.ProgramPath()), getuid()),
                          {});
    QSignalSpy ended(&process, &WindowLink::ended);
    ASSERT_TRUE(process.Start());
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return !ended.isEmpty(); }, kWaitMs));
    EXPECT_FALSE(ended.front().front().toBool()) << "not asked to end";
    EXPECT_FALSE(process.Running());
}

}  // namespace
}  // namespace pricelet
