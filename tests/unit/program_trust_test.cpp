/*
 * Tests two checks on a program file before it is run. MayRunProgram decides from a lookup that
 * gives each path's owner and mode, so the first test can describe a whole tree in memory.
 * TrustedProgramFile does the same on the real file system and gives back the path the link
 * resolves to. The first test changes or removes one entry of a sound tree per case and checks the
 * verdict both for the user and for uid 0. The second builds a real folder and a link, then
 * changes permissions between calls.
 */
#include "desktop/program_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/temp_dir.h"

namespace pricelet {
namespace {

constexpr unsigned kUser = 1000;
constexpr unsigned kOther = 1001;

// The mode is built the way st_mode holds it, file type bits OR'd with permission bits, so
// Folder(kUser, 0755) gives S_IFDIR | 0755.
FileFacts Folder(unsigned uid, unsigned permissions) {
    return {uid, S_IFDIR | permissions};
}
FileFacts File(unsigned uid, unsigned permissions) {
    return {uid, S_IFREG | permissions};
}

TEST(ProgramTrust, OnlyAFileNobodyElseCanHavePutThereIsRun) {
    const std::string program = "/home/u/build/feed/pricelet-feed";
    // Every folder from the root down to the program, plus the file itself: the tree in which the
    // user may run it, and the starting point of each case.
    const std::map<std::string, FileFacts> sound = {
        {"/", Folder(0, 0755)},
        {"/home", Folder(0, 0755)},
        {"/home/u", Folder(kUser, 0700)},
        {"/home/u/build", Folder(kUser, 0755)},
        {"/home/u/build/feed", Folder(kUser, 0755)},
        {program, File(kUser, 0755)},
    };
    const struct {
        const char* name;
        std::string path;  // the file changed, "" for none
        // With a non-empty path and no facts, the path's entry is erased, so looking it up fails.
        std::optional<FileFacts> facts;
        bool runs;
    } cases[] = {
        {"the user's own build", "", std::nullopt, true},
        {"root's file in the user's folder", program, File(0, 0755), true},
        {"the file is another user's", program, File(kOther, 0755), false},
        {"others may write the file", program, File(kUser, 0757), false},
        {"its group may write it", program, File(kUser, 0775), false},
        {"not executable", program, File(kUser, 0644), false},
        {"a folder on the way is another user's", "/home/u/build", Folder(kOther, 0755), false},
        {"a world-writable folder without sticky bit", "/home/u/build", Folder(kUser, 0777), false},
        {"a sticky world-writable folder, as /tmp", "/home", Folder(0, 01777), true},
        {"a sticky folder of another user's", "/home", Folder(kOther, 01777), false},
        {"a group-writable root folder", "/home", Folder(0, 0775), false},
        {"a folder on the way is no folder", "/home/u", File(kUser, 0755), false},
        {"the file is a folder", program, Folder(kUser, 0755), false},
        {"a folder cannot be looked at", "/home/u/build", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so exactly one entry differs from the sound tree.
        std::map<std::string, FileFacts> tree = sound;
        if (!c.path.empty()) {
            if (c.facts) {
                tree[c.path] = *c.facts;
            } else {
                tree.erase(c.path);
            }
        }
        // A path missing from the tree gives nullopt, as a failed lstat does in the real lookup
        // below.
        const auto factsOf = [&tree](const std::string& path) -> std::optional<FileFacts> {
            const auto found = tree.find(path);
            return found == tree.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(MayRunProgram(program, kUser, factsOf), c.runs);
        // Root, running a program that found its feed in a user's build,
        // never runs it: that user could have put anything there.
        EXPECT_FALSE(MayRunProgram(program, 0, factsOf));
    }
    // A relative path is refused even when every lookup reports a root-owned 0755 folder.
    EXPECT_FALSE(MayRunProgram("relative/pricelet-feed", kUser,
                               [](const std::string&) { return std::optional(Folder(0, 0755)); }));
}

// On the real file system, through a link: the file the link leads to is the
// one judged and the one to start.
TEST(ProgramTrust, AWritableFolderOnTheRealFileSystemIsRefused) {
    testing::TempDir temp;
    const auto folder = temp.Path() / "build";
    std::filesystem::create_directory(folder);
    const std::string program = (folder / "pricelet-feed").string();
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    const std::string link = temp.File("feed-link");
    std::filesystem::create_symlink(program, link);
    const unsigned uid = ::getuid();

    // The verdict is taken on the resolved path, because the link's own folder is not the one the
    // program lives in.
    const auto canonical = std::filesystem::canonical(program).string();
    // Whatever lies above the temporary folder on this machine must pass too.
    if (!MayRunProgram(canonical, uid, [](const std::string& at) -> std::optional<FileFacts> {
            struct stat facts {};
            // lstat does not follow a link, so a link on the way is judged as itself and not as
            // what it points to.
            if (::lstat(at.c_str(), &facts) != 0) {
                return std::nullopt;
            }
            return FileFacts{facts.st_uid, facts.st_mode};
        })) {
        GTEST_SKIP() << "the temporary folder itself lies in a folder others may write";
    }
    // Through the link, the trusted file is the canonical target path.
    EXPECT_EQ(TrustedProgramFile(link, uid), canonical);
    ::chmod(folder.c_str(), 0777);
    // Mode 0777 makes the folder world-writable without the sticky bit, so the same link is
    // refused.
    EXPECT_EQ(TrustedProgramFile(link, uid), std::nullopt);
    ::chmod(folder.c_str(), 0755);
    ::chmod(program.c_str(), 0777);
    // With the folder back to 0755, a program file that others may write is refused.
    EXPECT_EQ(TrustedProgramFile(link, uid), std::nullopt);
    // A path that does not exist gives nullopt.
    EXPECT_EQ(TrustedProgramFile(temp.File("missing"), uid), std::nullopt);
}

}  // namespace
}  // namespace pricelet
