// The program's two clocks, behind an interface so that tests can drive time.
#pragma once

#include <cstdint>

namespace pricelet {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, 32 bits, counting time the machine
    // spent asleep; it wraps, so compare ticks by unsigned subtraction only.
    virtual std::uint32_t TickMs() = 0;
    // Calendar time in whole seconds since 1970-01-01 UTC.
    virtual std::int64_t NowSeconds() = 0;
};

// The machine's clocks: a monotonic millisecond counter that includes suspended
// time, and the system calendar.
class SystemClock final : public Clock {
  public:
    std::uint32_t TickMs() override;
    std::int64_t NowSeconds() override;
};

}  // namespace pricelet
