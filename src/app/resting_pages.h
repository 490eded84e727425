// A program that sits in the notification area all day touched, in its start
// and in each window it showed, code and fonts it will not run again for hours.
// Those pages are the files' own: the page cache keeps them, shared with every
// program that maps the same file. Dropping them from this process's mappings
// costs nothing now and a minor fault when one is needed again; the program's
// working set comes back by itself, the rest stays out of its memory. Pages the
// program wrote (relocated data, the heap, copies of file pages), resident or
// in swap, are kept: dropping one would read the file's bytes in its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet {

// One mapping of /proc/PID/smaps.
struct MappedRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string permissions;  // "r-xp"
    std::string path;         // empty for anonymous memory, "[heap]" and the like
    std::size_t residentKib = 0;
    // Private copies: the pages this process wrote. A file's pages it only read
    // are the page cache's, even while the cache has yet to write them back.
    // Anonymous counts only the resident ones; a written page the kernel put
    // in swap shows only in Swap and SwapPss.
    std::size_t anonymousKib = 0;
    std::size_t privateDirtyKib = 0;
    std::size_t swapKib = 0;
    std::size_t swapPssKib = 0;
    std::string flags;  // VmFlags, two letters each
};

std::vector<MappedRange> ParseSmaps(std::string_view smaps);

// Only resident pages of a file this process can neither write through this
// mapping nor has written anywhere in it, resident or in swap, in a mapping
// the kernel lets go of.
bool MayGiveBack(const MappedRange& range);

struct GivenBack {
    std::size_t mappings = 0;
    std::size_t kib = 0;
};

// Gives back every resident page MayGiveBack allows. A loaded object's pages
// are dropped from its mappings while the loader's lock keeps it loaded, so
// that no other mapping can have taken its place since smaps was read; any
// other file's are handed to the kernel's reclaim (MADV_PAGEOUT), which loses
// nothing wherever it lands. Linux; elsewhere gives back nothing.
GivenBack GiveBackRestingPages();

}  // namespace pricelet
