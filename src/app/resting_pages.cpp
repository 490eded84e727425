#include "app/resting_pages.h"

#include <charconv>
#include <fstream>
#include <sstream>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pricelet {

namespace {

std::size_t Number(std::string_view text, int base = 10) {
    std::size_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, base);
    return value;
}

bool HasFlag(const std::string& flags, std::string_view flag) {
    std::istringstream words(flags);
    std::string word;
    while (words >> word) {
        if (word == flag) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<MappedRange> ParseSmaps(std::string_view smaps) {
    std::vector<MappedRange> ranges;
    std::istringstream lines{std::string(smaps)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        const auto dash = first.find('-');
        if (dash != std::string::npos && !first.ends_with(':')) {
            // "start-end perms offset dev inode [path]": a path may hold spaces.
            MappedRange range;
            range.start = Number(std::string_view(first).substr(0, dash), 16);
            range.end = Number(std::string_view(first).substr(dash + 1), 16);
            std::string offset, device, inode;
            words >> range.permissions >> offset >> device >> inode;
            std::getline(words >> std::ws, range.path);
            ranges.push_back(std::move(range));
            continue;
        }
        if (ranges.empty()) {
            continue;
        }
        MappedRange& range = ranges.back();
        if (first == "VmFlags:") {
            std::getline(words >> std::ws, range.flags);
            continue;
        }
        std::string value;
        words >> value;
        if (first == "Rss:") {
            range.residentKib = Number(value);
        } else if (first == "Anonymous:") {
            range.anonymousKib = Number(value);
        }
    }
    return ranges;
}

bool MayGiveBack(const MappedRange& range) {
    const bool ofAFile = !range.path.empty() && !range.path.starts_with('[');
    const bool writable = range.permissions.size() > 1 && range.permissions[1] == 'w';
    // Locked, device and raw page-frame mappings are not the page cache's.
    const bool kernelHeld =
        HasFlag(range.flags, "lo") || HasFlag(range.flags, "io") || HasFlag(range.flags, "pf");
    return ofAFile && !writable && !kernelHeld && range.residentKib > 0 &&
           range.anonymousKib == 0 && range.end > range.start;
}

GivenBack GiveBackRestingPages() {
    GivenBack given;
#if defined(__linux__)
    std::ifstream file("/proc/self/smaps");
    std::ostringstream text;
    text << file.rdbuf();
    for (const MappedRange& range : ParseSmaps(text.str())) {
        if (!MayGiveBack(range)) {
            continue;
        }
        // The file's pages stay in the page cache; only this mapping lets go.
        if (madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED) ==
            0) {
            ++given.mappings;
            given.kib += range.residentKib;
        }
    }
#endif
    return given;
}

}  // namespace pricelet
