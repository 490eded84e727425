/*
 * Checks how the install-location helpers derive the installed copy, the startup folder and the
 * login shortcut from an executable path inside a temporary home, and when they report a
 * registration or a running installed copy. Each test writes an executable under the home's
 * portable folder through the fixture and passes its path to InstallPathsFor. It then adds or
 * shapes files to move the registration checks between states. Packaged and portable program kinds
 * are compared; the kind is read from folder write permission, asked in a forked unprivileged
 * child when the test runs as root. PathsEqual is driven through a table of spellings.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/install_location.h"
#include "support/temp_home.h"

namespace pricelet {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

class InstallLocationTest : public ::testing::Test {
  protected:
    // Writes an owner-executable file named name under portable/ in the temporary home and returns
    // its path, standing for a program run from an arbitrary folder.
    std::string Executable(const std::string& name) {
        return home.WriteFile("portable/" + name, "program", fs::perms::owner_all);
    }
    // Temporary home; the expected paths put data and config folders directly below its root.
    TempHome home;
};

TEST_F(InstallLocationTest, PathsFollowTheXdgFoldersAndTheExecutableName) {
    const auto paths = InstallPathsFor(Executable("pricelet"));
    const std::string root = home.Root().string();
    // The expected folders end with a separator while the file paths do not; the executable's own
    // file name names both the installed copy and the shortcut.
    EXPECT_EQ(paths.installFolder, root + "/data/pricelet-project/Pricelet/");
    EXPECT_EQ(paths.installedExecutable, root + "/data/pricelet-project/Pricelet/pricelet");
    EXPECT_EQ(paths.startupFolder, root + "/config/autostart/");
    EXPECT_EQ(paths.shortcutPath, root + "/config/autostart/pricelet.desktop");
}

TEST_F(InstallLocationTest, RegistrationStates) {
    const auto portable = InstallPathsFor(Executable("pricelet"));
    EXPECT_FALSE(IsStartupRegistered(portable));
    EXPECT_FALSE(IsRunningInstalledCopy(portable));

    // A login entry without the installed copy is no registration.
    home.WriteFile("config/autostart/pricelet.desktop", "[Desktop Entry]\n");
    // Registration needs both the shortcut file and the installed copy; only the shortcut exists
    // here.
    EXPECT_FALSE(IsStartupRegistered(portable));

    home.WriteFile("data/pricelet-project/Pricelet/pricelet", "program", fs::perms::owner_all);
    EXPECT_TRUE(IsStartupRegistered(portable));
    // Registered, but these paths were derived from the portable copy, so it is not the installed
    // copy that is running.
    EXPECT_FALSE(IsRunningInstalledCopy(portable));

    // Paths derived from the installed executable itself make it its own installed copy.
    const auto installed = InstallPathsFor(portable.installedExecutable);
    EXPECT_TRUE(IsStartupRegistered(installed));
    EXPECT_TRUE(IsRunningInstalledCopy(installed));
}

TEST_F(InstallLocationTest, ARenamedExecutableLooksForItsOwnName) {
    home.WriteFile("config/autostart/pricelet.desktop", "[Desktop Entry]\n");
    home.WriteFile("data/pricelet-project/Pricelet/pricelet", "program", fs::perms::owner_all);
    // Names come from the file name, so pricelet-old expects pricelet-old.desktop and the existing
    // pricelet entries do not count for it.
    const auto renamed = InstallPathsFor(Executable("pricelet-old"));
    EXPECT_EQ(fs::path(renamed.shortcutPath).filename(), "pricelet-old.desktop");
    EXPECT_FALSE(IsStartupRegistered(renamed));
}

TEST_F(InstallLocationTest, FoldersInPlaceOfFilesAreNoRegistration) {
    // A directory at the shortcut path must not count as the shortcut file.
    fs::create_directories(home.Root() / "config/autostart/pricelet.desktop");
    home.WriteFile("data/pricelet-project/Pricelet/pricelet", "program", fs::perms::owner_all);
    EXPECT_FALSE(IsStartupRegistered(InstallPathsFor(Executable("pricelet"))));
}

// A program the package manager keeps up to date is started at login as it is:
// a frozen copy of it would never get its upgrades.
TEST_F(InstallLocationTest, APackagedProgramIsItsOwnInstalledCopy) {
    const std::string packaged = Executable("pricelet");
    // With kPackaged the installed executable is the packaged file itself, while the shortcut
    // still goes to the user's autostart folder.
    const auto paths = InstallPathsFor(packaged, ProgramKind::kPackaged);
    const std::string root = home.Root().string();
    EXPECT_EQ(paths.installedExecutable, packaged);
    EXPECT_EQ(paths.shortcutPath, root + "/config/autostart/pricelet.desktop");
    EXPECT_TRUE(IsRunningInstalledCopy(paths));
    // The installed copy already exists, so registration hinges on the shortcut alone.
    EXPECT_FALSE(IsStartupRegistered(paths));
    home.WriteFile("config/autostart/pricelet.desktop", "[Desktop Entry]\n");
    EXPECT_TRUE(IsStartupRegistered(paths));

    // The same file treated as portable expects the usual copy under the data folder.
    const auto portable = InstallPathsFor(packaged, ProgramKind::kPortable);
    EXPECT_EQ(portable.installedExecutable, root + "/data/pricelet-project/Pricelet/pricelet");
    EXPECT_FALSE(IsRunningInstalledCopy(portable));
}

// Whether a program is packaged is read from its folder: one this user may not
// write (/usr/bin) is the package manager's. Asked as an ordinary user, since
// root may write anywhere.
TEST_F(InstallLocationTest, AProgramInAFolderTheUserCannotWriteIsPackaged) {
    const std::string portable = Executable("pricelet");
    const std::string shared =
        home.WriteFile("shared/bin/pricelet", "program", fs::perms::owner_all);
    // The home root (the empty suffix), portable, shared and shared/bin become 0755, so only their
    // owner may write.
    for (const char* folder : {"", "/portable", "/shared", "/shared/bin"}) {
        fs::permissions(home.Root().string() + folder,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
    }
    // portable is then made writable by all, so any user, including the child below, may write
    // there while shared/bin stays closed.
    fs::permissions(home.Root() / "portable", fs::perms::all);
    // Both answers are folded into one bool so that a forked child can report them through its
    // exit status.
    const auto ask = [&] {
        const bool portableSeenPortable = KindOfProgramAt(portable) == ProgramKind::kPortable;
        const bool sharedSeenPackaged = KindOfProgramAt(shared) == ProgramKind::kPackaged;
        return portableSeenPortable && sharedSeenPackaged;
    };
    // A runner that is not root is already an ordinary user and can ask directly.
    if (::geteuid() != 0) {
        EXPECT_TRUE(ask());
        return;
    }
    // As root every folder is writable, so the question is asked in a child that drops to uid and
    // gid 65534; the group is changed first because after setuid the process may no longer change
    // it.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Exit status 2 marks a failed drop of privileges, 1 a wrong answer and 0 success; the
        // parent expects 0.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        ::_exit(ask() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal does not count as exited, so the status check below would be
    // meaningless.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(InstallLocationTest, PathsEqualNormalisesLinksDotsCaseAndTrailingSeparator) {
    const std::string target = Executable("pricelet");
    const fs::path link = home.Root() / "link-to-portable";
    // A directory link lets the same file be reached under a second spelling.
    fs::create_directory_symlink(home.Root() / "portable", link);
    const std::string root = home.Root().string();

    struct Case {
        std::string first, second;
        // Per the table, case and a trailing separator compare equal even without normalising,
        // while the link and the dot segments only match when normalise is set.
        bool normalise, equal;
    };
    const Case cases[] = {
        {target, target, true, true},
        {target, root + "/PORTABLE/Pricelet", false, true},
        {target + "/", target, false, true},
        {target, (link / "pricelet").string(), true, true},
        {target, (link / "pricelet").string(), false, false},
        {target, root + "/portable/../portable/./pricelet", true, true},
        {target, root + "/portable/other", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathsEqual(c.first, c.second, c.normalise), c.equal)
            << c.first << " vs " << c.second << " normalise=" << c.normalise;
    }
}

}  // namespace
}  // namespace pricelet
