#include "market/minute_time.h"

#include <ctime>

namespace pricelet {

std::int64_t MinuteTime(std::int64_t unixSeconds, int minutesBack) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    std::int64_t minuteStart = unixSeconds - (unixSeconds % 60 + 60) % 60;
    if (localtime_r(&seconds, &local) != nullptr) {
        // The local minute begins `tm_sec` seconds back; zones whose offset is not
        // a whole number of minutes make this differ from the UTC minute.
        minuteStart = unixSeconds - local.tm_sec;
    }
    return minuteStart - std::int64_t{60} * minutesBack;
}

}  // namespace pricelet
