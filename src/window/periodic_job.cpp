/*
 * Runs a handler at most once per period of clock ticks and reports the wait until the next run; a
 * handler's Stamp restarts the period at its end.
 */
#include "window/periodic_job.h"

#include <utility>

namespace pricelet {

PeriodicJob::PeriodicJob(Clock& clock, std::uint32_t periodMs, Handler handler)
    : periodMs(periodMs), clock(&clock), handler(std::move(handler)) {}

bool PeriodicJob::RunIfDue() {
    const std::uint32_t tick = clock->TickMs();
    // Survives wrap: last 0xFFFFFF00 and tick 0x100 give 512.
    if (static_cast<std::uint32_t>(tick - lastRunTick) < periodMs) {
        return false;
    }
    lastRunTick = tick;
    return handler ? handler() : false;
}

std::uint32_t PeriodicJob::MsUntilDue() const {
    const auto elapsed = static_cast<std::uint32_t>(clock->TickMs() - lastRunTick);
    return elapsed < periodMs ? periodMs - elapsed : 0;
}

void PeriodicJob::Stamp() {
    lastRunTick = clock->TickMs();
}

}  // namespace pricelet
