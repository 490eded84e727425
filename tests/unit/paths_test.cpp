/*
 * Tests the path helpers: SplitPath into drive, folder, name and extension; the FolderOf,
 * FileNameOf and BaseNameOf shortcuts; adding and removing one trailing separator; ModulePath; and
 * SpecialFolderPath, which builds per-user folders from the XDG variables or HOME and creates
 * them. The split cases take both slash and backslash as separators and a drive letter as a
 * prefix, and an empty path stands for the running program. ScopedEnv and TempDir give the folder
 * tests their own environment values and directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "common/paths.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

struct SplitCase {
    const char* path;
    PathParts parts;
};

// PrintTo lets gtest name a failing parameter by its quoted path instead of dumping the struct's
// bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << "\"" << c.path << "\"";
}

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsLikeTheCRuntime) {
    const SplitCase& c = GetParam();
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.parts.drive) << c.path;
    EXPECT_EQ(parts.folder, c.parts.folder) << c.path;
    EXPECT_EQ(parts.name, c.parts.name) << c.path;
    EXPECT_EQ(parts.extension, c.parts.extension) << c.path;
}

// Worked: in file.tar.gz the extension starts at the last dot, leaving the name file.tar; a dot in
// a folder such as a.b gives no extension; and .bashrc is taken as all extension with an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPathTest,
    ::testing::Values(
        SplitCase{"/opt/pricelet/Pricelet.ini", {"", "/opt/pricelet/", "Pricelet", ".ini"}},
        SplitCase{"C:\\Users\\a\\Pricelet.exe", {"C:", "\\Users\\a\\", "Pricelet", ".exe"}},
        SplitCase{"/mixed\\seps/file.tar.gz", {"", "/mixed\\seps/", "file.tar", ".gz"}},
        SplitCase{"/a.b/noext", {"", "/a.b/", "noext", ""}},
        SplitCase{"/home/u/.bashrc", {"", "/home/u/", "", ".bashrc"}},
        SplitCase{"/home/u/", {"", "/home/u/", "", ""}},
        SplitCase{"name.txt", {"", "", "name", ".txt"}}));

TEST(ModulePath, IsThisTestProgram) {
    const std::string path = ModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // filesystem::equivalent compares the files themselves, so the check holds even though
    // /proc/self/exe is a link to the program.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(SplitPath, EmptyPathStandsForTheExecutable) {
    const PathParts self = SplitPath(ModulePath());
    const PathParts empty = SplitPath("");
    EXPECT_EQ(empty.folder, self.folder);
    EXPECT_EQ(empty.name, self.name);
    EXPECT_EQ(FolderOf(""), self.folder);
    EXPECT_EQ(FileNameOf(""), self.name + self.extension);
    EXPECT_EQ(BaseNameOf(""), self.name);
}

struct NameCase {
    const char* path;
    const char* folder;
    const char* fileName;
    const char* baseName;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << "\"" << c.path << "\"";
}

class PathNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathNamesTest, TakesThePartsApart) {
    const NameCase& c = GetParam();
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.fileName) << c.path;
    EXPECT_EQ(BaseNameOf(c.path), c.baseName) << c.path;
}

// The root alone keeps "/" as its folder, with empty file and base names.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathNamesTest,
    ::testing::Values(NameCase{"/opt/p/Pricelet.ini", "/opt/p/", "Pricelet.ini", "Pricelet"},
                      // one trailing separator is dropped before the folder is taken
                      NameCase{"/opt/p/", "/opt/", "", ""},
                      NameCase{"C:\\a\\b\\", "C:\\a\\", "", ""},
                      NameCase{"Pricelet", "", "Pricelet", "Pricelet"},
                      NameCase{"/", "/", "", ""}));

TEST(TrailingSeparator, AddsAndRemovesOne) {
    EXPECT_EQ(AddTrailingBackslash("/opt/p"), "/opt/p/");
    EXPECT_EQ(AddTrailingBackslash("/opt/p/"), "/opt/p/");
    EXPECT_EQ(AddTrailingBackslash("C:\\p\\"), "C:\\p\\");
    // An empty path stays empty rather than becoming a bare separator.
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(RemoveTrailingBackslash("/opt/p/"), "/opt/p");
    // Only one separator goes per call, so a doubled one leaves one behind.
    EXPECT_EQ(RemoveTrailingBackslash("/opt/p//"), "/opt/p/");
    EXPECT_EQ(RemoveTrailingBackslash("C:\\p\\"), "C:\\p");
    EXPECT_EQ(RemoveTrailingBackslash("/opt/p"), "/opt/p");
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
}

TEST(SpecialFolderPath, UsesAbsoluteXdgVariablesAndCreatesTheFolder) {
    const testing::TempDir temp;
    const std::string data = temp.File("data");
    const std::string config = temp.File("config");
    const testing::ScopedEnv dataHome("XDG_DATA_HOME", data);
    const testing::ScopedEnv configHome("XDG_CONFIG_HOME", config);

    // Absolute XDG values come back unchanged, and kStartup is the autostart folder under the
    // config folder, which the call creates.
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), data);
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kConfig), config);
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kStartup), config + "/autostart");
    EXPECT_TRUE(std::filesystem::is_directory(config + "/autostart"));
}

TEST(SpecialFolderPath, FallsBackToHomeForMissingOrRelativeVariables) {
    const testing::TempDir temp;
    const std::string home = temp.Path().string();
    const testing::ScopedEnv homeVar("HOME", home);
    // A relative XDG_DATA_HOME is passed over in favour of HOME/.local/share, and nothing named
    // after it may be created in the working directory, as the last check requires.
    const testing::ScopedEnv dataHome("XDG_DATA_HOME", "relative/data");
    // An unset XDG_CONFIG_HOME falls back to HOME/.config.
    const testing::ScopedEnv configHome("XDG_CONFIG_HOME", std::nullopt);

    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), home + "/.local/share");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kStartup), home + "/.config/autostart");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kConfig), home + "/.config");
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(SpecialFolderPath, EmptyWhenTheFolderCannotBeMade) {
    const testing::TempDir temp;
    const std::string blocker = temp.File("file");
    {
        std::FILE* f = std::fopen(blocker.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A regular file where a parent folder must go makes creation fail, and SpecialFolderPath then
    // gives an empty string.
    const testing::ScopedEnv dataHome("XDG_DATA_HOME", blocker + "/below");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), "");
}

}  // namespace
}  // namespace pricelet
