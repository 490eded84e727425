#include "app/resting_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pricelet {
namespace {

TEST(RestingPages, SmapsAreReadMappingByMapping) {
    const std::string smaps =
        "7f0000000000-7f0000004000 r-xp 00000000 08:01 42 /usr/lib/lib with space.so\n"
        "Size:                 16 kB\n"
        "Rss:                  12 kB\n"
        "Private_Dirty:         0 kB\n"
        "Anonymous:             0 kB\n"
        "VmFlags: rd ex mr mw me\n"
        "55d000000000-55d000021000 rw-p 00000000 00:00 0 [heap]\n"
        "Rss:                 132 kB\n"
        "Private_Dirty:       132 kB\n"
        "Anonymous:           132 kB\n"
        "VmFlags: rd wr mr mw me ac lo\n";
    const auto ranges = ParseSmaps(smaps);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].start, 0x7f0000000000u);
    EXPECT_EQ(ranges[0].end, 0x7f0000004000u);
    EXPECT_EQ(ranges[0].permissions, "r-xp");
    EXPECT_EQ(ranges[0].path, "/usr/lib/lib with space.so");
    EXPECT_EQ(ranges[0].residentKib, 12u);
    EXPECT_EQ(ranges[0].flags, "rd ex mr mw me");
    EXPECT_EQ(ranges[1].path, "[heap]");
    EXPECT_EQ(ranges[1].anonymousKib, 132u);
}

struct GiveBackCase {
    const char* name;
    MappedRange range;
    bool givenBack;
};

MappedRange Range(std::string permissions, std::string path, std::size_t resident,
                  std::size_t anonymous = 0, std::string flags = "rd mr mw me") {
    MappedRange range;
    range.start = 0x1000;
    range.end = 0x9000;
    range.permissions = std::move(permissions);
    range.path = std::move(path);
    range.residentKib = resident;
    range.anonymousKib = anonymous;
    range.flags = std::move(flags);
    return range;
}

class MayGiveBackTest : public ::testing::TestWithParam<GiveBackCase> {};

TEST_P(MayGiveBackTest, OnlyUnwrittenPagesOfAFile) {
    EXPECT_EQ(MayGiveBack(GetParam().range), GetParam().givenBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayGiveBackTest,
    ::testing::Values(
        GiveBackCase{"LibraryCode", Range("r-xp", "/usr/lib/libQt6Gui.so.6", 5000), true},
        GiveBackCase{"FontFile", Range("r--s", "/usr/share/fonts/ipag.ttf", 2300), true},
        // Relocated, then made read-only: the process's own copies.
        GiveBackCase{"RelocatedData", Range("r--p", "/usr/lib/libQt6Core.so.6", 76, 76), false},
        GiveBackCase{"WritableData", Range("rw-p", "/usr/lib/libQt6Core.so.6", 8), false},
        GiveBackCase{"Heap", Range("rw-p", "[heap]", 1800, 1800), false},
        GiveBackCase{"Vdso", Range("r-xp", "[vdso]", 8), false},
        GiveBackCase{"Anonymous", Range("r--p", "", 64), false},
        GiveBackCase{"Locked", Range("r-xp", "/usr/lib/x.so", 8, 0, "rd ex mr mw me lo"), false},
        GiveBackCase{"DeviceMemory", Range("r--s", "/dev/dri/card0", 8, 0, "rd mr io pf"), false},
        GiveBackCase{"NothingResident", Range("r-xp", "/usr/lib/x.so", 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__linux__)
// The resident size of the mapping that starts at `start`, as the kernel tells.
std::size_t ResidentKibAt(const void* start) {
    std::ifstream file("/proc/self/smaps");
    std::ostringstream text;
    text << file.rdbuf();
    for (const MappedRange& range : ParseSmaps(text.str())) {
        if (range.start == reinterpret_cast<std::size_t>(start)) {
            return range.residentKib;
        }
    }
    ADD_FAILURE() << "no such mapping";
    return 0;
}

// A real process: a file's pages only read are let go and read back the same;
// a copy the process wrote, though now read-only, keeps what was written.
TEST(RestingPages, ReadPagesGoAndComeBackWrittenCopiesStay) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t size = static_cast<std::size_t>(page) * 4;
    char path[] = "/tmp/resting-pages-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    std::string content(size, 'a');
    for (std::size_t i = 0; i < size; i += 97) {
        content[i] = static_cast<char>('b' + i % 20);
    }
    ASSERT_EQ(write(fd, content.data(), size), static_cast<ssize_t>(size));

    auto* read = static_cast<char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
    auto* written =
        static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    close(fd);
    ASSERT_NE(read, MAP_FAILED);
    ASSERT_NE(written, MAP_FAILED);
    volatile char sink = 0;
    for (std::size_t i = 0; i < size; i += static_cast<std::size_t>(page)) {
        sink = static_cast<char>(sink + read[i]);
    }
    written[0] = 'Z';
    ASSERT_EQ(mprotect(written, size, PROT_READ), 0);
    ASSERT_GT(ResidentKibAt(read), 0u);

    const GivenBack given = GiveBackRestingPages();

    EXPECT_GT(given.mappings, 0u);
    EXPECT_EQ(ResidentKibAt(read), 0u) << "the read pages were let go";
    EXPECT_EQ(std::memcmp(read, content.data(), size), 0) << "and read back the same";
    EXPECT_EQ(written[0], 'Z') << "the written copy is kept";
    EXPECT_EQ(std::memcmp(written + 1, content.data() + 1, size - 1), 0);
    munmap(read, size);
    munmap(written, size);
}
#endif

}  // namespace
}  // namespace pricelet
