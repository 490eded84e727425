/*
 * Tests ChooseInstanceFolder, which picks the folder where running instances meet, from a runtime,
 * a temporary and a home place built inside a temporary directory. The fixture creates the three
 * places with runtime 0700, temporary sticky 01777 and home 0755. Each test then spoils some of
 * them before asking. Parameterised cases plant an open folder, a symlink or a plain file where
 * the per-user temporary folder would go. They expect a private folder under home that the next
 * call chooses again.
 */
#include "app/instance_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace pricelet {
namespace {

namespace fs = std::filesystem;

// Uses lstat so a symlink reports its own mode rather than its target's; a missing path yields 0,
// which no S_ISDIR check accepts.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Where a start looks for the others: the private runtime folder, else a folder
// of its own in the temporary folder, else one under the home folder. A place
// another user could have prepared is passed over, never used and never given
// up on: instances must always be able to meet.
class InstanceFolderTest : public ::testing::Test {
  protected:
    // All three places are made 0700 first, then temporary is opened to sticky world-writable and
    // home to 0755.
    InstanceFolderTest() {
        for (const std::string& place : {runtime, temporary, home}) {
            fs::create_directories(place);
            ::chmod(place.c_str(), 0700);
        }
        ::chmod(temporary.c_str(), 01777);
        ::chmod(home.c_str(), 0755);
    }
    // The order is runtime, then temporary, then home.
    InstanceFolderPlaces Places() const { return {runtime, temporary, home}; }
    std::string OwnTemporary() const {
        // Per-user folder named with the real uid, for example tmp/pricelet-1000 for uid 1000; the
        // instance folder sits one level below it.
        return temporary + "/pricelet-" + std::to_string(::getuid());
    }

    testing::TempDir temp;
    std::string runtime = temp.File("run");
    std::string temporary = temp.File("tmp");
    std::string home = temp.File("home");
};

TEST_F(InstanceFolderTest, ThePrivateRuntimeFolderComesFirst) {
    const std::string folder = ChooseInstanceFolder(Places());
    EXPECT_EQ(folder, runtime + "/pricelet");
    // 07777 masks off the file-type bits so only the permission bits are compared.
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
}

TEST_F(InstanceFolderTest, WithoutARuntimeFolderOneOfItsOwnInTheTemporaryFolder) {
    // An empty runtime place means there is none to use.
    const std::string folder = ChooseInstanceFolder({"", temporary, home});
    EXPECT_EQ(folder, OwnTemporary() + "/pricelet");
    // The per-user folder itself must be private, not only the instance folder inside it.
    EXPECT_EQ(ModeOf(OwnTemporary()) & 07777, 0700u);
}

// The name is printed by PrintTo in test output and also becomes the instantiated test's name.
struct PlantedCase {
    const char* name;
    // Spoils the runtime folder and prepares the temporary one before the start.
    void (*plant)(const std::string& runtime, const std::string& ownTemporary,
                  const std::string& elsewhere);
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.name;
}

class PlantedFolderTest : public InstanceFolderTest,
                          public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedFolderTest, FallsBackToAPrivateFolderUnderHome) {
    // A second private folder that a planted link can point at; it must stay empty afterwards.
    const std::string elsewhere = temp.File("elsewhere");
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    GetParam().plant(runtime, OwnTemporary(), elsewhere);

    const std::string folder = ChooseInstanceFolder(Places());
    ASSERT_FALSE(folder.empty()) << "instances could not meet";
    EXPECT_TRUE(folder.starts_with(home + "/")) << folder;
    EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    // Only group and other bits are checked, so any owner bits pass.
    EXPECT_EQ(ModeOf(folder) & 077, 0u);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing is made through a planted link";
    // The next start finds the same folder.
    EXPECT_EQ(ChooseInstanceFolder(Places()), folder);
}

// Each case widens the runtime folder beyond 0700 so that it is passed over, then plants something
// at the per-user temporary path.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedFolderTest,
    ::testing::Values(
        PlantedCase{"OpenForAll",
                    [](const std::string& run, const std::string& own, const std::string&) {
                        ::chmod(run.c_str(), 0755);
                        ::mkdir(own.c_str(), 0777);
                        ::chmod(own.c_str(), 0777);
                    }},
        PlantedCase{"LinkToAnotherFolder",
                    [](const std::string& run, const std::string& own, const std::string& other) {
                        ::chmod(run.c_str(), 0711);
                        // A link at the per-user temporary path that points at elsewhere;
                        // following it would create the folder there.
                        fs::create_symlink(other, own);
                    }},
        PlantedCase{"AFileInTheWay",
                    [](const std::string& run, const std::string& own, const std::string&) {
                        ::chmod(run.c_str(), 0777);
                        // A plain file takes the per-user folder's name, so no directory can be
                        // made at that path.
                        std::ofstream(own) << "x";
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceFolderTest, AFolderOfAnotherUserIsPassedOver) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    ::chmod(runtime.c_str(), 0755);
    // Made by root and then handed to uid 65534, so the folder exists with a private mode but
    // belongs to another user.
    ASSERT_EQ(::mkdir(OwnTemporary().c_str(), 0700), 0);
    ASSERT_EQ(::chown(OwnTemporary().c_str(), 65534, 65534), 0);
    const std::string folder = ChooseInstanceFolder(Places());
    EXPECT_TRUE(folder.starts_with(home + "/")) << folder;
}

TEST_F(InstanceFolderTest, NoPlaceAtAllGivesNothing) {
    // With no runtime or home place and a temporary place that does not exist, an empty string is
    // the only result.
    EXPECT_EQ(ChooseInstanceFolder({"", temp.File("missing"), ""}), "");
}

}  // namespace
}  // namespace pricelet
