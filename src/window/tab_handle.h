// The market pages' tab handles: their ids begin with this prefix (the pages'
// own tab widget numbers them).
#pragma once

namespace pricelet {

inline constexpr const char* kTabHandlePrefix = "ui-id-";

}  // namespace pricelet
