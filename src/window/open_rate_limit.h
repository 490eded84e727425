// How often the program may send the user to the browser. Page events can be
// produced without the user (a page's own script, a stuck key); each opening
// starts a browser window, so they are limited to a few in any one period.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "common/clock.h"

namespace pricelet {

class OpenRateLimit {
  public:
    OpenRateLimit(Clock& clock, std::size_t maxPerPeriod, std::uint32_t periodMs);

    // True, and counted, when fewer than `maxPerPeriod` openings were allowed in
    // the `periodMs` before now; refusals are not counted.
    bool Allow();

  private:
    Clock* clock;
    std::size_t maxPerPeriod;
    std::uint32_t periodMs;
    // Ticks of the openings allowed within the last period, oldest first.
    std::deque<std::uint32_t> allowedAt;
};

}  // namespace pricelet
