#include "prices/poll_schedule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pricelet::feed {

PollSchedule::PollSchedule(PollPolicy policy, std::function<double()> uniform)
    : policy_(policy), uniform_(std::move(uniform)) {
    policy_.periodMicros = std::max<std::int64_t>(policy_.periodMicros, 1);
    policy_.longestBackoffMicros = std::max(policy_.longestBackoffMicros, policy_.periodMicros);
}

void PollSchedule::Succeeded(std::int64_t nowMicros) {
    refusals_ = 0;
    nextMicros_ = nowMicros + policy_.periodMicros;
}

void PollSchedule::Failed(std::int64_t nowMicros, int status,
                          std::optional<std::int64_t> retryAfterSeconds) {
    if (!CallsForBackoff(status)) {
        refusals_ = 0;
        nextMicros_ = nowMicros + policy_.periodMicros;
        return;
    }
    refusals_ = std::min(refusals_ + 1, 62);
    // Two periods after the first refusal, doubling up to the cap; the cap is
    // reached long before the shift could overflow.
    const int doublings = std::min(refusals_, 40);
    const double wanted = static_cast<double>(policy_.periodMicros) * std::ldexp(1.0, doublings);
    const auto backoff = static_cast<std::int64_t>(
        std::min(wanted, static_cast<double>(policy_.longestBackoffMicros)));
    const double stretch = 1.0 + policy_.jitter * std::clamp(uniform_(), 0.0, 1.0);
    std::int64_t wait = static_cast<std::int64_t>(static_cast<double>(backoff) * stretch);
    if (retryAfterSeconds) {
        const std::int64_t asked =
            std::min(*retryAfterSeconds, policy_.longestBackoffMicros / 1'000'000) * 1'000'000;
        wait = std::max(wait, asked);
    }
    nextMicros_ = nowMicros + wait;
}

}  // namespace pricelet::feed
