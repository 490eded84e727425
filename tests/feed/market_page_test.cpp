// Every market page carries the elements the program reads and writes.
#include <gtest/gtest.h>

#include <string>

#include "html_tree.h"
#include "market/page_ids.h"
#include "market/server_paths.h"
#include "prices/markets.h"
#include "running_feed.h"
#include "served_paths.h"

namespace pricelet::feed {
namespace {

namespace ids = page_ids;
using page_ids::RowId;
using testing::HtmlElement;
using testing::HtmlTree;
using testing::ReleaseNotesPath;
using testing::RunningFeed;
using testing::SoftwareFolderPath;

// Returns the named attribute, or a marker text when the element or the attribute is absent, so a
// missing piece fails the caller's comparison with a readable value instead of dereferencing a
// null element.
std::string Attribute(const HtmlElement* element, const std::string& name) {
    if (element == nullptr) {
        return "<missing element>";
    }
    const auto found = element->attributes.find(name);
    return found == element->attributes.end() ? "<missing attribute>" : found->second;
}

// Fixture parameterised by page file name: each test gets a freshly started feed, the MarketSpec
// whose pageFile matches, and the parsed page as the vendor role serves it; an ASSERT failing in
// SetUp stops the test before market or tree is used.
class MarketPageTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(feed.Started()) << feed.Error();
        // Scans every spec; if several share the page file the last one wins, and if none does
        // market stays null and the next assertion ends the test.
        for (const MarketSpec& spec : Markets()) {
            if (spec.pageFile == GetParam()) {
                market = &spec;
            }
        }
        ASSERT_NE(market, nullptr);
        // The page's Content-Type is kept here so ScriptsAndStylesItNamesAreServed can check the
        // charset later.
        const auto reply = feed.Get(Role::kVendor, SoftwareFolderPath(GetParam()));
        ASSERT_EQ(reply.status, 200);
        contentType = reply.headers.find("Content-Type")->second;
        tree = std::make_unique<HtmlTree>(reply.body);
        ASSERT_TRUE(tree->Parsed());
    }

    RunningFeed feed;
    const MarketSpec* market = nullptr;
    std::string contentType;
    std::unique_ptr<HtmlTree> tree;
};

// Each fixed id and each per-row id must occur exactly once: with none the program has nothing to
// read or write, with two the page's order alone would decide which element it addresses.
TEST_P(MarketPageTest, CarriesEveryElementIdOnce) {
    std::vector<std::string> all;
    for (const std::string_view id :
         {ids::kPrice, ids::kHomePrice, ids::kUpdateTime, ids::kCurrencyToBtcFreeAmount,
          ids::kCurrencyToBtcFreeResult, ids::kBtcToCurrencyFreeAmount,
          ids::kBtcToCurrencyFreeResult, ids::kNewestVersion, ids::kApiUrl, ids::kCurrencyUnit,
          ids::kPriceDecimals, ids::kMarketKey, ids::kCurrency, ids::kHomeCurrency}) {
        all.emplace_back(id);
    }
    // Rows run from 1 to kCalculatorRows inclusive, four stems each; with 5 rows this adds 4 × 5 =
    // 20 ids to the 14 fixed ones, 34 in all.
    for (int n = 1; n <= ids::kCalculatorRows; ++n) {
        for (const std::string_view stem : {ids::kCurrencyToBtcAmount, ids::kCurrencyToBtcResult,
                                            ids::kBtcToCurrencyAmount, ids::kBtcToCurrencyResult}) {
            all.push_back(RowId(stem, n));
        }
    }
    for (const std::string& id : all) {
        // The id is streamed so a failure names the element that is missing or repeated.
        EXPECT_EQ(tree->CountId(id), 1) << id;
    }
}

TEST_P(MarketPageTest, InputsAreInputsAndResultsAreCells) {
    // The program reads and writes "value" of the inputs and the text of the
    // result cells; a cell that were an input would show nothing.
    for (int n = 1; n <= ids::kCalculatorRows; ++n) {
        for (const std::string& id :
             {RowId(ids::kCurrencyToBtcAmount, n), RowId(ids::kBtcToCurrencyAmount, n)}) {
            ASSERT_NE(tree->ById(id), nullptr) << id;
            EXPECT_EQ(tree->ById(id)->tag, "input") << id;
            // Amount inputs must come with a preset value for the program to convert, while result
            // cells must start empty because the program writes them.
            EXPECT_FALSE(Attribute(tree->ById(id), "value").empty()) << id << " has a preset";
        }
        for (const std::string& id :
             {RowId(ids::kCurrencyToBtcResult, n), RowId(ids::kBtcToCurrencyResult, n)}) {
            ASSERT_NE(tree->ById(id), nullptr) << id;
            EXPECT_NE(tree->ById(id)->tag, "input") << id;
            EXPECT_EQ(tree->ById(id)->text, "") << id << ": the program computes it, not the page";
        }
    }
    // The free amount fields and free results have no row suffix; the price cells must also start
    // empty, since the program writes the quote there.
    for (const std::string_view id :
         {ids::kCurrencyToBtcFreeAmount, ids::kBtcToCurrencyFreeAmount}) {
        EXPECT_EQ(tree->ById(id)->tag, "input") << id;
    }
    for (const std::string_view id : {ids::kPrice, ids::kHomePrice, ids::kCurrencyToBtcFreeResult,
                                      ids::kBtcToCurrencyFreeResult}) {
        EXPECT_NE(tree->ById(id)->tag, "input") << id;
        EXPECT_EQ(tree->ById(id)->text, "") << id;
    }
}

// The value lambda also requires each market-describing input to be type hidden, so these figures
// stay out of sight; a missing element or attribute yields the marker text and fails the
// comparison.
TEST_P(MarketPageTest, DescribesItsMarketInHiddenInputs) {
    const auto value = [&](std::string_view id) {
        EXPECT_EQ(Attribute(tree->ById(id), "type"), "hidden") << id;
        return Attribute(tree->ById(id), "value");
    };
    // Ticker role from the market's service: kMtGox and kBtcChina have roles of their own, and any
    // other service falls back to kCoinDesk.
    Role tickerRole = Role::kCoinDesk;
    if (market->service == TickerService::kMtGox) {
        tickerRole = Role::kMtGox;
    } else if (market->service == TickerService::kBtcChina) {
        tickerRole = Role::kBtcChina;
    }
    const std::string apiUrl = value(ids::kApiUrl);
    const std::string base = feed.Server().BaseAddress(tickerRole);
    // The api URL must be absolute on that role's base address; removing the base leaves the path,
    // e.g. base + "/v1/bpi/currentprice/USD.json" gives "/v1/bpi/currentprice/USD.json", which is
    // then fetched from the same role.
    ASSERT_TRUE(apiUrl.starts_with(base + "/")) << apiUrl;
    // The ticker the page names answers.
    EXPECT_EQ(feed.Get(tickerRole, apiUrl.substr(base.size())).status, 200) << apiUrl;
    EXPECT_EQ(value(ids::kCurrency), market->currency);
    // Every page's home currency is jpy, whatever currency its market trades.
    EXPECT_EQ(value(ids::kHomeCurrency), "jpy");
    EXPECT_EQ(value(ids::kCurrencyUnit), market->unit);
    EXPECT_EQ(value(ids::kPriceDecimals), std::to_string(market->decimals));
    EXPECT_EQ(value(ids::kMarketKey), market->key);
    // A feed started with default settings announces 1.601; AnnounceTheConfiguredVersion covers a
    // version set in the settings.
    EXPECT_EQ(value(ids::kNewestVersion), "1.601");
}

// Every anchor must return false from onclick so clicking it never navigates; the non-empty
// assertion keeps the loop from passing on a page with no links at all.
TEST_P(MarketPageTest, EveryLinkLeavesNavigationToTheProgram) {
    const auto links = tree->ByTag("a");
    ASSERT_FALSE(links.empty());
    for (const HtmlElement* link : links) {
        EXPECT_EQ(Attribute(link, "onclick"), "return false;") << Attribute(link, "href");
    }
}

TEST_P(MarketPageTest, TabsAreBuiltForJqueryUi) {
    // jQuery UI gives each tab anchor of #tabs > ul > li > a an id "ui-id-N"
    // when it has none; an anchor with its own id would keep it.
    const auto anchors = tree->ByTag("a");
    // Only anchors the tree reports with parentTag li and parentId tabs count as tab handles;
    // every other anchor is skipped.
    int tabAnchors = 0;
    for (const HtmlElement* a : anchors) {
        if (a->parentTag != "li" || a->parentId != "tabs") {
            continue;
        }
        ++tabAnchors;
        // count on the attribute map is 0 or 1, so this asserts the anchor has no id attribute at
        // all.
        EXPECT_EQ(a->attributes.count("id"), 0u);
        const std::string href = Attribute(a, "href");
        // substr(1) drops the '#', so an href "#x" must name an element with id x present in the
        // page.
        ASSERT_TRUE(href.starts_with("#")) << href;
        EXPECT_NE(tree->ById(href.substr(1)), nullptr) << "panel " << href;
    }
    // At least three tab anchors are needed, and jQuery UI must be loaded; |= lets any one
    // matching script src satisfy the check.
    EXPECT_GE(tabAnchors, 3);
    bool jqueryUi = false;
    for (const HtmlElement* script : tree->ByTag("script")) {
        jqueryUi |= Attribute(script, "src").ends_with("/jquery-ui.min.js");
    }
    EXPECT_TRUE(jqueryUi);
}

// References are every script src, every link href and the chart's data-history URL; at least five
// must be found.
TEST_P(MarketPageTest, ScriptsAndStylesItNamesAreServed) {
    const std::string vendor = feed.Server().BaseAddress(Role::kVendor);
    const std::string news = feed.Server().BaseAddress(Role::kNews);
    std::vector<std::string> references;
    for (const HtmlElement* script : tree->ByTag("script")) {
        references.push_back(Attribute(script, "src"));
    }
    for (const HtmlElement* link : tree->ByTag("link")) {
        references.push_back(Attribute(link, "href"));
    }
    references.push_back(Attribute(tree->ById("price_chart"), "data-history"));
    ASSERT_GE(references.size(), 5u);
    // Each reference maps to a role and a path: one under the news base goes to kNews, one under
    // the vendor base or already root-relative goes to kVendor, and anything else fails the "/"
    // check.
    for (const std::string& reference : references) {
        Role role = Role::kVendor;
        std::string path = reference;
        if (reference.starts_with(news + "/")) {
            role = Role::kNews;
            path = reference.substr(news.size());
        } else if (reference.starts_with(vendor + "/")) {
            path = reference.substr(vendor.size());
        }
        ASSERT_TRUE(path.starts_with("/")) << reference << " points outside the feed";
        const auto reply = feed.Get(role, path);
        EXPECT_EQ(reply.status, 200) << reference;
        // A body over 100 bytes keeps a near-empty file answering 200 from passing.
        EXPECT_GT(reply.body.size(), 100u) << reference;
    }
    // The page's own Content-Type, captured in SetUp, must name UTF-8.
    EXPECT_EQ(contentType, "text/html; charset=UTF-8");
}

// Each test name takes the file name up to its first dot, e.g. "mtgox_btcjpy_1501.php" becomes
// "mtgox_btcjpy_1501", since gtest parameter names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, MarketPageTest,
                         ::testing::Values("cdbpi_btcusd_1501.php", "mtgox_btcusd_1501.php",
                                           "btcchina_btccny_1501.php", "mtgox_btcjpy_1501.php"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// Outside the fixture: the yen page quotes in its home currency, jpy, with zero price decimals.
TEST(MarketPages, YenMarketQuotesInTheHomeCurrency) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    const HtmlTree tree(feed.Get(Role::kVendor, SoftwareFolderPath("mtgox_btcjpy_1501.php")).body);
    EXPECT_EQ(Attribute(tree.ById(ids::kCurrency), "value"), "jpy");
    EXPECT_EQ(Attribute(tree.ById(ids::kHomeCurrency), "value"), "jpy");
    EXPECT_EQ(Attribute(tree.ById(ids::kPriceDecimals), "value"), "0");
}

// A newestVersion changed in TestSettings must reach the page's hidden input.
TEST(MarketPages, AnnounceTheConfiguredVersion) {
    auto settings = testing::TestSettings();
    settings.newestVersion = "1.602";
    RunningFeed feed(settings);
    ASSERT_TRUE(feed.Started()) << feed.Error();
    const HtmlTree tree(feed.Get(Role::kVendor, SoftwareFolderPath("cdbpi_btcusd_1501.php")).body);
    EXPECT_EQ(Attribute(tree.ById(ids::kNewestVersion), "value"), "1.602");
}

// Behind a cache on the same ports, the pages send the program to the cache.
TEST(MarketPages, NameThePublicAddressOfAFeedBehindAProxy) {
    auto settings = testing::TestSettings();
    settings.publicAddress = "127.0.0.9";
    RunningFeed feed(settings);
    ASSERT_TRUE(feed.Started()) << feed.Error();
    const HtmlTree tree(feed.Get(Role::kVendor, SoftwareFolderPath("cdbpi_btcusd_1501.php")).body);
    EXPECT_EQ(Attribute(tree.ById(ids::kApiUrl), "value"),
              "http://127.0.0.9:" + std::to_string(feed.Server().Port(Role::kCoinDesk)) +
                  "/v1/bpi/currentprice/USD.json");
}

TEST(OtherPages, SoftwarePressReleaseAndNewsListsAnswer) {
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    // Non-market pages: the software folder listing, two release notes (one name percent-encoded,
    // one with a raw space), the news list and the hot news page.
    const std::vector<std::pair<Role, std::string>> pages{
        {Role::kVendor, SoftwareFolderPath("")},
        {Role::kVendor, ReleaseNotesPath("1.60%20build%201")},
        {Role::kVendor, ReleaseNotesPath("1.50 build 1")},
        {Role::kNews, std::string(server_paths::kNewsListPage)},
        {Role::kNews, std::string(server_paths::kHotNewsPage)},
    };
    for (const auto& [role, path] : pages) {
        const auto reply = feed.Get(role, path);
        ASSERT_EQ(reply.status, 200) << path;
        const HtmlTree tree(reply.body);
        ASSERT_TRUE(tree.Parsed()) << path;
        // Each page must parse, have at least one h1 and, like the market pages, keep every link
        // from navigating.
        EXPECT_FALSE(tree.ByTag("h1").empty()) << path;
        for (const HtmlElement* link : tree.ByTag("a")) {
            EXPECT_EQ(Attribute(link, "onclick"), "return false;") << path;
        }
    }
    const HtmlTree list(feed.Get(Role::kNews, std::string(server_paths::kNewsListPage)).body);
    // The news list must carry exactly 30 list items.
    EXPECT_EQ(list.ByTag("li").size(), 30u);
}

}  // namespace
}  // namespace pricelet::feed
