// JSON texts nested to a chosen depth, the shape that overflows a recursive
// parser's stack long before a document reaches any size limit.
#pragma once

#include <cstddef>
#include <string>

namespace pricelet::testing {

// `depth` objects inside each other, innermost holding `inner`:
// {"n":{"n":...{"n":inner}...}}.
inline std::string NestedObjects(std::size_t depth, const std::string& inner = "1") {
    std::string text;
    text.reserve(depth * 6 + inner.size());
    for (std::size_t i = 0; i < depth; ++i) {
        text += "{\"n\":";
    }
    text += inner;
    text.append(depth, '}');
    return text;
}

// `depth` arrays inside each other around `inner`.
inline std::string NestedArrays(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Deep enough to overflow the stack of a parser that recurses per level, and
// still a small document (about 1 MB).
inline constexpr std::size_t kStackBreakingDepth = 200000;

}  // namespace pricelet::testing
