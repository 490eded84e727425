/*
 * Drives MainDialog through the EngineFixture's fake page, tray, window, clock, HTTP client and
 * loopback server to check how a completed page is handled. A main-site page carrying market
 * inputs is read into the watch's market description. The tray icon, currency rates, timer, saved
 * settings and a price update then follow in that order, and later market pages repeat only the
 * reading and the update. Further tests cover which addresses count as the main page, how page
 * decimals are read, when an announced newer version prompts the user, and how the vendor's market
 * list is read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "desktop/version_info.h"
#include "market/page_ids.h"
#include "settings/setting_store.h"
#include "support/engine_fixture.h"
#include "support/fake_desktop_services.h"

namespace pricelet {
namespace {

namespace ids = page_ids;
using page_ids::RowId;
using testing::EngineFixture;
using testing::TrayRequest;

class MarketPageTest : public EngineFixture {
  protected:
    // A market page of the BTC China ticker on the loopback server, quoting in
    // dollars with yen as the home currency.
    void LoadMarketPage(const std::string& url) {
        // The API input points the ticker at the loopback server, so every download is answered by
        // the test.
        page.url = url;
        page.AddInput(ids::kApiUrl, server.Base() + "/data/ticker?market=btcusd");
        page.AddInput(ids::kCurrencyUnit, " USD");
        page.AddInput(ids::kPriceDecimals, "2");
        page.AddInput(ids::kMarketKey, "btcc_btcusd");
        page.AddInput(ids::kCurrency, "usd");
        page.AddInput(ids::kHomeCurrency, "jpy");
        // Row 1 of the converter: an amount input and a result cell, later filled from the saved
        // settings and the new price.
        page.AddInput(RowId(ids::kCurrencyToBtcAmount, 1), "100");
        page.AddCell(RowId(ids::kCurrencyToBtcResult, 1));
        page.AddCell(ids::kPrice);
        page.AddCell(ids::kUpdateTime);
    }
};

TEST_F(MarketPageTest, FirstMarketPageStartsIconRatesTimerSettingsAndUpdate) {
    LoadMarketPage(MainPage());
    ServeLast("101.25");
    server.Serve(RatePath(0), R"({"usd":0.01})");
    // A saved last price of 100 makes 101.25 a rise of 1.25%, seen in the balloon title and the
    // rose icon.
    SettingStore::Instance().WriteDouble("btcc_btcusd", "LastPrice", 100.0);
    // This saved value is expected back in row 1's amount input.
    SettingStore::Instance().WriteString("btcc_btcusd", "currencybtc_currency1", "202.5");

    dialog->OnDocumentComplete(page.url);

    // The market's description was taken from the page.
    EXPECT_EQ(watch().Market().apiUrl, server.Base() + "/data/ticker?market=btcusd");
    EXPECT_EQ(watch().Market().format.currencyUnit, " USD");
    EXPECT_EQ(watch().Market().format.priceDecimals, 2);
    EXPECT_EQ(watch().Market().iniSection, "btcc_btcusd");
    EXPECT_EQ(watch().Market().currency, "usd");
    EXPECT_EQ(watch().Market().homeCurrency, "jpy");
    // Icon first, then the rates (forced), the timer, the settings and the update.
    ASSERT_GE(tray.requests.size(), 1u);
    EXPECT_EQ(tray.requests[0].kind, TrayRequest::kAdd);
    EXPECT_TRUE(watch().TrayIconAdded());
    // One rate document and then the ticker, in that order.
    EXPECT_EQ(server.RequestLog(),
              (std::vector<std::string>{RatePath(0), std::string(kTickerPath)}));
    // The key joins home and quote currency, jpy then usd; at 0.01, 101.25 USD is 10,125 yen, as
    // the tooltip shows.
    EXPECT_EQ(watch().CurrencyRates().at("jpyusd"), 0.01);
    EXPECT_TRUE(window.timerRunning);
    // One stop comes before the single start.
    EXPECT_EQ(window.timerStops, 1);
    EXPECT_EQ(window.timerStarts, 1);
    EXPECT_EQ(page.Value(RowId(ids::kCurrencyToBtcAmount, 1)), "202.5");
    // The update compared against the saved price of this market.
    EXPECT_EQ(watch().Price(), 101.25);
    EXPECT_EQ(tray.Last(TrayRequest::kSetIcon)->iconId, kIconTrayRose);
    ASSERT_NE(tray.Last(TrayRequest::kBalloon), nullptr);
    EXPECT_EQ(tray.Last(TrayRequest::kBalloon)->title, "101.25 USD [+1.25%]");
    EXPECT_EQ(tray.Last(TrayRequest::kSetTip)->tip, "Pricelet\n101.25 USD\n(10,125.00円)");
    EXPECT_EQ(page.Text(ids::kPrice), "101.25");
    // 202.5 / 101.25 = 2, shown with six decimals.
    EXPECT_EQ(page.Text(RowId(ids::kCurrencyToBtcResult, 1)), "2.000000");
    EXPECT_EQ(watch().Jobs().price.lastRunTick, clock.tick);
}

// At login nobody may be there to answer the version question at once; the
// user's time spent answering must not be taken from the downloads that follow.
TEST_F(MarketPageTest, AVersionQuestionAnsweredLateStillGetsRatesAndPrice) {
    LoadMarketPage(MainPage());
    page.AddInput(ids::kNewestVersion, "9.9");
    ServeLast("101.25");
    server.Serve(RatePath(0), R"({"usd":0.01})");
    // Answering uses up the whole fetch budget on the fake clock, yet the rate and ticker
    // downloads are still expected afterwards.
    window.whileAsking = [this] { clock.Advance(kHandlerFetchBudgetMs); };

    dialog->OnDocumentComplete(page.url);

    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(server.RequestLog(),
              (std::vector<std::string>{RatePath(0), std::string(kTickerPath)}));
    ASSERT_NE(tray.Last(TrayRequest::kSetTip), nullptr);
    EXPECT_EQ(tray.Last(TrayRequest::kSetTip)->tip, "Pricelet\n101.25 USD\n(10,125.00円)");
}

TEST_F(MarketPageTest, ClosingTheDialogTakesTheIconAwayOnlyWhenItWasAdded) {
    // A dialog that never added its icon sends no tray request when it is destroyed.
    dialog.reset();
    EXPECT_TRUE(tray.requests.empty());

    dialog = std::make_unique<MainDialog>(
        MainDialogPorts{page, tray, window, clock, http, browser, desktop}, endpoints);
    LoadMarketPage(MainPage());
    ServeLast("1");
    dialog->OnDocumentComplete(page.url);
    dialog.reset();
    ASSERT_FALSE(tray.requests.empty());
    EXPECT_EQ(tray.requests.back().kind, TrayRequest::kRemove);
}

TEST_F(MarketPageTest, LaterMarketPagesReloadSettingsAndUpdateButStartNothingAgain) {
    LoadMarketPage(MainPage());
    ServeLast("101.25");
    dialog->OnDocumentComplete(page.url);
    ASSERT_EQ(server.Requests(kTickerPath), 1);

    // Time moves on, so the second page's update runs at a later tick.
    clock.Advance(1000);
    page.url = MainPage("btcc_btcusd.php");
    page.Element(ids::kMarketKey).value = "second";
    SettingStore::Instance().WriteDouble("second", "LastPrice", 200.0);
    tray.requests.clear();
    dialog->OnDocumentComplete(page.url);

    EXPECT_TRUE(tray.Of(TrayRequest::kAdd).empty());
    EXPECT_EQ(window.timerStarts, 1);
    EXPECT_EQ(watch().Market().iniSection, "second");
    EXPECT_EQ(server.Requests(kTickerPath), 2);
    // The new section's saved 200 against 101.25 is a fall.
    EXPECT_EQ(tray.Last(TrayRequest::kSetIcon)->iconId, kIconTrayFell) << "200 -> 101.25";
}

TEST_F(MarketPageTest, EveryCompletedPageIsFittedOnlyWhileTheWindowIsVisible) {
    LoadMarketPage(MainPage());
    ServeLast("1");

    dialog->OnDocumentComplete(page.url);
    EXPECT_TRUE(desktop.windowRects.empty()) << "hidden: nothing to fit";

    window.visible = true;
    // A resource address is no market page but is fitted all the same.
    page.url = "res:///opt/pricelet/131";
    dialog->OnDocumentComplete(page.url);
    EXPECT_EQ(desktop.windowRects.size(), 1u) << "any page, market or not";
}

TEST_F(MarketPageTest, AddressInOtherLetterCaseIsStillAMarketPage) {
    // Scheme and path in other letter case still match once the address is lowercased.
    LoadMarketPage("HTTP://127.0.0.1:" + std::to_string(server.Port()) +
                   "/Software/Pricelet/cdbpi_btcusd_1501.php");
    ServeLast("1");
    dialog->OnDocumentComplete(page.url);
    EXPECT_TRUE(watch().TrayIconAdded());
    EXPECT_EQ(server.Requests(kTickerPath), 1);
}

TEST_F(MarketPageTest, OtherPagesStartNothing) {
    // A resource address, another folder on the vendor server, and an empty address.
    for (const std::string& url : {std::string("res:///usr/bin/pricelet/131"),
                                   server.Base() + "/software/other/x.php", std::string("")}) {
        page.elements.clear();
        page.url = url;
        dialog->OnDocumentComplete(url);
    }
    EXPECT_TRUE(tray.requests.empty());
    EXPECT_EQ(window.timerStarts, 0);
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(MarketPageTest, MissingElementsKeepThePreviousMarketsValues) {
    LoadMarketPage(MainPage());
    // The first read fills every field from the loaded page; the second page only has a currency.
    dialog->ReadMarketInfo();
    page.elements.clear();
    page.AddInput(ids::kCurrency, "cny");
    dialog->ReadMarketInfo();
    EXPECT_EQ(watch().Market().currency, "cny");
    EXPECT_EQ(watch().Market().iniSection, "btcc_btcusd");
    EXPECT_EQ(watch().Market().format.currencyUnit, " USD");
    EXPECT_EQ(watch().Market().format.priceDecimals, 2);
}

struct DecimalsCase {
    const char* text;
    int decimals;
};

class DecimalsTest : public EngineFixture, public ::testing::WithParamInterface<DecimalsCase> {};

TEST_P(DecimalsTest, PageDecimalsAreAWholeNumberOfAtLeastZero) {
    page.AddInput(ids::kPriceDecimals, GetParam().text);
    // Preset to 5, so each case shows the value was replaced, even by 0.
    EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 5; });
    dialog->ReadMarketInfo();
    EXPECT_EQ(watch().Market().format.priceDecimals, GetParam().decimals);
}

// Per the table, negative numbers and non-numbers give 0, 2.9 is cut to 2, a leading space and
// plus sign are accepted, and overflow saturates at INT_MAX.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalsTest,
                         ::testing::Values(DecimalsCase{"3", 3}, DecimalsCase{"0", 0},
                                           DecimalsCase{"-2", 0}, DecimalsCase{"x", 0},
                                           DecimalsCase{"", 0}, DecimalsCase{"2.9", 2},
                                           DecimalsCase{" +4", 4},
                                           // Saturates instead of wrapping.
                                           DecimalsCase{"99999999999999999999", INT_MAX}));

struct VersionCase {
    const char* pageVersion;
    bool asks;
};

class VersionTest : public EngineFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, AsksOnlyWhenThePageAnnouncesANewerVersion) {
    const VersionInfo own = VersionInfo::OfThisProgram();
    // The expected question and the cases below rely on the program's own version reading 1.601.
    ASSERT_EQ(own.VersionNumberText(), "1.601") << "the cases assume version 1.6.0.1";
    page.AddInput(ids::kNewestVersion, GetParam().pageVersion);
    window.answer = true;

    EXPECT_EQ(dialog->CheckVersion(), GetParam().asks);
    if (GetParam().asks) {
        ASSERT_EQ(window.questions.size(), 1u);
        EXPECT_EQ(window.questions[0],
                  "このバージョン(ver.1.601)のPriceletは、最新版ではないため正しく動作しない可"
                  "能性があります。ソフトウェアのページを開きますか？");
        // Answering yes opens the main page prefix in the browser.
        EXPECT_EQ(browser.opened, (std::vector<std::string>{endpoints.MainPagePrefix()}));
    } else {
        EXPECT_TRUE(window.questions.empty());
        EXPECT_TRUE(browser.opened.empty());
    }
}

// Only versions above 1.601 ask; equal, lower, non-numeric and empty texts do not.
INSTANTIATE_TEST_SUITE_P(Cases, VersionTest,
                         ::testing::Values(VersionCase{"1.602", true}, VersionCase{" 2", true},
                                           VersionCase{"1.601", false}, VersionCase{"1.6", false},
                                           VersionCase{"abc", false}, VersionCase{"", false}));

TEST_F(EngineFixture, AnsweringNoOpensNothingAndAPageWithoutVersionAsksNothing) {
    // Without a version input nothing is asked and false comes back; the next call returns true
    // for an asked question even though the answer is no.
    EXPECT_FALSE(dialog->CheckVersion());
    page.AddInput(ids::kNewestVersion, "9.9");
    window.answer = false;
    EXPECT_TRUE(dialog->CheckVersion());
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_TRUE(browser.opened.empty());
}

TEST_F(EngineFixture, MarketListFromTheVendorServer) {
    const std::string path = MarketListPath();
    // A stale entry shows that each fetch, failed or not, replaces the map instead of adding to
    // it.
    dialogState().marketPages = {{"stale", "stale.php"}};

    EXPECT_FALSE(dialog->FetchMarketList()) << "404";
    EXPECT_TRUE(dialogState().marketPages.empty());

    // Entries whose value is not a string are dropped.
    server.Serve(path, R"({"mtgox_btcusd":"mtgox_btcusd.php","bad":5})");
    EXPECT_TRUE(dialog->FetchMarketList());
    EXPECT_EQ(dialogState().marketPages,
              (std::unordered_map<std::string, std::string>{{"mtgox_btcusd", "mtgox_btcusd.php"}}));

    // Truncated JSON clears the list and reports failure.
    server.Serve(path, R"({"mtgox_btcusd":"mtg)");
    EXPECT_FALSE(dialog->FetchMarketList());
    EXPECT_TRUE(dialogState().marketPages.empty());

    // An empty object is a successful fetch of an empty list.
    server.Serve(path, "{}");
    EXPECT_TRUE(dialog->FetchMarketList());
    EXPECT_TRUE(dialogState().marketPages.empty());
}

TEST_F(EngineFixture, MainPageIsRecognisedByTheLowerCasedAddress) {
    // The main page is matched by prefix after lowercasing; the pricelet folder without its
    // trailing separator does not match.
    const std::vector<std::pair<std::string, bool>> cases = {
        {MainPage(), true},
        {"HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/SOFTWARE/PRICELET/x.php", true},
        {endpoints.MainPagePrefix(), true},
        {server.Base() + "/software/pricelet", false},
        {"res:///opt/pricelet/131", false},
        {"", false},
    };
    for (const auto& [url, isMain] : cases) {
        page.url = url;
        EXPECT_EQ(dialog->IsMainPageShowing(), isMain) << url;
    }
}

}  // namespace
}  // namespace pricelet
