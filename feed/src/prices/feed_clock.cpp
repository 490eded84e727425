/*
 * Reads the system wall clock as whole microseconds since the Unix epoch, truncating finer ticks.
 */
#include "prices/feed_clock.h"

#include <chrono>

namespace pricelet::feed {

std::int64_t SystemFeedClock::NowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace pricelet::feed
