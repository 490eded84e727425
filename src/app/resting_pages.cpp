#include "app/resting_pages.h"

#include <charconv>
#include <fstream>
#include <sstream>

#if defined(__linux__)
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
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
        } else if (first == "Private_Dirty:") {
            range.privateDirtyKib = Number(value);
        } else if (first == "Swap:") {
            range.swapKib = Number(value);
        } else if (first == "SwapPss:") {
            range.swapPssKib = Number(value);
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
    // A page this process wrote is its own copy, resident (Anonymous, dirty)
    // or in swap; where one is, the mapping is not the file's alone.
    const bool written = range.anonymousKib > 0 || range.privateDirtyKib > 0 || range.swapKib > 0 ||
                         range.swapPssKib > 0;
    return ofAFile && !writable && !kernelHeld && !written && range.residentKib > 0 &&
           range.end > range.start;
}

#if defined(__linux__)
namespace {

// One walk over the loaded objects, with the loader's lock held throughout:
// no object can be unloaded meanwhile, so the mappings read at its start stay
// those of the objects it visits, and no other mapping can take their place.
struct ObjectWalk {
    std::vector<MappedRange> ranges;
    std::vector<bool> ofAnObject;
    bool read = false;
    bool failed = false;
    GivenBack given;
};

// Text relocations make the loader write an object's code pages, with no
// sign of it in the mappings while it does.
bool HasTextRelocations(const dl_phdr_info& object) {
    for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC) {
            continue;
        }
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL ||
                (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0)) {
                return true;
            }
        }
    }
    return false;
}

int VisitObject(dl_phdr_info* object, std::size_t, void* data) noexcept {
    auto& walk = *static_cast<ObjectWalk*>(data);
    try {
        if (!walk.read) {
            std::ifstream file("/proc/self/smaps");
            std::ostringstream text;
            text << file.rdbuf();
            walk.ranges = ParseSmaps(text.str());
            walk.ofAnObject.assign(walk.ranges.size(), false);
            walk.read = true;
        }
    } catch (...) {
        walk.failed = true;
        return 1;  // nothing given back; the lock is let go
    }
    const bool textRelocated = HasTextRelocations(*object);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || header.p_memsz == 0) {
            continue;
        }
        const std::size_t first = (object->dlpi_addr + header.p_vaddr) / page * page;
        const std::size_t last =
            (object->dlpi_addr + header.p_vaddr + header.p_memsz + page - 1) / page * page;
        for (std::size_t r = 0; r < walk.ranges.size(); ++r) {
            const MappedRange& range = walk.ranges[r];
            if (range.start < first || range.end > last) {
                continue;
            }
            walk.ofAnObject[r] = true;
            if (textRelocated || !MayGiveBack(range)) {
                continue;
            }
            // The file's pages stay in the page cache; only this mapping
            // lets go, and the object cannot be unmapped while the walk runs.
            if (madvise(reinterpret_cast<void*>(range.start), range.end - range.start,
                        MADV_DONTNEED) == 0) {
                ++walk.given.mappings;
                walk.given.kib += range.residentKib;
            }
        }
    }
    return 0;
}

}  // namespace
#endif

GivenBack GiveBackRestingPages() {
#if defined(__linux__)
    ObjectWalk walk;
    dl_iterate_phdr(VisitObject, &walk);
    if (walk.failed) {
        return {};
    }
    for (std::size_t r = 0; r < walk.ranges.size(); ++r) {
        const MappedRange& range = walk.ranges[r];
        if (walk.ofAnObject[r] || !MayGiveBack(range)) {
            continue;
        }
        // Anything else (fonts, caches) its owner may unmap at any moment, and
        // something new take its place: only the kernel's reclaim, which
        // writes out what must be kept wherever it finds it, is asked.
        if (madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_PAGEOUT) ==
            0) {
            ++walk.given.mappings;
            walk.given.kib += range.residentKib;
        }
    }
    return walk.given;
#else
    return {};
#endif
}

}  // namespace pricelet
