#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet::feed {

struct FeedHeadline {
    std::string title;           // UTF-8, white space collapsed
    std::int64_t published = 0;  // Unix seconds
    std::string link;
};

// The items of an RSS 2.0 or Atom document that have a title and a date, newest
// first. Nothing, with `error` set, for a document that is neither or is not
// well-formed XML, or that declares entities of its own, or that has a tag of
// more than 256 attributes (which would keep the parser busy for seconds);
// nothing is fetched while parsing.
std::optional<std::vector<FeedHeadline>> ReadNewsFeed(std::string_view xml, std::string& error);

}  // namespace pricelet::feed
