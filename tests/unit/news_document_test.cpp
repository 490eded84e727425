/*
 * Checks ParseNewsDocument, which yields the date and title of items stored under digit-named
 * members, or nothing for a document it cannot read. Malformed items are dropped while the rest of
 * the document survives.
 */
#include <gtest/gtest.h>

#include "market/news_document.h"
#include "support/nested_json.h"
#include "support/test_document.h"

namespace pricelet {
namespace {

// The order is by the bytes of the names, not their numeric value: here the item titled ten comes
// before the one titled two.
TEST(ParseNewsDocument, DigitNamedItemsInByteOrderOfTheirNames) {
    const auto items = ParseNewsDocument(testing::FixtureText("news_document/ordered.json"));
    ASSERT_TRUE(items);
    EXPECT_EQ(*items,
              (std::vector<NewsItem>{
                  {"d0", "unnamed"}, {"2014/01/02 03:10", "ten"}, {"2014/01/02 03:02", "two"}}));
}

TEST(ParseNewsDocument, MalformedItemsAreSkippedNotFatal) {
    const auto items =
        ParseNewsDocument(testing::FixtureText("news_document/malformed_items.json"));
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (std::vector<NewsItem>{{"d4", "速報"}}));
}

TEST(ParseNewsDocument, UnreadableDocumentsAreNone) {
    // One holds a number beyond double's range, which picojson throws for; the
    // last nests deep enough to overflow the parser's stack.
    for (
        const std::string& text :
        {std::string(), std::string("<html/>"), std::string("[{\"Title\":\"t\",\"Date\":\"d\"}]"),
         std::string("{\"0\":"),
         std::string(
             R"({"3":{"0": 4444444444444444e444444444444444444}, "4":{"Title": "t", "Date": "d"}})"),
         R"({"4":{"Title": "t", "Date": "d"}, "5":)" +
             testing::NestedObjects(testing::kStackBreakingDepth) + "}"}) {
        // Only the first 80 characters label a failure, which keeps the deeply nested text out of
        // the log.
        EXPECT_FALSE(ParseNewsDocument(text)) << text.substr(0, 80);
    }
}

}  // namespace
}  // namespace pricelet
