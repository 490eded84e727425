// The value property a browser gives form elements, from their markup alone:
// what the page script reads from the shown page, for the page held without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet {

// An input of `type` (the attribute as written; none when absent) whose value
// attribute is `value`, after the browser's sanitising of its type. Dates, times
// and ranges keep their attribute as a text input does: the program reads none.
std::string InputElementValue(const std::optional<std::string>& type,
                              const std::optional<std::string>& value);

// A textarea's value from its text: the line break right after the start tag
// belongs to the markup, not the value.
std::string TextareaValue(std::string_view text);

// An option's value: its value attribute, else its text with white space
// stripped and collapsed.
std::string OptionValue(const std::optional<std::string>& value, std::string_view text);

struct SelectOption {
    std::string value;
    bool selected = false;  // the markup selects it
    bool disabled = false;  // itself or its group
};

// A select's value: its selected option's (the last one the markup selects in
// a single select, the first in a multiple one), else in a drop-down the first
// option that is not disabled; the empty text when none is chosen.
std::string SelectValue(const std::vector<SelectOption>& options, bool multiple, long size);

}  // namespace pricelet
