/*
 * Checks RemoveAbandonedReplacements, which deletes leftover temporaries of a settings file's
 * replacement and returns how many it removed. A leftover is a plain file named with a point, the
 * file's name, a point and six letters or digits, and older than the given age. When the settings
 * path is a link, the sweep looks in the target's folder under the target's name, and the link
 * itself survives ReplaceWholeFile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/whole_file.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

namespace fs = std::filesystem;

// One file to plant: its name, whether its time is set five minutes back, and whether the sweep
// must remove it.
struct LeftoverCase {
    const char* name;
    bool old;
    bool removed;
};

// What a cut replacement of "Pricelet.ini" leaves is ".Pricelet.ini." and six
// letters or digits; nothing else in the folder is touched, nor a young one.
TEST(RemoveAbandonedReplacements, TakesOnlyOldTemporariesOfThatFile) {
    // Only the first two go: young1 matches but is too new, and the rest have five or seven
    // characters, a dash, another name or no leading point.
    const LeftoverCase cases[] = {
        {".Pricelet.ini.a1B2c3", true, true},   {".Pricelet.ini.ZZZZZZ", true, true},
        {".Pricelet.ini.young1", false, false}, {".Pricelet.ini.abcde", true, false},
        {".Pricelet.ini.abcdefg", true, false}, {".Pricelet.ini.abc-ef", true, false},
        {".Pricelet.ini.bak123x", true, false}, {".Other.ini.abcdef", true, false},
        {"Pricelet.ini.abcdef", true, false},   {"Pricelet.ini", true, false},
    };
    testing::TempDir temp;
    const auto now = fs::file_time_type::clock::now();
    for (const LeftoverCase& c : cases) {
        // Each file gets some content first and then its age, now or five minutes ago.
        std::ofstream(temp.File(c.name)) << "[Setting]\n";
        fs::last_write_time(temp.File(c.name), c.old ? now - std::chrono::minutes(5) : now);
    }
    // A folder with a matching name is not a leftover.
    fs::create_directory(temp.File(".Pricelet.ini.folder"));
    fs::last_write_time(temp.File(".Pricelet.ini.folder"), now - std::chrono::minutes(5));

    // With a one-minute age exactly the two old matching files are removed, and the matching
    // folder stays.
    EXPECT_EQ(RemoveAbandonedReplacements(temp.File("Pricelet.ini"), std::chrono::minutes(1)), 2);
    for (const LeftoverCase& c : cases) {
        EXPECT_EQ(fs::exists(temp.File(c.name)), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(temp.File(".Pricelet.ini.folder")));
}

TEST(RemoveAbandonedReplacements, FollowsALinkToTheFolderItsReplacementsUse) {
    testing::TempDir temp;
    fs::create_directory(temp.File("real"));
    std::ofstream(temp.File("real/settings.ini")) << "[Setting]\n";
    fs::create_symlink(temp.File("real/settings.ini"), temp.File("Pricelet.ini"));
    // Replacing through the link must succeed before the leftover is planted.
    ASSERT_TRUE(ReplaceWholeFile(temp.File("Pricelet.ini"), "[Setting]\nKey=1\n"));
    // The leftover is named after the target, settings.ini, and lies in the target's folder, not
    // beside the link.
    std::ofstream(temp.File("real/.settings.ini.abc123")) << "cut";
    fs::last_write_time(temp.File("real/.settings.ini.abc123"),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));

    EXPECT_EQ(RemoveAbandonedReplacements(temp.File("Pricelet.ini"), std::chrono::minutes(1)), 1);
    EXPECT_FALSE(fs::exists(temp.File("real/.settings.ini.abc123")));
    EXPECT_TRUE(fs::is_symlink(temp.File("Pricelet.ini")));
}

TEST(RemoveAbandonedReplacements, AFolderThatIsNotThereRemovesNothing) {
    testing::TempDir temp;
    EXPECT_EQ(
        RemoveAbandonedReplacements(temp.File("missing/Pricelet.ini"), std::chrono::seconds(0)), 0);
    // An empty path removes nothing too, even with zero age.
    EXPECT_EQ(RemoveAbandonedReplacements("", std::chrono::seconds(0)), 0);
}

}  // namespace
}  // namespace pricelet
