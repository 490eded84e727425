/*
 * Checks that ParseJsonText refuses documents nested deeper than kMaxJsonNesting before parsing
 * them, counting arrays and objects together, while it still reads text whose brackets sit inside
 * strings. NestedObjects and NestedArrays build the nested texts, and kStackBreakingDepth provides
 * the depth for the stack-breaking cases.
 */
#include "market/json_text.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>

#include "support/nested_json.h"

namespace pricelet {
namespace {

using testing::kStackBreakingDepth;
using testing::NestedArrays;
using testing::NestedObjects;

struct NestingCase {
    const char* name;
    std::string text;
    // Whether the text is expected to be read.
    bool read;
};

void PrintTo(const NestingCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonNestingTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(JsonNestingTest, RefusesDeepDocumentsBeforeParsing) {
    // The document starts as a number, so a refusal can be seen to reset it to null.
    picojson::value document(3.0);
    EXPECT_EQ(ParseJsonText(GetParam().text, document), GetParam().read);
    if (!GetParam().read) {
        EXPECT_TRUE(document.is<picojson::null>());
    }
}

// ArraysOneBeyond wraps kMaxJsonNesting arrays in one object, which is one level past the limit,
// while half objects and half arrays reach the limit exactly. In the last case the escaped quote
// must not end the string, or the brackets would count as nesting.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonNestingTest,
    ::testing::Values(
        NestingCase{"ObjectsAtTheLimit", NestedObjects(kMaxJsonNesting), true},
        NestingCase{"ArraysAndObjectsAtTheLimit",
                    NestedObjects(kMaxJsonNesting / 2, NestedArrays(kMaxJsonNesting / 2)), true},
        NestingCase{"ObjectsOneBeyond", NestedObjects(kMaxJsonNesting + 1), false},
        NestingCase{"ArraysOneBeyond", "{\"a\":" + NestedArrays(kMaxJsonNesting) + "}", false},
        NestingCase{"ObjectsBreakingTheStack", NestedObjects(kStackBreakingDepth), false},
        NestingCase{"ArraysBreakingTheStack", NestedArrays(kStackBreakingDepth), false},
        // Deep nesting in the ignored rest of the text is refused all the same.
        NestingCase{"DeepAfterTheValue", "{} " + NestedObjects(kStackBreakingDepth), false},
        // Brackets inside strings, also after an escaped quote, are text.
        NestingCase{"BracketsInAString",
                    "{\"a\":\"" + std::string(kStackBreakingDepth, '{') + "\"}", true},
        NestingCase{"BracketsAfterAnEscapedQuote",
                    "{\"a\":\"\\\"" + std::string(kMaxJsonNesting * 2, '[') + "\"}", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pricelet
