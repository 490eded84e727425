#pragma once

#include <cstdint>

namespace pricelet::feed {

// Everything the feed serves is a function of this clock, so that a test or an
// export can pin the moment and get byte-identical documents.
class FeedClock {
  public:
    virtual ~FeedClock() = default;
    // Microseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t NowMicros() const = 0;
};

class SystemFeedClock final : public FeedClock {
  public:
    std::int64_t NowMicros() const override;
};

class FixedFeedClock final : public FeedClock {
  public:
    explicit FixedFeedClock(std::int64_t micros) : micros(micros) {}
    std::int64_t NowMicros() const override { return micros; }

  private:
    std::int64_t micros;
};

}  // namespace pricelet::feed
