// Whether this build runs under the address and undefined-behaviour sanitizers.
// They stop the process at a deliberate fault (a division by zero, an allocation
// the machine cannot give) before the program's own failure guard sees it, so
// tests that fault on purpose skip in such builds.
#pragma once

namespace pricelet::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace pricelet::testing
