// A page in the encoding Japanese sites long served theirs in, for clients that
// must decode what a server labels.
#pragma once

#include <string>
#include <string_view>

namespace pricelet::feed {

// UTF-8 `text` in Shift_JIS (Microsoft's variant, as browsers read it); a
// character it lacks becomes "?".
std::string ShiftJisOf(std::string_view text);

}  // namespace pricelet::feed
