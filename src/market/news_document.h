// The news server's list of recent news items.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet {

struct NewsItem {
    std::string date;  // display text, and the item's identity
    std::string title;
    bool operator==(const NewsItem&) const = default;
};

// The items of the document, members named only by decimal digits, in ascending
// byte order of their names. Other members are ignored; so is an item that is not
// an object or whose "Title" or "Date" is missing or not a string. None for a text
// that is not JSON or whose top level is not an object.
std::optional<std::vector<NewsItem>> ParseNewsDocument(std::string_view text);

}  // namespace pricelet
