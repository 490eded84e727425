// JSON documents from the network, read with picojson.
#pragma once

#include <cstddef>
#include <string_view>

namespace picojson {
class value;
}

namespace pricelet {

// picojson parses, copies and frees nested values by recursion, and limits the
// depth of arrays only: a document of nested objects far under the size cap
// would overflow the stack. None of the documents the program reads comes near
// this depth.
inline constexpr std::size_t kMaxJsonNesting = 64;

// True when no "[" or "{" outside a string opens deeper than `deepest` anywhere
// in `text`. Unbalanced brackets are left for the parser to refuse.
bool NestsWithin(std::string_view text, std::size_t deepest);

// Parses `text` into `document`. False for a text that is not JSON, for one
// holding a number beyond the range of double, which picojson refuses by
// throwing, and for one whose arrays and objects nest deeper than
// kMaxJsonNesting anywhere in the text, which is refused before parsing.
// Anything after the first value is otherwise ignored.
bool ParseJsonText(std::string_view text, picojson::value& document);

}  // namespace pricelet
