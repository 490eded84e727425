// The end of a feed that nobody asks anything: a feed the desktop program
// started for itself must not outlive the program by more than a while, nor
// poll the exchanges for good. The service's feed never uses it.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace pricelet::feed {

class IdleExit {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // The monotonic clock stands still while the machine sleeps: a feed is
    // not idle for the hours its machine was suspended.
    explicit IdleExit(std::chrono::seconds limit, Now now = &Clock::now);

    // A request came, on any of the services.
    void Heard();
    // How long until the feed has been idle for its limit; zero once it has.
    std::chrono::milliseconds Left() const;
    std::chrono::seconds Limit() const { return limit; }

  private:
    const std::chrono::seconds limit;
    const Now now;
    std::atomic<Clock::rep> lastHeard;
};

// Waits for one of `signals` (blocked in every thread) and answers it; with
// `idle`, answers 0 instead once the feed has been idle for its limit.
int WaitForStop(const sigset_t& signals, const IdleExit* idle);

}  // namespace pricelet::feed
