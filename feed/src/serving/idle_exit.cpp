/*
 * Records when any service last heard a request, as a tick count in an atomic, and measures the
 * time left until the idle limit from it. WaitForStop sleeps in sigtimedwait for that long, then
 * checks again.
 */
#include "serving/idle_exit.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace pricelet::feed {

IdleExit::IdleExit(std::chrono::seconds limit, Now now)
    : limit(limit), now(std::move(now)), lastHeard(this->now().time_since_epoch().count()) {}

void IdleExit::Heard() {
    lastHeard.store(now().time_since_epoch().count(), std::memory_order_relaxed);
}

std::chrono::milliseconds IdleExit::Left() const {
    const Clock::time_point last{Clock::duration(lastHeard.load(std::memory_order_relaxed))};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last + limit - now());
    return std::max(left, std::chrono::milliseconds(0));
}

int WaitForStop(const sigset_t& signals, const IdleExit* idle) {
    if (idle == nullptr) {
        int received = 0;
        sigwait(&signals, &received);
        return received;
    }
    while (true) {
        const std::chrono::milliseconds left = idle->Left();
        if (left.count() == 0) {
            return 0;
        }
        // Woken at the earliest moment the feed could be idle; a request
        // since then only moves that moment on.
        const timespec wait{static_cast<time_t>(left.count() / 1000),
                            static_cast<long>(left.count() % 1000) * 1000000L};
        // On timeout or interruption this returns -1 and the loop measures again. A request heard
        // meanwhile gives a new wait, and otherwise Left is zero and 0 is returned.
        const int received = sigtimedwait(&signals, nullptr, &wait);
        if (received > 0) {
            return received;
        }
    }
}

}  // namespace pricelet::feed
