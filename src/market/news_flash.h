// The news flash: which items of the newest news list are new to the program,
// and the balloon text that announces them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "market/news_document.h"

namespace pricelet {

// News items by date (an item's identity) to title.
using KnownNews = std::unordered_map<std::string, std::string>;

// Characters of the announced item before it is cut and "..." follows.
inline constexpr std::size_t kNewsItemMaxChars = 240;

struct NewsFlash {
    // The first new item of the list in full (date, line feed, title, CR LF; cut
    // to kNewsItemMaxChars), then "その他 新着N件" when N more are new.
    std::string text;
    // Every item of the list; of two with one date, the later in the list wins.
    KnownNews known;
};

// None when the list holds no date that `known` lacks: nothing to announce, and
// what is known stays as it is.
std::optional<NewsFlash> NewsFlashOf(const std::vector<NewsItem>& items, const KnownNews& known);

}  // namespace pricelet
