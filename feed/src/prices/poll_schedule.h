#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace pricelet::feed {

struct PollPolicy {
    std::int64_t periodMicros = 15'000'000;
    // Longest wait after repeated refusals, and the most of a Retry-After that
    // is honoured: an exchange asking for a day's pause is asked again sooner.
    std::int64_t longestBackoffMicros = 30 * 60'000'000LL;
    // Each backoff wait is stretched by up to this share, at random, so that
    // feeds refused together do not come back together.
    double jitter = 0.25;
};

// When one exchange may be asked next. A poll that ends well, or fails in a way
// that waiting would not mend, leads to the next poll one period later; a
// refusal (HTTP 429) or a server error (5xx) doubles the wait each time, from
// two periods up to the longest backoff, and never comes before Retry-After.
class PollSchedule {
  public:
    // `uniform` gives numbers in [0, 1) for the jitter.
    PollSchedule(PollPolicy policy, std::function<double()> uniform);

    bool Due(std::int64_t nowMicros) const { return nowMicros >= nextMicros; }
    std::int64_t NextMicros() const { return nextMicros; }
    int Refusals() const { return refusals; }

    void Succeeded(std::int64_t nowMicros);
    // `status` 0 when no answer came; `retryAfterSeconds` as the answer asked.
    void Failed(std::int64_t nowMicros, int status, std::optional<std::int64_t> retryAfterSeconds);

    static bool CallsForBackoff(int status) { return status == 429 || status >= 500; }

  private:
    PollPolicy policy;
    std::function<double()> uniform;
    std::int64_t nextMicros = 0;  // the first poll is due at once
    int refusals = 0;
};

}  // namespace pricelet::feed
