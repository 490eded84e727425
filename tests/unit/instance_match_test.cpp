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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameProgramFile(c.peer, own), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pricelet
