// The time one handler of the user-interface thread may spend downloading. Every
// download blocks that thread; without a total, one page completion could chain
// twenty of them, each up to the transfer time-out, and freeze the tray for
// minutes when a server answers slowly.
#pragma once

#include <cstdint>
#include <optional>

#include "common/clock.h"

namespace pricelet {

// One transfer time-out and a little more: a slow answer is waited for once.
inline constexpr std::uint32_t kHandlerFetchBudgetMs = 20000;

class FetchBudget {
  public:
    FetchBudget(Clock& clock, std::uint32_t totalMs)
        : clock(clock), start(clock.TickMs()), totalMs(totalMs) {}

    // Milliseconds still to spend; 0 once the budget is spent.
    std::uint32_t RemainingMs() const {
        const std::uint32_t spent = clock.TickMs() - start;  // the tick wraps
        return spent >= totalMs ? 0 : totalMs - spent;
    }

  private:
    Clock& clock;
    std::uint32_t start;
    std::uint32_t totalMs;
};

// Opens a budget for one handler unless one is open already: a handler that
// calls another shares its budget with it.
class FetchBudgetScope {
  public:
    FetchBudgetScope(std::optional<FetchBudget>& slot, Clock& clock,
                     std::uint32_t totalMs = kHandlerFetchBudgetMs)
        : slot(slot), owner(!slot) {
        if (owner) {
            slot.emplace(clock, totalMs);
        }
    }
    ~FetchBudgetScope() {
        if (owner) {
            slot.reset();
        }
    }
    FetchBudgetScope(const FetchBudgetScope&) = delete;
    FetchBudgetScope& operator=(const FetchBudgetScope&) = delete;

  private:
    std::optional<FetchBudget>& slot;
    bool owner;
};

}  // namespace pricelet
