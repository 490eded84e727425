/*
 * Keeps the moment of the next poll of one exchange. The caller checks Due, polls, then reports
 * Succeeded or Failed, and each report sets nextMicros from the time it is given. Refusals counts
 * backoff failures in a row; a success, or a failure that CallsForBackoff rejects, resets it to
 * zero.
 */
#include "prices/poll_schedule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pricelet::feed {

PollSchedule::PollSchedule(PollPolicy policy, std::function<double()> uniform)
    : policy(policy), uniform(std::move(uniform)) {
    // Clamped so that a zero or negative period cannot make every moment due, and so that the
    // backoff cap is never below one period.
    this->policy.periodMicros = std::max<std::int64_t>(this->policy.periodMicros, 1);
    this->policy.longestBackoffMicros =
        std::max(this->policy.longestBackoffMicros, this->policy.periodMicros);
}

void PollSchedule::Succeeded(std::int64_t nowMicros) {
    refusals = 0;
    nextMicros = nowMicros + policy.periodMicros;
}

void PollSchedule::Failed(std::int64_t nowMicros, int status,
                          std::optional<std::int64_t> retryAfterSeconds) {
    if (!CallsForBackoff(status)) {
        refusals = 0;
        nextMicros = nowMicros + policy.periodMicros;
        return;
    }
    refusals = std::min(refusals + 1, 62);
    // Two periods after the first refusal, doubling up to the cap; the cap is
    // reached long before the shift could overflow.
    const int doublings = std::min(refusals, 40);
    const double wanted = static_cast<double>(policy.periodMicros) * std::ldexp(1.0, doublings);
    const auto backoff = static_cast<std::int64_t>(
        std::min(wanted, static_cast<double>(policy.longestBackoffMicros)));
    // Jitter 0.25 lengthens the wait by 0 to 25 percent. With a 15 s period, the third refusal
    // gives 15·2³ = 120 s, then 120 to 150 s.
    const double stretch = 1.0 + policy.jitter * std::clamp(uniform(), 0.0, 1.0);
    std::int64_t wait = static_cast<std::int64_t>(static_cast<double>(backoff) * stretch);
    if (retryAfterSeconds) {
        // Retry-After is cut to the cap in whole seconds; with the default cap, an asked 86400 s
        // becomes 1800 s.
        const std::int64_t asked =
            std::min(*retryAfterSeconds, policy.longestBackoffMicros / 1'000'000) * 1'000'000;
        wait = std::max(wait, asked);
    }
    nextMicros = nowMicros + wait;
}

}  // namespace pricelet::feed
