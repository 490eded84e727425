#include <gtest/gtest.h>

#include "desktop/version_info.h"

namespace pricelet {
namespace {

TEST(VersionInfo, ThisProgramIsVersion1601) {
    EXPECT_EQ(VersionInfo().ProductVersion(), "");
    const VersionInfo version = VersionInfo::OfThisProgram();
    EXPECT_EQ(version.ProductVersion(), "1.6.0.1");
    EXPECT_EQ(version.VersionNumberText(), "1.601");
    EXPECT_EQ(version.VersionLabelText("build"), "1.60 build 1");
    // Any label word but build leaves the fourth part out, the empty word included.
    EXPECT_EQ(version.VersionLabelText("Release"), "1.60");
    EXPECT_EQ(version.VersionLabelText(""), "1.60");
}

TEST(VersionInfo, AnUnknownVersionGivesNoTexts) {
    const VersionInfo version;
    EXPECT_EQ(version.ProductVersion(), "");
    EXPECT_EQ(version.VersionNumberText(), "");
    EXPECT_EQ(version.VersionLabelText("build"), "");
    EXPECT_EQ(version.VersionLabelText("Release"), "");
}

// A version string, the parts it must split into, and the number, build label and release label it
// must give.
struct VersionCase {
    const char* version;
    std::vector<std::string> parts;
    const char* number;
    const char* build;
    const char* release;
};

// Lets gtest name each case by its version string instead of printing raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << "\"" << c.version << "\"";
}

class VersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTest, DerivesTheTexts) {
    const VersionCase& c = GetParam();
    VersionInfo version;
    version.SetProductVersion(c.version);
    EXPECT_EQ(version.VersionParts(), c.parts);
    EXPECT_EQ(version.VersionNumberText(), c.number);
    EXPECT_EQ(version.VersionLabelText("build"), c.build);
    EXPECT_EQ(version.VersionLabelText("Release"), c.release);
}

// Spaces around parts are dropped and a trailing point adds no part, but an empty middle part
// stays; the number and build label need four parts, the release label three, and parts past the
// fourth are ignored, so 2.10.3.4.5 gives 2.1034.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTextTest,
    ::testing::Values(
        VersionCase{"1.6.0.1", {"1", "6", "0", "1"}, "1.601", "1.60 build 1", "1.60"},
        VersionCase{"1 . 6 . 0 . 1", {"1", "6", "0", "1"}, "1.601", "1.60 build 1", "1.60"},
        VersionCase{"1.6.0", {"1", "6", "0"}, "", "", "1.60"},
        VersionCase{"1.6", {"1", "6"}, "", "", ""}, VersionCase{"", {}, "", "", ""},
        VersionCase{"1.6.0.1.", {"1", "6", "0", "1"}, "1.601", "1.60 build 1", "1.60"},
        VersionCase{"1..0.1", {"1", "", "0", "1"}, "1.01", "1.0 build 1", "1.0"},
        VersionCase{"2.10.3.4.5", {"2", "10", "3", "4", "5"}, "2.1034", "2.103 build 4", "2.103"}));

}  // namespace
}  // namespace pricelet
