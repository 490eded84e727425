#include "app/resting_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/swap.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
        "Private_Dirty:       128 kB\n"
        "Anonymous:           132 kB\n"
        "Swap:                 24 kB\n"
        "SwapPss:              12 kB\n"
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
    EXPECT_EQ(ranges[1].privateDirtyKib, 128u);
    EXPECT_EQ(ranges[1].swapKib, 24u);
    EXPECT_EQ(ranges[1].swapPssKib, 12u);
    EXPECT_EQ(ranges[0].swapKib, 0u);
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

MappedRange Written(MappedRange range, std::size_t dirty, std::size_t swap = 0,
                    std::size_t swapPss = 0) {
    range.privateDirtyKib = dirty;
    range.swapKib = swap;
    range.swapPssKib = swapPss;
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
        GiveBackCase{"NothingResident", Range("r-xp", "/usr/lib/x.so", 0), false},
        // Written, then put in swap by the kernel: nothing resident tells.
        GiveBackCase{"WrittenPageInSwap", Written(Range("r--p", "/usr/lib/x.so", 12), 0, 4), false},
        GiveBackCase{"WrittenPageInSharedSwap",
                     Written(Range("r--p", "/usr/lib/x.so", 12), 0, 0, 2), false},
        GiveBackCase{"DirtyPage", Written(Range("r--p", "/usr/lib/x.so", 12), 4), false}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__linux__)
// The mapping that starts at `start`, as the kernel tells.
MappedRange MappingAt(const void* start) {
    std::ifstream file("/proc/self/smaps");
    std::ostringstream text;
    text << file.rdbuf();
    for (const MappedRange& range : ParseSmaps(text.str())) {
        if (range.start == reinterpret_cast<std::size_t>(start)) {
            return range;
        }
    }
    ADD_FAILURE() << "no such mapping";
    return {};
}

std::size_t ResidentKibAt(const void* start) {
    return MappingAt(start).residentKib;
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
    // Written back, as the files of a program's libraries and fonts are.
    ASSERT_EQ(fdatasync(fd), 0);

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

// The mapping that holds `address`.
MappedRange MappingHolding(const void* address) {
    std::ifstream file("/proc/self/smaps");
    std::ostringstream text;
    text << file.rdbuf();
    const auto at = reinterpret_cast<std::size_t>(address);
    for (const MappedRange& range : ParseSmaps(text.str())) {
        if (range.start <= at && at < range.end) {
            return range;
        }
    }
    ADD_FAILURE() << "no mapping holds the address";
    return {};
}

// A loaded object's read-only data, read once: its pages leave this process
// and come back the same when read again.
TEST(RestingPages, ALoadedObjectsReadPagesGoAndComeBack) {
    // Written back, as an installed library is: a page the cache has yet to
    // write counts as dirty, and a dirty mapping is kept.
    const int file = open(PRICELET_RESTING_PAGES_PROBE, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(fsync(file), 0);
    close(file);
    void* probe = dlopen(PRICELET_RESTING_PAGES_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    const void* table = dlsym(probe, "kRestingProbeTable");
    auto* sum = reinterpret_cast<unsigned (*)()>(dlsym(probe, "RestingProbeSum"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(sum, nullptr);
    const unsigned expected = sum();
    const MappedRange before = MappingHolding(table);
    ASSERT_GT(before.residentKib, 0u);
    ASSERT_TRUE(MayGiveBack(before)) << before.permissions << " " << before.path;

    const GivenBack given = GiveBackRestingPages();

    EXPECT_GT(given.kib, 0u);
    EXPECT_EQ(MappingHolding(table).residentKib, 0u) << "the read pages were let go";
    EXPECT_EQ(sum(), expected) << "and read back the same";
    dlclose(probe);
}

// A swap area of the test's own. Swap is the machine's, not a namespace's:
// the area is there only while the test runs. Needs root.
class TemporarySwap {
  public:
    explicit TemporarySwap(std::size_t pages) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        path = (std::filesystem::temp_directory_path() /
                ("resting-pages-swap-" + std::to_string(getpid())))
                   .string();
        const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            refusal = std::string("cannot make ") + path + ": " + std::strerror(errno);
            return;
        }
        // The swap header as mkswap writes it: version 1, the last page, and
        // the signature at the end of the first page. No holes in the file.
        std::string area(pages * page, '\0');
        const std::uint32_t version = 1;
        const auto lastPage = static_cast<std::uint32_t>(pages - 1);
        std::memcpy(area.data() + 1024, &version, sizeof version);
        std::memcpy(area.data() + 1028, &lastPage, sizeof lastPage);
        std::memcpy(area.data() + page - 10, "SWAPSPACE2", 10);
        const bool written =
            write(fd, area.data(), area.size()) == static_cast<ssize_t>(area.size()) &&
            fsync(fd) == 0;
        close(fd);
        if (!written) {
            refusal = "cannot write " + path;
            return;
        }
        if (swapon(path.c_str(), 0) != 0) {
            refusal = std::string("swapon refused: ") + std::strerror(errno);
            return;
        }
        on = true;
    }
    ~TemporarySwap() {
        if (on) {
            swapoff(path.c_str());
        }
        if (!path.empty()) {
            unlink(path.c_str());
        }
    }
    TemporarySwap(const TemporarySwap&) = delete;
    TemporarySwap& operator=(const TemporarySwap&) = delete;

    bool On() const { return on; }
    const std::string& Refusal() const { return refusal; }

  private:
    std::string path;
    std::string refusal;
    bool on = false;
};

// A read-only private mapping of a file whose one written page the kernel has
// put in swap: nothing resident tells that it was written, only the swap.
// Dropping the mapping's pages would read the file's bytes there next time.
TEST(RestingPages, AWrittenPageInSwapIsKept) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "adding a swap area needs root";
    }
    TemporarySwap swap(4096);
    if (!swap.On()) {
        GTEST_SKIP() << swap.Refusal();
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = page * 4;
    char path[] = "/var/tmp/resting-pages-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    const std::string content(size, 'f');
    ASSERT_EQ(write(fd, content.data(), size), static_cast<ssize_t>(size));
    ASSERT_EQ(fdatasync(fd), 0);
    auto* mapped =
        static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    // Relocated, then made read-only, as a library's relocated data is.
    const std::string relocated(page, 'R');
    std::memcpy(mapped, relocated.data(), page);
    ASSERT_EQ(mprotect(mapped, size, PROT_READ), 0);
    ASSERT_EQ(madvise(mapped, page, MADV_PAGEOUT), 0);
    volatile char sink = 0;
    for (std::size_t at = page; at < size; at += page) {
        sink = static_cast<char>(sink + mapped[at]);
    }
    const MappedRange before = MappingAt(mapped);
    ASSERT_GT(before.swapKib, 0u) << "the written page went to swap";
    ASSERT_EQ(before.anonymousKib, 0u);
    ASSERT_GT(before.residentKib, 0u);

    GiveBackRestingPages();

    EXPECT_EQ(std::count(mapped, mapped + page, 'R'), static_cast<std::ptrdiff_t>(page))
        << "the written page still reads as written";
    EXPECT_EQ(std::string(mapped + page, size - page), content.substr(page));
    munmap(mapped, size);
}
#endif

}  // namespace
}  // namespace pricelet
