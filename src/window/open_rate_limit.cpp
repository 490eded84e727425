#include "window/open_rate_limit.h"

namespace pricelet {

OpenRateLimit::OpenRateLimit(Clock& clock, std::size_t maxPerPeriod, std::uint32_t periodMs)
    : clock(&clock), maxPerPeriod(maxPerPeriod), periodMs(periodMs) {}

bool OpenRateLimit::Allow() {
    const std::uint32_t now = clock->TickMs();
    // Unsigned differences, so the tick may wrap between two openings.
    while (!allowedAt.empty() && static_cast<std::uint32_t>(now - allowedAt.front()) >= periodMs) {
        allowedAt.pop_front();
    }
    if (allowedAt.size() >= maxPerPeriod) {
        return false;
    }
    allowedAt.push_back(now);
    return true;
}

}  // namespace pricelet
