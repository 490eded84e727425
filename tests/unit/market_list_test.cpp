/*
 * Runs ParseMarketList over fixture files and inline texts, each paired with the expected return
 * value and the expected map of market name to page name. Every case starts from a map holding one
 * stale entry, so the expected maps show that the call replaces the old contents whether it
 * succeeds or fails. The cases cover repeated names, members that are not strings, tops that are
 * not objects, cut-short text, numbers beyond double's range, and nesting at and beyond the limit.
 */
#include <gtest/gtest.h>

#include "market/json_text.h"
#include "market/market_list.h"
#include "support/nested_json.h"
#include "support/test_document.h"

namespace pricelet {
namespace {

// One parameter: name labels the case, document is the text to parse, read is the expected return
// value and pages is the expected map afterwards.
struct ListCase {
    const char* name;
    testing::TestDocument document;
    bool read;
    MarketPages pages;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseMarketListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ParseMarketListTest, KeepsOnlyStringPageNames) {
    const ListCase& c = GetParam();
    // The stale entry must be gone afterwards in every case, including the failing ones, whose
    // expected map is empty.
    MarketPages pages{{"stale", "old.php"}};
    EXPECT_EQ(ParseMarketList(c.document.Text(), pages), c.read);
    EXPECT_EQ(pages, c.pages);
}

// The last argument names each instantiated test after its case name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMarketListTest,
    ::testing::Values(
        ListCase{"TwoMarkets",
                 testing::FixtureFile("market_list/two_markets.json"),
                 true,
                 {{"cdbpi_btcusd", "cdbpi_btcusd_1501.php"}, {"mtgox_btcjpy", "mtgox_btcjpy.php"}}},
        ListCase{"EmptyObject", "{}", true, {}},
        ListCase{"LaterEqualNameWins", R"({"a":"1.php","a":"2.php"})", true, {{"a", "2.php"}}},
        ListCase{"NonStringMembersSkipped",
                 testing::FixtureFile("market_list/mixed_members.json"),
                 true,
                 {{"a", "a.php"}}},
        ListCase{"ArrayTopLevel", R"(["a.php"])", false, {}},
        ListCase{"StringTopLevel", R"("a.php")", false, {}},
        ListCase{"CutShort", testing::FixtureFile("market_list/cut_short.json"), false, {}},
        // picojson throws for a number beyond double's range instead of failing.
        ListCase{"NumberBeyondDouble", "1e44444444444444444444000000000000000000000", false, {}},
        ListCase{"MemberBeyondDouble", R"({"a":"a.php","n":-1e999})", false, {}},
        ListCase{"NotJson", "<html>busy</html>", false, {}}, ListCase{"Empty", "", false, {}},
        ListCase{"MemberNestedToTheLimit",
                 R"({"a":"a.php","b":)" + testing::NestedObjects(kMaxJsonNesting - 1) + "}",
                 true,
                 {{"a", "a.php"}}},
        // Read at every start: a list like this must not end the program.
        ListCase{
            "NestedBreakingTheStack",
            R"({"a":"a.php","b":)" + testing::NestedObjects(testing::kStackBreakingDepth) + "}",
            false,
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pricelet
