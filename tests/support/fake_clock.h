// Both clocks of the program under the test's control: the 32-bit millisecond
// tick and the calendar, advanced together.
#pragma once

#include <cstdint>

#include "common/clock.h"

namespace pricelet::testing {

class FakeClock final : public Clock {
  public:
    std::uint32_t tick = 1000000;
    std::int64_t nowMs = std::int64_t{1388628245} * 1000;  // 2014-01-02 02:04:05 UTC

    std::uint32_t TickMs() override { return tick; }
    std::int64_t NowSeconds() override { return nowMs / 1000; }

    void Advance(std::uint32_t ms) {
        tick += ms;  // wraps like the real counter
        nowMs += ms;
    }
    void SetNowSeconds(std::int64_t seconds) { nowMs = seconds * 1000; }
};

}  // namespace pricelet::testing
