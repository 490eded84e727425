// Which of two running processes was started later. The order a start reaches a
// given step of its start-up differs from the order the starts were made once the
// machine is busy; the newest start is the one made last.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace pricelet {

struct StartOrder {
    // The system's start time of the process, in its clock ticks since boot.
    unsigned long long ticks = 0;
    // Orders starts within one tick.
    long long pid = 0;

    friend auto operator<=>(const StartOrder&, const StartOrder&) = default;
};

// The start time from a process's status line as Linux shows it in
// `/proc/<pid>/stat`; nothing for a line that is not one. The program's name in
// the line may hold spaces and parentheses of its own.
std::optional<unsigned long long> StartTicksOfStat(std::string_view stat);

}  // namespace pricelet
