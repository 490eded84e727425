/*
 * Checks the watch's two background downloads, the currency-rate refresh and the news check. Each
 * test serves documents from the fixture's local server under RatePath(n) or NewsPath(n) and calls
 * RefreshCurrencyRates or CheckNews. It then inspects the server's request log, the watch's stored
 * rates or known news, and the tray requests the fixture records. Both searches try paths 0 to 9
 * in order and stop at the first one served, whether or not its body parses. On failure the rate
 * table is emptied, while known news is kept.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "common/text.h"
#include "support/sanitizer_build.h"
#include "support/watch_fixture.h"

namespace pricelet {
namespace {

using testing::TrayRequest;
using testing::WatchFixture;

// RatePath(0) and RatePath(1) are unserved, so the search reaches RatePath(2); RatePath(3) is
// served only to show that the search stops at the first hit.
TEST_F(WatchFixture, RateDocumentTwoMinutesBackIsFoundWithTheThirdRequest) {
    server.Serve(RatePath(2), R"({"usd":0.0096,"cny":0.0585,"note":"x"})");
    server.Serve(RatePath(3), R"({"usd":1})");

    EXPECT_TRUE(watch().RefreshCurrencyRates(true));
    EXPECT_EQ(server.RequestLog(),
              (std::vector<std::string>{RatePath(0), RatePath(1), RatePath(2)}));
    // Each numeric member becomes a key with "jpy" in front ("usd" becomes "jpyusd"), and the
    // string member "note" is dropped.
    EXPECT_EQ(watch().CurrencyRates(), (RateTable{{"jpyusd", 0.0096}, {"jpycny", 0.0585}}));
}

// Only RatePath(10) is served, which lies beyond the search: the ten requests cover paths 0 to 9,
// and the stale table set below must be cleared on failure rather than kept.
TEST_F(WatchFixture, NoRateDocumentInTenMinutesEmptiesTheTable) {
    server.Serve(RatePath(10), R"({"usd":1})");
    state().currencyRates = {{"jpyusd", 0.5}};

    EXPECT_FALSE(watch().RefreshCurrencyRates(true));
    EXPECT_EQ(server.TotalRequests(), 10);
    EXPECT_EQ(server.Requests(RatePath(10)), 0);
    EXPECT_TRUE(watch().CurrencyRates().empty());
}

// A served body that is not JSON stops the search at the first path and still counts as failure,
// so the earlier table is cleared.
TEST_F(WatchFixture, UnreadableRateDocumentEmptiesTheTable) {
    server.Serve(RatePath(0), "<html>maintenance</html>");
    state().currencyRates = {{"jpyusd", 0.5}};
    EXPECT_FALSE(watch().RefreshCurrencyRates(true));
    EXPECT_EQ(server.TotalRequests(), 1) << "a body, even a bad one, ends the search";
    EXPECT_TRUE(watch().CurrencyRates().empty());
}

// Unforced refreshes are spaced at least 5000 ms apart, and a forced refresh restarts that
// spacing. 4999 ms after the forced call (7999 ms after the first call) the unforced one is
// refused, and at 5000 ms it runs.
TEST_F(WatchFixture, RatesAreRefreshedAtMostEveryFiveSecondsUnlessForced) {
    server.Serve(RatePath(0), R"({"usd":0.01})");
    // The first entry only sets the spacing tick.
    EXPECT_FALSE(watch().RefreshCurrencyRates(false));
    EXPECT_EQ(server.TotalRequests(), 0);

    clock.Advance(3000);
    EXPECT_TRUE(watch().RefreshCurrencyRates(true));
    EXPECT_EQ(server.TotalRequests(), 1);

    clock.Advance(4999);
    server.Serve(RatePath(0), R"({"usd":0.02})");
    EXPECT_FALSE(watch().RefreshCurrencyRates(false));
    EXPECT_EQ(watch().CurrencyRates().at("jpyusd"), 0.01) << "left untouched";

    clock.Advance(1);
    EXPECT_TRUE(watch().RefreshCurrencyRates(false));
    EXPECT_EQ(watch().CurrencyRates().at("jpyusd"), 0.02);
}

// In each case something the home figure needs is missing: a nonzero rate under "jpyusd", a yen
// home currency, or a home currency different from the market's. The tooltip then keeps only the
// price line.
TEST_F(WatchFixture, ZeroOrMissingRateGivesNoHomeFigure) {
    watch().AddTrayIcon();
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "$"; });
    EditMarket([&](MarketDescription& m) { m.currency = "usd"; });
    UseBtcChinaTicker();
    ServeLast("101");
    const std::vector<std::pair<std::string, RateTable>> cases = {
        {"jpy", {{"jpyusd", 0.0}}},   // rate 0: no infinite figure
        {"jpy", {{"jpycny", 0.1}}},   // no rate for this currency
        {"eur", {{"jpyusd", 0.01}}},  // home currency other than yen
        {"usd", {{"usdusd", 1.0}}},   // the market quotes in the home currency
    };
    for (const auto& [home, rates] : cases) {
        EditMarket([&](MarketDescription& m) { m.homeCurrency = home; });
        state().currencyRates = rates;
        ASSERT_TRUE(watch().Update());
        EXPECT_EQ(tray.Last(TrayRequest::kSetTip)->tip, "Pricelet\n101$") << home;
    }
}

char* volatile allocationSink = nullptr;

// Adds the tray icon up front, since without an icon no balloon is sent to the tray.
class NewsTest : public WatchFixture {
  protected:
    NewsTest() { watch().AddTrayIcon(); }
    // Builds one news item as a JSON object with string members Title and Date; the arguments are
    // pasted in unescaped, so they must not contain quotes or backslashes.
    static std::string Item(const std::string& date, const std::string& title) {
        return R"({"Title":")" + title + R"(","Date":")" + date + R"("})";
    }
    // Last balloon request the fake tray recorded, or nullptr when none was sent.
    const TrayRequest* Balloon() const { return tray.Last(TrayRequest::kBalloon); }
};

// The "count" and "status" members are not objects and are not treated as items; both items are
// new on a first check, so the balloon shows one and counts the other.
TEST_F(NewsTest, FirstCheckShowsOneItemAndCountsTheOthers) {
    server.Serve(NewsPath(0), R"({"count":2,"status":"ok","0":)" + Item("2014/01/02 11:00", "A") +
                                  R"(,"1":)" + Item("2014/01/02 10:00", "B") + "}");

    EXPECT_TRUE(watch().CheckNews());
    ASSERT_NE(Balloon(), nullptr);
    EXPECT_EQ(Balloon()->title, "ビットコイン速報(クリックでブラウザ一覧表示)");
    // The text is the date, a line feed, the title and CR LF, then a suffix counting the remaining
    // new items, here 2 - 1 = 1.
    EXPECT_EQ(Balloon()->text, "2014/01/02 11:00\nA\r\nその他 新着1件");
    EXPECT_EQ(Balloon()->timeoutMs, 30000);
    EXPECT_EQ(Balloon()->iconId, kIconBalloonNews);
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonOpenNewsList);
    // Known news maps each item's date to its title.
    EXPECT_EQ(watch().KnownNewsItems(), (std::unordered_map<std::string, std::string>{
                                            {"2014/01/02 11:00", "A"}, {"2014/01/02 10:00", "B"}}));
    EXPECT_EQ(watch().Jobs().news.lastRunTick, clock.tick);

    // The same document a minute later: nothing new.
    tray.requests.clear();
    // Set to an action other than the news one, so the next check can be seen leaving it alone
    // when nothing is new.
    state().balloonAction = kBalloonShowWindow;
    clock.Advance(60000);
    server.Serve(NewsPath(0), R"({"0":)" + Item("2014/01/02 11:00", "A") + R"(,"1":)" +
                                  Item("2014/01/02 10:00", "B") + "}");
    EXPECT_TRUE(watch().CheckNews());
    EXPECT_EQ(Balloon(), nullptr);
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonShowWindow);
    EXPECT_EQ(watch().KnownNewsItems().size(), 2u);

    // One item replaced by a new one: that one alone.
    clock.Advance(60000);
    // B is gone from this document; the map check below shows the known set is replaced by the
    // current items rather than added to.
    server.Serve(NewsPath(0), R"({"0":)" + Item("2014/01/02 12:00", "C") + R"(,"1":)" +
                                  Item("2014/01/02 11:00", "A") + "}");
    EXPECT_TRUE(watch().CheckNews());
    ASSERT_NE(Balloon(), nullptr);
    // Only one item is new, so no count suffix follows the CR LF.
    EXPECT_EQ(Balloon()->text, "2014/01/02 12:00\nC\r\n");
    EXPECT_EQ(watch().KnownNewsItems(), (std::unordered_map<std::string, std::string>{
                                            {"2014/01/02 12:00", "C"}, {"2014/01/02 11:00", "A"}}));
}

// Ten new items with keys 0 to 9: one is shown and 10 - 1 = 9 are counted.
TEST_F(NewsTest, TenNewItemsCountNine) {
    std::string document = "{";
    for (int i = 0; i < 10; ++i) {
        document += (i ? "," : "") + std::string("\"") + std::to_string(i) +
                    "\":" + Item("d" + std::to_string(i), "t");
    }
    server.Serve(NewsPath(0), document + "}");
    EXPECT_TRUE(watch().CheckNews());
    EXPECT_EQ(Balloon()->text, "d0\nt\r\nその他 新着9件");
}

TEST_F(NewsTest, LongItemIsCutTo240CharactersAndThreeDots) {
    std::string title;
    for (int i = 0; i < 290; ++i) {
        title += "速";
    }
    // Date (5) + line feed + title (290) + CR LF = 298 characters.
    server.Serve(NewsPath(0),
                 R"({"0":)" + Item("12:00", title) + R"(,"1":)" + Item("11:00", "B") + "}");
    EXPECT_TRUE(watch().CheckNews());
    // The 298 characters exceed 240, so only the first 240 are kept, which also drops the CR LF,
    // and "..." joins the count suffix directly; the suffix is 8 characters, giving 240 + 3 + 8.
    const std::string expected = Utf8Prefix("12:00\n" + title, 240) + "...その他 新着1件";
    EXPECT_EQ(Balloon()->text, expected);
    EXPECT_EQ(Utf8Length(Balloon()->text), 240u + 3 + 8);
}

// Items are recorded even though no balloon is shown, so switching balloons back on does not
// announce them later.
TEST_F(NewsTest, WithNewsBalloonsOffItemsAreStillRecorded) {
    state().switches.balloonForNews = false;
    server.Serve(NewsPath(0), R"({"0":)" + Item("d0", "t0") + "}");
    EXPECT_TRUE(watch().CheckNews());
    EXPECT_EQ(Balloon(), nullptr);
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonNothing);
    EXPECT_EQ(watch().KnownNewsItems().count("d0"), 1u);

    state().switches.balloonForNews = true;
    EXPECT_TRUE(watch().CheckNews());
    EXPECT_EQ(Balloon(), nullptr) << "not announced later either";
}

// Item 0 is not an object, item 1 has no Date and item 3 has a non-string Title; all three are
// skipped and not counted, so d2 appears alone with no count suffix.
TEST_F(NewsTest, DocumentTwoMinutesBackAndMalformedItems) {
    server.Serve(NewsPath(2), R"({"0":"text","1":{"Title":"no date"},"2":)" + Item("d2", "t2") +
                                  R"(,"3":{"Title":1,"Date":"d3"}})");
    EXPECT_TRUE(watch().CheckNews());
    EXPECT_EQ(server.RequestLog(),
              (std::vector<std::string>{NewsPath(0), NewsPath(1), NewsPath(2)}));
    EXPECT_EQ(Balloon()->text, "d2\nt2\r\n");
}

// Unlike the rate table, known news survives both a search that finds nothing (ten requests, paths
// 0 to 9) and a truncated document, and the run is still stamped with the current tick.
TEST_F(NewsTest, UnreadableOrMissingDocumentEndsQuietlyAndKeepsWhatIsKnown) {
    state().knownNews = {{"d0", "t0"}};
    EXPECT_FALSE(watch().CheckNews());
    EXPECT_EQ(server.TotalRequests(), 10);

    server.Serve(NewsPath(0), "{\"0\":");
    EXPECT_FALSE(watch().CheckNews());
    EXPECT_EQ(watch().KnownNewsItems(),
              (std::unordered_map<std::string, std::string>{{"d0", "t0"}}));
    EXPECT_EQ(Balloon(), nullptr);
    EXPECT_EQ(watch().Jobs().news.lastRunTick, clock.tick);
}

TEST_F(NewsTest, FailureInsideTheCheckIsReportedAndKnownNewsKept) {
    if (testing::kSanitizerBuild) {
        GTEST_SKIP() << "the sanitizers stop the process at the deliberate fault";
    }
    state().knownNews = {{"d0", "t0"}};
    server.Serve(NewsPath(0), R"({"0":)" + Item("d1", "t1") + "}");
    // An allocation the machine cannot give.
    http.before = [](const std::string&) {
        // 2^50 bytes, volatile so the size is not a compile-time constant.
        volatile std::size_t size = std::size_t{1} << 50;
        allocationSink = new char[size];  // escapes, so it cannot be left out
        delete[] allocationSink;
    };
    EXPECT_FALSE(watch().CheckNews());
    EXPECT_EQ(watch().LastErrorText(), "The memory allocating error occurred.");
    EXPECT_EQ(watch().KnownNewsItems(),
              (std::unordered_map<std::string, std::string>{{"d0", "t0"}}));
    EXPECT_EQ(watch().Jobs().news.lastRunTick, clock.tick);
}

}  // namespace
}  // namespace pricelet
