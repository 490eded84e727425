#include <gtest/gtest.h>

#include "app/instance_match.h"

namespace pricelet {
namespace {

TEST(TitleMarksInstance, Table) {
    struct Case {
        const char* title;
        bool expected;
    };
    const Case cases[] = {
        {"Pricelet", true},  {"About Pricelet 1.6", true}, {"pricelet", false},
        {"PRICELET", false}, {"Price let", false},         {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleMarksInstance(c.title), c.expected) << '"' << c.title << '"';
    }
}

TEST(SameProgramFile, Table) {
    struct Case {
        const char* name;
        const char* peer;
        bool expected;
    };
    const char* own = "/home/u/Downloads/pricelet";
    const Case cases[] = {
        {"same file", "/home/u/Downloads/pricelet", true},
        {"installed copy elsewhere", "/home/u/.local/share/pricelet-project/Pricelet/pricelet",
         true},
        {"file name differs only in case", "/opt/PRICELET", true},
        {"another program", "/usr/bin/firefox", false},
        {"renamed copy", "/home/u/pricelet-old", false},
        {"folder named like the program", "/home/u/pricelet/other", false},
        {"unknown executable", "", false},
        // The kernel names a file replaced while it runs (an upgrade, a rebuild, a
        // copy renamed over it) with this mark: it still is this program.
        {"peer's file replaced while it runs", "/home/u/Downloads/pricelet (deleted)", true},
        {"renamed copy replaced while it runs", "/home/u/pricelet-old (deleted)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameProgramFile(c.peer, own), c.expected) << c.name;
    }
}

// The old instance may be the one asking (its own file replaced since it started).
TEST(SameProgramFile, OwnFileReplacedWhileRunning) {
    EXPECT_TRUE(SameProgramFile("/usr/bin/pricelet", "/usr/bin/pricelet (deleted)"));
    EXPECT_FALSE(SameProgramFile("/usr/bin/other", "/usr/bin/pricelet (deleted)"));
}

}  // namespace
}  // namespace pricelet
