#include <gtest/gtest.h>

#include "app/instance_match.h"

namespace pricelet {
namespace {

TEST(IsInstanceToClose, Table) {
    struct Case {
        const char* name;
        const char* title;
        const char* peer;
        bool expected;
    };
    const char* own = "/home/u/Downloads/pricelet";
    const Case cases[] = {
        {"same file", "Pricelet", "/home/u/Downloads/pricelet", true},
        {"installed copy elsewhere", "Pricelet",
         "/home/u/.local/share/pricelet-project/Pricelet/pricelet", true},
        {"file name differs only in case", "Pricelet", "/opt/PRICELET", true},
        {"title only contains the mark", "About Pricelet 1.6", "/opt/pricelet", true},
        {"title in another letter case", "pricelet", "/opt/pricelet", false},
        {"another program's window", "Pricelet", "/usr/bin/firefox", false},
        {"renamed copy", "Pricelet", "/home/u/pricelet-old", false},
        {"unknown executable", "Pricelet", "", false},
        {"no title", "", "/home/u/Downloads/pricelet", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInstanceToClose(c.title, c.peer, own), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pricelet
