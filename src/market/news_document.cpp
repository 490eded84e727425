/*
 * Turns the news server's JSON object into NewsItem values. Only digit-named members that are
 * objects with string Title and Date are kept, in the order of picojson's sorted map.
 */
#include "market/news_document.h"

#include <picojson.h>

#include "market/json_text.h"

#include <algorithm>

namespace pricelet {

namespace {

bool IsDigitName(const std::string& name) {
    // An empty name passes all_of, so a member named "" is kept like a digit name.
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const std::string* StringMember(const picojson::object& item, const char* name) {
    const auto found = item.find(name);
    // A member of another type counts as missing, so the caller skips the item.
    if (found == item.end() || !found->second.is<std::string>()) {
        return nullptr;
    }
    return &found->second.get<std::string>();
}

}  // namespace

std::optional<std::vector<NewsItem>> ParseNewsDocument(std::string_view text) {
    picojson::value document;
    if (!ParseJsonText(text, document) || !document.is<picojson::object>()) {
        return std::nullopt;
    }
    std::vector<NewsItem> items;
    // The object keeps its members sorted by name, byte by byte.
    for (const auto& [name, value] : document.get<picojson::object>()) {
        if (!IsDigitName(name) || !value.is<picojson::object>()) {
            continue;
        }
        const picojson::object& item = value.get<picojson::object>();
        const std::string* title = StringMember(item, "Title");
        const std::string* date = StringMember(item, "Date");
        if (title == nullptr || date == nullptr) {
            continue;
        }
        // NewsItem holds the date first, then the title.
        items.push_back({*date, *title});
    }
    return items;
}

}  // namespace pricelet
