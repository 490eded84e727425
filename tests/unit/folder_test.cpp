#include "common/folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_home.h"

namespace pricelet {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

TEST(EnsureFolder, CreatesMissingLevelsAndRefusesWhatItCannotPlace) {
    TempHome home;
    const std::string deep = (home.Root() / "a/b/c").string() + "/";
    EXPECT_TRUE(EnsureFolder(deep));
    EXPECT_TRUE(fs::is_directory(home.Root() / "a/b/c"));
    EXPECT_TRUE(EnsureFolder(""));
    EXPECT_FALSE(EnsureFolder("no-separator-and-no-such-folder"));
    const std::string file = home.WriteFile("plain-file", "x");
    EXPECT_FALSE(EnsureFolder(file + "/below"));
}
// However open the umask, a folder made for the program's files is writable by
// its owner only, as are the levels made above it; a folder that was there keeps
// its permissions.
TEST(EnsureFolder, NewFoldersAreWritableByTheirOwnerOnly) {
    TempHome home;
    fs::create_directory(home.Root() / "open");
    fs::permissions(home.Root() / "open", fs::perms::all);
    const mode_t previous = ::umask(0);
    const bool made = EnsureFolder((home.Root() / "open/made/deeper").string());
    ::umask(previous);
    ASSERT_TRUE(made);
    const auto writableByOthers = fs::perms::group_write | fs::perms::others_write;
    for (const char* level : {"open/made", "open/made/deeper"}) {
        const auto permissions = fs::status(home.Root() / level).permissions();
        EXPECT_EQ(permissions & writableByOthers, fs::perms::none) << level;
        EXPECT_NE(permissions & fs::perms::owner_all, fs::perms::none) << level;
    }
    EXPECT_EQ(fs::status(home.Root() / "open").permissions(), fs::perms::all);
}

}  // namespace
}  // namespace pricelet
