#include <gtest/gtest.h>

#include "market/rate_document.h"

namespace pricelet {
namespace {

TEST(ParseRateDocument, KeysAreJpyFollowedByTheCodeAndOnlyNumbersCount) {
    RateTable rates;
    ASSERT_TRUE(ParseRateDocument(
        R"(  {"usd":0.0096,"cny":0.0585,"eur":"0.007","gbp":null,"zero":0} trailing)", rates));
    EXPECT_EQ(rates, (RateTable{{"jpyusd", 0.0096}, {"jpycny", 0.0585}, {"jpyzero", 0.0}}));
}

TEST(ParseRateDocument, UnreadableDocumentsAddNothing) {
    // The last two hold a number beyond double's range, which picojson throws for.
    for (const char* text : {"", "not json", "[0.1,0.2]", "{\"usd\":",
                             R"(  {"eurusd":0.0022222e2222296,"cny":0.05})", "{\"usd\":1e309}"}) {
        RateTable rates;
        EXPECT_FALSE(ParseRateDocument(text, rates)) << text;
        EXPECT_TRUE(rates.empty()) << text;
    }
}

}  // namespace
}  // namespace pricelet
