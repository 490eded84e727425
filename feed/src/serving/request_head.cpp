/*
 * Finds where a request head ends in the bytes read so far and refuses heads beyond the limits,
 * even unfinished ones.
 */
#include "serving/request_head.h"

#include <algorithm>

namespace pricelet::feed {

HeadScan ScanHead(std::string_view bytes, const HeadLimits& limits) {
    const std::size_t end = bytes.find("\r\n\r\n");
    const std::string_view head = end == std::string_view::npos ? bytes : bytes.substr(0, end + 4);
    // Lines ended so far, less the request line and the blank line.
    const auto lines = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
    // Example: "GET / HTTP/1.1\r\nHost: a\r\n\r\n" has three newlines, so one header line and a
    // 27-byte head. The min keeps an empty buffer at zero.
    const std::size_t headerLines =
        lines - std::min<std::size_t>(lines, end == std::string_view::npos ? 1 : 2);
    if (head.size() > limits.longestHead || headerLines > limits.mostHeaderLines) {
        return {HeadState::kTooLarge, 0};
    }
    if (end == std::string_view::npos) {
        return {HeadState::kIncomplete, 0};
    }
    return {HeadState::kComplete, head.size()};
}

}  // namespace pricelet::feed
