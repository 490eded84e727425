/*
 * Finds a process's start time, in clock ticks, in the text of /proc/PID/stat.
 */
#include "app/start_order.h"

#include <algorithm>
#include <charconv>

namespace pricelet {

namespace {

// Fields after the name: the state is the first, the start time the twentieth.
constexpr int kStartTimeField = 20;
constexpr std::string_view kSpace = " \n";

}  // namespace

std::optional<unsigned long long> StartTicksOfStat(std::string_view stat) {
    // The process name may hold spaces and ')', so fields are counted only after the last ')'.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = stat.substr(nameEnd + 1);
    // For "12 (a b) S 1 ...", field 1 is "S" and field 20 is the start time; text that ends before
    // field 20 gives nothing.
    for (int field = 1;; ++field) {
        const std::size_t begin = rest.find_first_not_of(kSpace);
        if (begin == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find_first_of(kSpace), rest.size());
        if (field == kStartTimeField) {
            const std::string_view text = rest.substr(0, end);
            unsigned long long ticks = 0;
            const auto [next, error] =
                std::from_chars(text.data(), text.data() + text.size(), ticks);
            // A field that is not wholly a number, or that overflows, gives nothing.
            if (error != std::errc{} || next != text.data() + text.size()) {
                return std::nullopt;
            }
            return ticks;
        }
        rest.remove_prefix(end);
    }
}

}  // namespace pricelet
