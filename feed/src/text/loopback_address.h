// Whether an address written as text names this machine: the feed's fault
// control and its plain-HTTP exchanges are allowed on loopback only.
#pragma once

#include <string>

namespace pricelet::feed {

// 127.0.0.0/8 and ::1, also written as IPv4 mapped into IPv6; numbers only.
bool IsLoopbackAddress(const std::string& address);

}  // namespace pricelet::feed
