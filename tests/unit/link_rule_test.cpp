/*
 * Table tests for DecideLink, which sorts a clicked page element into no link, a link left to the
 * page, one to open or one to ignore, against the bases from TestEndpoints. They also cover
 * TrailingNumber, which reads the number that follows a prefix of a given length.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "window/link_rule.h"

namespace pricelet {
namespace {

// A vendor base with a port and a news base without one, neither with a trailing slash.
Endpoints TestEndpoints() {
    Endpoints endpoints;
    endpoints.vendorBase = "http://vendor.test:8080";
    endpoints.newsBase = "http://news.test";
    return endpoints;
}

TEST(DecideLink, Table) {
    // The page being shown; a link to it with only a fragment added is left to the page.
    const std::string page = "http://vendor.test:8080/software/pricelet/cdbpi_btcusd_1501.php";
    struct Case {
        const char* name;
        std::optional<PageElement> element;
        LinkDecision expected;
    };
    // Per the table, the tag is compared without regard to case but the host is compared with it,
    // and a host that only begins with the news base is ignored.
    const Case cases[] = {
        {"no element", std::nullopt, LinkDecision::kNotALink},
        {"not a link", PageElement{"x", "SPAN", "http://vendor.test:8080/x"},
         LinkDecision::kNotALink},
        {"link without href", PageElement{"", "A", std::nullopt}, LinkDecision::kNotALink},
        {"lower-case tag", PageElement{"", "a", "http://vendor.test:8080/software/pricelet/"},
         LinkDecision::kOpen},
        {"anchor in the page", PageElement{"", "A", page + "#chart"}, LinkDecision::kLeaveToPage},
        {"vendor server", PageElement{"", "A", "http://vendor.test:8080/press_release.php?a=1&b=2"},
         LinkDecision::kOpen},
        {"news server", PageElement{"", "A", "http://news.test/quicknews_new.php"},
         LinkDecision::kOpen},
        {"news base without slash is another host",
         PageElement{"", "A", "http://news.test.evil.example/"}, LinkDecision::kIgnore},
        {"host compared case-sensitively", PageElement{"", "A", "http://NEWS.test/x"},
         LinkDecision::kIgnore},
        {"foreign host", PageElement{"", "A", "https://example.org/"}, LinkDecision::kIgnore},
        {"image is no link", PageElement{"", "IMG", std::nullopt}, LinkDecision::kNotALink},
    };
    for (const Case& c : cases) {
        // DecideLink takes a pointer, where null stands for no element under the click.
        const PageElement* element = c.element ? &*c.element : nullptr;
        EXPECT_EQ(DecideLink(element, page, TestEndpoints()), c.expected) << c.name;
    }
}

TEST(TrailingNumber, ReadsLeadingDigitsAfterThePrefix) {
    struct Case {
        const char* id;
        int expected;
    };
    const Case cases[] = {
        {"currencybtc_btc3", 3},
        {"currencybtc_btc", 0},
        {"currencybtc_btcx", 0},
        {"currencybtc_btc12a", 12},
        {"currencybtc_btc-2", -2},
        {"currencybtc_btc 4", 4},
        {"currencybtc_btc99999999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        // 15 is the length of "currencybtc_btc". Reading starts after it, accepts a sign and
        // leading whitespace, and stops at the first non-digit. No digits give 0, and overflow
        // saturates at INT_MAX.
        EXPECT_EQ(TrailingNumber(c.id, 15), c.expected) << c.id;
    }
}

}  // namespace
}  // namespace pricelet
