#include <gtest/gtest.h>

#include "market/rate_document.h"
#include "support/nested_json.h"
#include "support/test_document.h"

namespace pricelet {
namespace {

TEST(ParseRateDocument, KeysAreJpyFollowedByTheCodeAndOnlyNumbersCount) {
    RateTable rates;
    // Blanks before the object and text after it, as the news server has sent.
    ASSERT_TRUE(ParseRateDocument(testing::FixtureText("rate_document/mixed.json"), rates));
    EXPECT_EQ(rates, (RateTable{{"jpyusd", 0.0096}, {"jpycny", 0.0585}, {"jpyzero", 0.0}}));
}

TEST(ParseRateDocument, UnreadableDocumentsAddNothing) {
    // Two hold a number beyond double's range, which picojson throws for; the
    // last nests deep enough to overflow the parser's stack.
    for (const std::string& text :
         {std::string(), std::string("not json"), std::string("[0.1,0.2]"),
          std::string("{\"usd\":"), std::string(R"(  {"eurusd":0.0022222e2222296,"cny":0.05})"),
          std::string("{\"usd\":1e309}"),
          R"({"usd":0.0096,"x":)" + testing::NestedObjects(testing::kStackBreakingDepth) + "}"}) {
        RateTable rates;
        EXPECT_FALSE(ParseRateDocument(text, rates)) << text.substr(0, 80);
        EXPECT_TRUE(rates.empty()) << text.substr(0, 80);
    }
}

}  // namespace
}  // namespace pricelet
