// The news server's table of yen rates: currency code to units of that currency
// per yen.
#pragma once

#include <string_view>

#include "market/number_format.h"

namespace pricelet {

// Fills `rates` (not emptied here) with "jpy" + code for each member that is a
// number; members of any other kind are skipped. False for a text that is not
// JSON or whose top level is not an object. Anything after the object is ignored.
bool ParseRateDocument(std::string_view text, RateTable& rates);

}  // namespace pricelet
