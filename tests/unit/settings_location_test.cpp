/*
 * Tests of SettingsFilePath, which decides where the settings file lives from the executable's
 * folder. It returns "Pricelet.ini" beside the program when that folder's ownership and mode allow
 * only the user to change it. Otherwise it returns Pricelet/Pricelet.ini under XDG_CONFIG_HOME.
 * The fixture points that variable into a temporary folder and creates the program folder whose
 * mode each case sets.
 */
#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

namespace fs = std::filesystem;

// The executable's folder holds the settings only when nobody but the user can
// change what is in it; otherwise another user could plant a link or a file of
// their own where the program reads and writes its settings.
class SettingsLocationTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order (temp, config, programFolder), so programFolder
    // is already set when the constructor body creates it.
    SettingsLocationTest() { fs::create_directories(programFolder); }
    std::string ConfigFile() const { return temp.File("config") + "/Pricelet/Pricelet.ini"; }
    std::string BesideProgram() const { return programFolder + "/Pricelet.ini"; }

    testing::TempDir temp;
    // XDG_CONFIG_HOME points into the temporary folder for the fixture's lifetime, which makes the
    // fallback path predictable.
    testing::ScopedEnv config{"XDG_CONFIG_HOME", temp.File("config")};
    std::string programFolder = temp.File("program");
};

struct FolderCase {
    const char* name;
    mode_t mode;
    bool beside;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFolderModeTest : public SettingsLocationTest,
                               public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SettingsFolderModeTest, BesideTheProgramOnlyInAFolderOnlyTheUserMayChange) {
    ASSERT_EQ(::chmod(programFolder.c_str(), GetParam().mode), 0);
    // The folder is passed with a trailing separator, and the result is that folder with
    // "Pricelet.ini" appended.
    EXPECT_EQ(SettingsFilePath(programFolder + "/"),
              GetParam().beside ? BesideProgram() : ConfigFile());
}

// Modes 0700 and 0755 keep the settings beside the program. Group-writable, world-writable and
// sticky world-writable folders fall back, and so does the read-only 0555.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsFolderModeTest,
                         ::testing::Values(FolderCase{"Private", 0700, true},
                                           FolderCase{"ReadableByAll", 0755, true},
                                           FolderCase{"GroupWritable", 0775, false},
                                           FolderCase{"WritableByAll", 0777, false},
                                           FolderCase{"SharedLikeTmp", 01777, false},
                                           FolderCase{"ReadOnly", 0555, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsLocationTest, NotBesideTheProgramInAFolderOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    // Only the owner changes here. Mode 0755 is accepted for the user's own folder, so ownership
    // alone must send the settings to the config folder.
    ASSERT_EQ(::chown(programFolder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(programFolder.c_str(), 0755), 0);
    EXPECT_EQ(SettingsFilePath(programFolder + "/"), ConfigFile());
}

}  // namespace
}  // namespace pricelet
