// The simulated market and the simulated news draw their numbers from one
// stateless mixer, so both are pure functions of time and seed.
#pragma once

#include <cstdint>

namespace pricelet::feed {

// splitmix64's finaliser: cheap, and every input bit reaches every output bit.
inline std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace pricelet::feed
