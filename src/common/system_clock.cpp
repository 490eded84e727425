#include "common/clock.h"

#include <time.h>

#include <chrono>

namespace pricelet {

std::uint32_t SystemClock::TickMs() {
    // The tick goes on counting while the machine sleeps: after a night's suspend
    // every job whose period has passed is due at the first tick, rather than a
    // whole period after waking. (Windows' tick count does the same.)
#if defined(CLOCK_BOOTTIME)
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<std::uint32_t>(ms);
    }
#endif
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::int64_t SystemClock::NowSeconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

}  // namespace pricelet
