/*
 * Tests of ToggleStartupRegistration, which either registers the program to start at login or
 * removes that registration. Registering asks once, copies the running image (and a checked window
 * program) into the install folder, writes the login entry and starts the copy. Run from the
 * installed copy, the toggle unregisters without asking. AnsweringHost answers the question with a
 * fixed value and records it, and RecordingLauncher records argument lists instead of starting
 * anything. TempHome gives each test a throwaway home in which InstallPathsFor derives all paths
 * from the executable's location.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "desktop/build_identity.h"
#include "desktop/process_launcher.h"
#include "desktop/startup_registration.h"
#include "support/temp_home.h"
#include "window/startup_command.h"
#include "window/window_host.h"

namespace pricelet {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

// Only AskYesNo matters here. Every other host call does nothing.
class AnsweringHost final : public WindowHost {
  public:
    explicit AnsweringHost(bool answer) : answer(answer) {}
    bool IsVisible() const override { return false; }
    void Show() override {}
    void Hide() override {}
    void BringToFront() override {}
    void EndProgram() override {}
    void StartTimer() override {}
    void StopTimer() override {}
    void DueTimeChanged() override {}
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    bool answer;
    std::vector<std::string> questions;
};

class RecordingLauncher final : public ProcessLauncher {
  public:
    // It reports success without starting anything, so tests can check exactly what would have
    // been launched.
    bool StartDetached(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return true;
    }
    std::vector<std::vector<std::string>> started;
};

// Collects every path below `root`. Comparing two such sets finds any file or folder that was
// added or removed, though not a change of content.
std::set<std::string> TreeBelow(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(entry.path().string());
    }
    return entries;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StartupRegistrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        executable =
            home.WriteFile("portable/pricelet", "#!/bin/sh\nexit 0\n", fs::perms::owner_all);
        paths = InstallPathsFor(executable);
    }
    TempHome home;
    std::string executable;
    InstallPaths paths;
    RecordingLauncher launcher;
};

TEST_F(StartupRegistrationTest, AnsweringNoChangesNothingOnDisk) {
    const auto before = TreeBelow(home.Root());
    AnsweringHost host(false);
    // Answering no returns false after exactly one question, and leaves the home tree and the
    // launcher untouched.
    EXPECT_FALSE(ToggleStartupRegistration(host, launcher, paths));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(TreeBelow(home.Root()), before);
    EXPECT_TRUE(launcher.started.empty());
}

TEST_F(StartupRegistrationTest, RegisteringCopiesWritesTheEntryAndStartsTheCopy) {
    AnsweringHost host(true);
    ASSERT_TRUE(ToggleStartupRegistration(host, launcher, paths));

    ASSERT_EQ(host.questions.size(), 1u);
    // The question must match exactly, with the installed executable's path spliced in.
    EXPECT_EQ(host.questions[0], "スタートアップ登録を行いますか？\nファイルは" +
                                     paths.installedExecutable +
                                     "にコピーされます。\n完了後アプリケーションを再起動します。");
    EXPECT_EQ(ReadAll(paths.installedExecutable), ReadAll(executable));
    EXPECT_EQ(::access(paths.installedExecutable.c_str(), X_OK), 0);
    EXPECT_TRUE(IsStartupRegistered(paths));
    ASSERT_EQ(launcher.started.size(), 1u);
    // Only the copy is started, with no arguments.
    EXPECT_EQ(launcher.started[0], std::vector<std::string>{paths.installedExecutable});

    const std::string command =
        "desktop-file-validate '" + paths.shortcutPath + "' >/dev/null 2>&1";
    // The entry must pass desktop-file-validate, which must be installed for this test. Its output
    // is silenced, only its exit status counts, and the entry is printed on failure.
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(paths.shortcutPath);
}

// The installed copy shows its window with the window program beside it, as the
// portable program does: without it, a start at login could never open the
// window.
TEST_F(StartupRegistrationTest, RegisteringCopiesTheWindowProgramBesideTheCopy) {
    const std::string window = home.WriteFile(
        "portable/pricelet-window", "#!/bin/sh\n# " + std::string(BuildIdentity()) + "\nexit 1\n",
        fs::perms::owner_all);
    // SetUp computed the paths before the window program existed, so they are computed again.
    paths = InstallPathsFor(executable);
    AnsweringHost host(true);
    ASSERT_TRUE(ToggleStartupRegistration(host, launcher, paths));
    // installFolder ends in a separator, since the name is appended directly.
    const std::string installedWindow = paths.installFolder + "pricelet-window";
    EXPECT_EQ(ReadAll(installedWindow), ReadAll(window));
    EXPECT_EQ(::access(installedWindow.c_str(), X_OK), 0);
}

// The window program lands in the user's own folder, where the program trusts
// whatever it finds: only one the program would start where it lies, and only
// its own build's, is taken; any other refuses the registration before anything
// is written.
TEST_F(StartupRegistrationTest, OnlyATrustedWindowProgramOfTheSameBuildIsCopied) {
    const std::string ours = "#!/bin/sh\n# " + std::string(BuildIdentity()) + "\nexit 1\n";
    // The identity split over the edge of the first megabyte read.
    const std::string large =
        std::string((1 << 20) - 7, 'x') + std::string(BuildIdentity()) + std::string(5000, 'y');
    using fs::perms;
    // A window program is copied only if it carries this build's identity, nobody but the owner
    // may write it, and its folder is writable only by the owner.
    const struct {
        const char* name;
        std::string content;
        perms mode;
        perms folderMode;  // of the folder beside the program
        bool copied;
    } cases[] = {
        {"this build's", ours, perms::owner_all, perms::owner_all, true},
        {"this build's, large", large, perms::owner_all, perms::owner_all, true},
        {"another build's", "#!/bin/sh\n# pricelet-build:0000\nexit 1\n", perms::owner_all,
         perms::owner_all, false},
        {"nothing that says", "#!/bin/sh\nexit 1\n", perms::owner_all, perms::owner_all, false},
        {"others may write it", ours, perms::owner_all | perms::others_write, perms::owner_all,
         false},
        {"others may write its folder", ours, perms::owner_all,
         perms::owner_all | perms::group_all | perms::others_all, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home per case keeps earlier installs from affecting later cases.
        TempHome caseHome;
        const std::string program =
            caseHome.WriteFile("portable/pricelet", "#!/bin/sh\nexit 0\n", perms::owner_all);
        caseHome.WriteFile("portable/pricelet-window", c.content, perms::owner_all);
        fs::permissions(caseHome.Root() / "portable/pricelet-window", c.mode);
        fs::permissions(caseHome.Root() / "portable", c.folderMode);
        const InstallPaths casePaths = InstallPathsFor(program);
        // The window program is found even in the refused cases, so the refusal comes from the
        // check during registration, not from the path lookup.
        ASSERT_FALSE(casePaths.windowProgram.empty());
        RecordingLauncher caseLauncher;
        AnsweringHost host(true);
        EXPECT_EQ(ToggleStartupRegistration(host, caseLauncher, casePaths), c.copied);
        const std::string installedWindow = casePaths.installFolder + "pricelet-window";
        if (c.copied) {
            EXPECT_EQ(ReadAll(installedWindow), c.content);
            EXPECT_TRUE(IsStartupRegistered(casePaths));
        } else {
            // On refusal nothing at all is installed or started, not even the main copy or the
            // entry.
            EXPECT_FALSE(fs::exists(installedWindow));
            EXPECT_FALSE(fs::exists(casePaths.installedExecutable));
            EXPECT_FALSE(fs::exists(casePaths.shortcutPath));
            EXPECT_TRUE(caseLauncher.started.empty());
        }
        fs::permissions(caseHome.Root() / "portable", perms::owner_all);
    }
}

TEST_F(StartupRegistrationTest, TheInstalledCopyUnregistersWithoutAsking) {
    AnsweringHost yes(true);
    ASSERT_TRUE(ToggleStartupRegistration(yes, launcher, paths));
    // Paths derived from the installed executable mark a run of the installed copy.
    const auto installed = InstallPathsFor(paths.installedExecutable);

    AnsweringHost untouched(false);
    EXPECT_TRUE(ToggleStartupRegistration(untouched, launcher, installed));
    EXPECT_TRUE(untouched.questions.empty());
    EXPECT_FALSE(IsStartupRegistered(installed));
    // Unregistering removes only the entry.
    EXPECT_TRUE(fs::exists(installed.installedExecutable));  // the copy stays

    // Registering again from the installed copy asks, skips the copy, restores the entry.
    AnsweringHost again(true);
    EXPECT_TRUE(ToggleStartupRegistration(again, launcher, installed));
    EXPECT_EQ(again.questions.size(), 1u);
    EXPECT_TRUE(IsStartupRegistered(installed));
}

TEST_F(StartupRegistrationTest, ACopyThatCannotBeMadeEndsTheCommand) {
    // Removing the image the copy is taken from makes the copy fail. The command then returns
    // false before writing the entry or starting anything.
    fs::remove(paths.image);
    AnsweringHost host(true);
    EXPECT_FALSE(ToggleStartupRegistration(host, launcher, paths));
    EXPECT_FALSE(fs::exists(paths.shortcutPath));
    EXPECT_TRUE(launcher.started.empty());
}

// A packaged program is registered as it is: no copy, a login entry that starts
// the packaged program, which then counts as the installed copy.
TEST_F(StartupRegistrationTest, APackagedProgramRegistersItselfWithoutACopy) {
    const auto packaged = InstallPathsFor(executable, ProgramKind::kPackaged);
    AnsweringHost host(true);
    ASSERT_TRUE(ToggleStartupRegistration(host, launcher, packaged));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].find("コピー"), std::string::npos) << host.questions[0];
    EXPECT_FALSE(fs::exists(home.Root() / "data/pricelet-project")) << "nothing is copied";
    // The entry starts the packaged executable itself.
    EXPECT_NE(ReadAll(packaged.shortcutPath).find("Exec=" + executable + "\n"), std::string::npos)
        << ReadAll(packaged.shortcutPath);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0], std::vector<std::string>{executable});
    EXPECT_TRUE(IsStartupRegistered(packaged));
    EXPECT_TRUE(IsRunningInstalledCopy(packaged));

    // Started at login it is the installed copy: the command unregisters.
    AnsweringHost untouched(false);
    EXPECT_TRUE(ToggleStartupRegistration(untouched, launcher, packaged));
    EXPECT_TRUE(untouched.questions.empty());
    EXPECT_FALSE(fs::exists(packaged.shortcutPath));
    EXPECT_TRUE(fs::exists(executable));
}

// The copy is taken from the image the process runs, which stays what it was
// even when the file at the program's path has been replaced or removed since.
TEST_F(StartupRegistrationTest, TheCopyIsTakenFromTheRunningImage) {
    // The image is a different file from `executable`, which is removed. The installed copy
    // holding "exit 3" shows that it came from `image`.
    paths.image =
        home.WriteFile("image-of-the-process", "#!/bin/sh\nexit 3\n", fs::perms::owner_all);
    fs::remove(executable);
    AnsweringHost host(true);
    ASSERT_TRUE(ToggleStartupRegistration(host, launcher, paths));
    EXPECT_EQ(ReadAll(paths.installedExecutable), "#!/bin/sh\nexit 3\n");
    EXPECT_EQ(::access(paths.installedExecutable.c_str(), X_OK), 0);
}

TEST(PosixProcessLauncher, StartsAProgramAndReportsOneThatCannotStart) {
    TempHome home;
    const fs::path marker = home.Root() / "started";
    PosixProcessLauncher launcher;
    // A real start of "touch" with the marker's path.
    ASSERT_TRUE(launcher.StartDetached({"touch", marker.string()}));
    // The detached child may run after the call returns, so the test waits up to 200 × 10 ms = 2 s
    // for the marker.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) {
        ::usleep(10000);
    }
    EXPECT_TRUE(fs::exists(marker));
    // A program that does not exist is reported as a failure to the caller, and so is an empty
    // argument list.
    EXPECT_FALSE(launcher.StartDetached({(home.Root() / "missing-program").string()}));
    EXPECT_FALSE(launcher.StartDetached({}));
}

}  // namespace
}  // namespace pricelet
