// The news server names its per-minute documents by the start of a whole local
// minute, as Unix time.
#pragma once

#include <cstdint>

namespace pricelet {

// The start of the local minute that holds `unixSeconds`, `minutesBack` minutes
// earlier.
std::int64_t MinuteTime(std::int64_t unixSeconds, int minutesBack);

// Documents are looked for in the current minute and the nine before it.
inline constexpr int kMinuteDocumentsSearched = 10;

}  // namespace pricelet
