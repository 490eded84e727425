/*
 * Checks NewsFlashOf, which compares a news list with the news already known, keyed by date. It
 * returns the text to announce and the known set to keep, or nothing when no item is new. The text
 * is the first new item's date, a line feed, its title and CR LF, followed by a count of the other
 * new items. A long item is cut and ends in an ellipsis instead of CR LF.
 */
#include "market/news_flash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

namespace pricelet {
namespace {

TEST(NewsFlash, AnnouncesTheFirstNewItemAndCountsTheOtherNewOnes) {
    struct Case {
        const char* name;
        std::vector<NewsItem> items;
        KnownNews known;
        const char* text;  // nullptr: nothing to announce
    };
    const Case cases[] = {
        {"all new", {{"11:00", "A"}, {"10:00", "B"}}, {}, "11:00\nA\r\nその他 新着1件"},
        {"one new among known", {{"12:00", "C"}, {"11:00", "A"}}, {{"11:00", "A"}}, "12:00\nC\r\n"},
        {"the first new one need not lead",
         {{"11:00", "A"}, {"12:00", "C"}},
         {{"11:00", "A"}},
         "12:00\nC\r\n"},
        {"nothing new", {{"11:00", "A"}}, {{"11:00", "other title"}}, nullptr},
        {"empty list", {}, {{"11:00", "A"}}, nullptr},
        // One date twice: one item, with the later title.
        {"date twice", {{"11:00", "A"}, {"11:00", "A2"}}, {}, "11:00\nA2\r\n"},
    };
    for (const Case& c : cases) {
        const auto flash = NewsFlashOf(c.items, c.known);
        if (c.text == nullptr) {
            EXPECT_FALSE(flash) << c.name;
            continue;
        }
        ASSERT_TRUE(flash) << c.name;
        EXPECT_EQ(flash->text, c.text) << c.name;
    }
}

TEST(NewsFlash, WhatIsKnownAfterwardsIsTheWholeList) {
    const auto flash =
        NewsFlashOf({{"12:00", "C"}, {"11:00", "A"}, {"11:00", "A2"}}, {{"10:00", "B"}});
    ASSERT_TRUE(flash);
    // The old known entry for 10:00 is dropped, and the repeated 11:00 keeps its later title.
    EXPECT_EQ(flash->known, (KnownNews{{"12:00", "C"}, {"11:00", "A2"}}));
}

TEST(NewsFlash, ALongItemIsCutBeforeTheCountIsAdded) {
    std::string title;
    // A title far over the limit, built of characters that each take several bytes in UTF-8.
    for (int i = 0; i < 290; ++i) {
        title += "速";
    }
    const auto flash = NewsFlashOf({{"12:00", title}, {"11:00", "B"}}, {});
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->text, Utf8Prefix("12:00\n" + title, kNewsItemMaxChars) + "...その他 新着1件");

    // Exactly at the limit nothing is cut.
    // With the one-letter date, the line feed and CR LF: exactly the limit.
    const std::string exact(kNewsItemMaxChars - 4, 'x');
    const auto whole = NewsFlashOf({{"d", exact}}, {});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->text, "d\n" + exact + "\r\n");
}

}  // namespace
}  // namespace pricelet
