// The two periodic jobs behind the window's timer, and the one early retry a
// failed price update may have asked for.
#pragma once

#include <cstdint>
#include <optional>

#include "window/periodic_job.h"

namespace pricelet {

struct UpdateJobs {
    PeriodicJob price;  // the price update, every interval the user chose
    PeriodicJob news;   // the news check, every minute
    // When the failed price update is tried again, in Unix seconds; none when
    // no retry is due.
    std::optional<std::int64_t> retryAt;
};

}  // namespace pricelet
