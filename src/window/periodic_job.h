// A piece of work that runs at most once per period, driven by the window's
// timer, which wakes when the first job is due.
#pragma once

#include <cstdint>
#include <functional>

#include "common/clock.h"

namespace pricelet {

class PeriodicJob {
  public:
    using Handler = std::function<bool()>;

    PeriodicJob(Clock& clock, std::uint32_t periodMs, Handler handler);

    // Runs the handler when at least `periodMs` have passed since `lastRunTick`
    // (unsigned difference, so the tick counter may wrap). The tick is recorded
    // before the handler runs. False when not due, else the handler's answer.
    bool RunIfDue();

    // Milliseconds until RunIfDue would run the handler; 0 when it is due now.
    std::uint32_t MsUntilDue() const;

    // Records the current tick as the last run: handlers call it when they end,
    // so the period counts from the end of a run.
    void Stamp();

    std::uint32_t periodMs;
    std::uint32_t lastRunTick = 0;

  private:
    Clock* clock;
    Handler handler;
};

}  // namespace pricelet
