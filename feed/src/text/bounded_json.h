#pragma once

#include <picojson.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pricelet::feed {

// Deeper than any answer an exchange gives, shallow enough for any stack.
constexpr std::size_t kDeepestJson = 32;

// Parses `body` as one JSON value. Nesting deeper than `deepest` is refused
// before parsing, because the parser's own limit does not count objects and a
// deep enough body would exhaust the stack; a number beyond a double's range,
// for which the parser throws, is a refusal too. Says why in `error`.
bool ParseBoundedJson(std::string_view body, picojson::value& out, std::string& error,
                      std::size_t deepest = kDeepestJson);

// The same for an answer that must be a JSON object.
std::optional<picojson::object> ParseBoundedObject(std::string_view body, std::string& error);

// The member `name` of `object`, or null.
const picojson::value* Member(const picojson::object& object, const std::string& name);

// Decimal text as the exchanges write it ("101234.56"), read the same in every
// locale; nothing for anything else, exponents and signs of a text included.
std::optional<double> DecimalText(std::string_view text);

}  // namespace pricelet::feed
