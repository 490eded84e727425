/*
 * Builds the flash in two passes: one collapses the list by date, the next announces the first
 * unknown date and counts the others.
 */
#include "market/news_flash.h"

#include "common/text.h"

namespace pricelet {

std::optional<NewsFlash> NewsFlashOf(const std::vector<NewsItem>& items, const KnownNews& known) {
    KnownNews found;
    std::vector<const std::string*> order;  // each date once, in list order
    for (const NewsItem& item : items) {
        // Pointers to the map's keys stay valid as it grows, because unordered_map does not move
        // its elements when it rehashes.
        const auto [at, inserted] = found.insert_or_assign(item.date, item.title);
        if (inserted) {
            order.push_back(&at->first);
        }
    }

    std::string text;
    int others = 0;
    // With dates A, B, A and only B known, the order is A, B. A is announced with the second A's
    // title, and `others` stays 0.
    for (const std::string* date : order) {
        if (known.count(*date) != 0) {
            continue;
        }
        if (text.empty()) {
            text = *date + "\n" + found.at(*date) + "\r\n";
        } else {
            ++others;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    if (Utf8Length(text) > kNewsItemMaxChars) {
        text = Utf8Prefix(text, kNewsItemMaxChars) + "...";
    }
    if (others > 0) {
        text += "その他 新着" + std::to_string(others) + "件";
    }
    return NewsFlash{std::move(text), std::move(found)};
}

}  // namespace pricelet
