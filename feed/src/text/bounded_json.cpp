/*
 * Parses response bodies as JSON within a nesting limit, and reads members and strict decimal text
 * from them. ParseBoundedObject uses the default depth, and each failure is described in `error`.
 */
#include "text/bounded_json.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "market/json_text.h"

namespace pricelet::feed {

bool ParseBoundedJson(std::string_view body, picojson::value& out, std::string& error,
                      std::size_t deepest) {
    if (!NestsWithin(body, deepest)) {
        error = "not JSON: nested deeper than " + std::to_string(deepest) + " levels";
        return false;
    }
    std::string detail;
    try {
        picojson::parse(out, body.begin(), body.end(), &detail);
    } catch (const std::overflow_error&) {
        error = "not JSON: a number beyond the range of a double";
        return false;
    }
    if (!detail.empty()) {
        // Keeps the parser's message to its first line.
        error = "not JSON: " + detail.substr(0, detail.find('\n'));
        return false;
    }
    return true;
}

std::optional<picojson::object> ParseBoundedObject(std::string_view body, std::string& error) {
    picojson::value root;
    if (!ParseBoundedJson(body, root, error)) {
        return std::nullopt;
    }
    if (!root.is<picojson::object>()) {
        error = "the answer is not a JSON object";
        return std::nullopt;
    }
    // Moves the object out of the parsed root rather than copying it.
    return std::move(root.get<picojson::object>());
}

const picojson::value* Member(const picojson::object& object, const std::string& name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &found->second;
}

std::optional<double> DecimalText(std::string_view text) {
    double value = 0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace pricelet::feed
