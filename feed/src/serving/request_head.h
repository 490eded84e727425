#pragma once

#include <cstddef>
#include <string_view>

namespace pricelet::feed {

// How much of a request's head (request line and header lines) the feed reads
// before it refuses the request: the program's requests need a fraction of it.
struct HeadLimits {
    std::size_t longestHead = 16 * 1024;
    std::size_t mostHeaderLines = 64;
};

enum class HeadState {
    kIncomplete,  // no blank line yet, and what came is within the limits
    kComplete,    // `length` bytes, blank line included, form the head
    kTooLarge,    // beyond a limit, whether complete or not
};

struct HeadScan {
    HeadState state = HeadState::kIncomplete;
    std::size_t length = 0;
};

// Looks for the end of the head at the start of `bytes`, which may hold more
// than the head (a body or the next request). Only CRLF ends a line, as the
// request parser behind it reads them.
HeadScan ScanHead(std::string_view bytes, const HeadLimits& limits);

}  // namespace pricelet::feed
