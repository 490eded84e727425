/*
 * Checks GetPropertyOf on a PageElement: it reads href when the element carries one, and returns
 * false for a null element, a missing href or a property it does not know, leaving the output
 * string exactly as it was.
 */
#include <gtest/gtest.h>

#include "window/page.h"

namespace pricelet {
namespace {

TEST(GetPropertyOf, NullElementKeepsOutput) {
    std::string text = "unchanged";
    EXPECT_FALSE(GetPropertyOf(nullptr, "href", text));
    EXPECT_EQ(text, "unchanged");
}

TEST(GetPropertyOf, ReadsTheResolvedHrefOfALink) {
    const PageElement link{"", "A", "http://127.0.0.1:18170/software/pricelet/"};
    std::string text;
    ASSERT_TRUE(GetPropertyOf(&link, "href", text));
    EXPECT_EQ(text, "http://127.0.0.1:18170/software/pricelet/");
}

TEST(GetPropertyOf, ElementWithoutHrefOrUnknownPropertyIsFalse) {
    const PageElement span{"x", "SPAN", std::nullopt};
    std::string text = "unchanged";
    EXPECT_FALSE(GetPropertyOf(&span, "href", text));
    EXPECT_FALSE(GetPropertyOf(&span, "colour", text));
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
}  // namespace pricelet
