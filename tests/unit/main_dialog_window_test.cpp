// The window's own decisions: how it closes, what tray clicks, the balloon click
// and the tray menu do, what page events trigger, and how it fits its page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string_view>

#include "common/paths.h"
#include "common/whole_file.h"
#include "market/page_ids.h"
#include "market/server_paths.h"
#include "support/engine_fixture.h"
#include "support/fake_desktop_services.h"

namespace pricelet::testing {
namespace {

namespace ids = page_ids;
using page_ids::RowId;

// An address the tests treat as the agreement page; closing, destroying, mouse moves and the agree
// buttons all act differently on it.
constexpr const char* kAgreementUrl = "res:///opt/pricelet/pricelet/131";
constexpr const char* kTickerPath = "/ticker";

// Fixture that points the market's price address at the local server and serves a ticker there, so
// Updates() counts price fetches.
class WindowSide : public EngineFixture {
  protected:
    WindowSide() {
        EditMarket([&](MarketDescription& m) { m.apiUrl = server.Base() + kTickerPath; });
        // A BTC ticker with a USD rate, enough for a fetch to succeed.
        server.Serve(kTickerPath, R"({"bpi":{"USD":{"rate_float":1000.5}}})");
    }

    void ShowMarketPage() { page.url = MainPage(); }
    void ShowAgreementPage() { page.url = kAgreementUrl; }
    bool SettingsWritten() const { return std::filesystem::exists(settingsFile); }
    int Updates() const { return server.Requests(kTickerPath); }

    // Sends a click on a table cell with the given id and no link, optionally with a parent
    // element; the result is whether the dialog handled the event.
    bool Click(std::string_view id, const PageElement* parent = nullptr) {
        return dialog->HandlePageEvent(
            PageEvent::kClick, PageElement{std::string(id), "TD", std::nullopt}, parent, false);
    }
    bool ClickElement(const PageElement& element, const PageElement* parent = nullptr) {
        return dialog->HandlePageEvent(PageEvent::kClick, element, parent, false);
    }
    // Sends a key press on an input; enter says whether it was the Enter key.
    bool KeyDown(const std::string& id, bool enter) {
        return dialog->HandlePageEvent(PageEvent::kKeyDown, PageElement{id, "INPUT", std::nullopt},
                                       nullptr, enter);
    }
    // Sends a mouse move over a link element with the given id and no address.
    bool MouseMove(const std::string& id) {
        return dialog->HandlePageEvent(PageEvent::kMouseMove, PageElement{id, "A", std::nullopt},
                                       nullptr, false);
    }
};

// ---- Closing ----

// Once the program lives in the notification area, the close button only hides
// the window, whatever page it shows (a market page's link may have led
// elsewhere); before that, off a market page, it is the way out.
TEST_F(WindowSide, UserCloseHidesOnAMarketPageOrWithTheTrayIconAndEndsElsewhere) {
    // Each case gives the address shown, whether the tray icon is added first, and whether closing
    // hides the window (true) or ends the program (false).
    struct Case {
        const char* name;
        std::string url;
        bool trayIcon;
        bool hides;
    };
    // An address on the local server outside the market pages' folder.
    const std::string other = "http://127.0.0.1:" + std::to_string(server.Port()) + "/other";
    const Case cases[] = {
        {"market page", MainPage(), false, true},
        {"market page in other letter case",
         "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/Software/Pricelet/x.php", false,
         true},
        {"agreement page", kAgreementUrl, false, false},
        {"error page", "chrome-error://chromewebdata/", false, false},
        {"navigation under way", "", false, false},
        {"another page", other, false, false},
        {"market page, in the tray", MainPage(), true, true},
        {"another page, in the tray", other, true, true},
        {"error page, in the tray", "chrome-error://chromewebdata/", true, true},
        {"navigation under way, in the tray", "", true, true},
    };
    // Nothing here removes the icon once added, so the assert checks that no case without it
    // follows one with it.
    for (const Case& c : cases) {  // those in the tray come last: the icon stays
        ASSERT_TRUE(c.trayIcon || !watch().TrayIconAdded()) << c.name;
        if (c.trayIcon && !watch().TrayIconAdded()) {
            watch().AddTrayIcon();
        }
        window.visible = true;
        window.endProgramCalls = 0;
        page.url = c.url;
        // Hiding returns true, leaves the window invisible and does not end the program. Otherwise
        // the window stays visible and the program is ended once.
        EXPECT_EQ(dialog->OnUserClose(), c.hides) << c.name;
        EXPECT_EQ(window.visible, !c.hides) << c.name;
        EXPECT_EQ(window.endProgramCalls, c.hides ? 0 : 1) << c.name;
    }
}

// Unlike the user's close, a close request ends the program whatever page is shown.
TEST_F(WindowSide, CloseRequestEndsTheProgramEvenOnAMarketPage) {
    ShowMarketPage();
    window.visible = true;
    dialog->OnCloseRequest();
    EXPECT_EQ(window.endProgramCalls, 1);
}

// On the agreement page no settings file appears. After loading on a listed market page,
// destroying writes the file with the default 60 s interval.
TEST_F(WindowSide, DestroySavesSettingsExceptOnTheAgreementPage) {
    ShowAgreementPage();
    dialog->OnDestroy();
    EXPECT_FALSE(SettingsWritten());

    ShowMarketPage();
    EditMarket([&](MarketDescription& m) { m.iniSection = "cdbpi_btcusd"; });
    dialogState().marketPages = {{"cdbpi_btcusd", "cdbpi_btcusd_1501.php"}};
    dialog->LoadSettings();
    dialog->OnDestroy();
    ASSERT_TRUE(SettingsWritten());
    std::string interval;
    EXPECT_TRUE(SettingStore::Instance().ReadString("Setting", "IntervalSecond", interval));
    EXPECT_EQ(interval, "60.000000");
}

// Until the settings have been loaded in this run, the program's own values are
// only defaults: a close then (on the engine's error page when the vendor cannot
// be reached, while the first market page loads, from a newer start while a
// question is open) must not write them over the user's.
TEST_F(WindowSide, NothingIsSavedBeforeTheSettingsWereLoaded) {
    // A file written by hand before the run; every case below must leave it byte for byte as it
    // is.
    const std::string handWritten =
        "[Setting]\nIntervalSecond=300.000000\nBaloonForPrice=false\n"
        "BaloonForQuickNews=false\nLastMarket=cdbpi_btcusd\n\n[cdbpi_btcusd]\n"
        "LastPrice=12345.000000\ncurrencybtc_currency1=777\n";
    ASSERT_TRUE(ReplaceWholeFile(settingsFile, handWritten));
    EditMarket([&](MarketDescription& m) { m.iniSection = "cdbpi_btcusd"; });
    page.AddInput(RowId(ids::kCurrencyToBtcAmount, 1), "10000");
    struct Case {
        const char* name;
        std::string url;
        bool leaving;  // a navigation away rather than the window's end
    };
    const Case cases[] = {
        {"error page, window ends", "chrome-error://chromewebdata/", false},
        {"no document yet, window ends", "", false},
        {"market page before its load finished, window ends", MainPage(), false},
        {"market page before its load finished, navigation", MainPage(), true},
    };
    // Each case, all before any LoadSettings, either navigates the top frame away or closes and
    // destroys the window.
    for (const Case& c : cases) {
        page.url = c.url;
        if (c.leaving) {
            dialog->OnBeforeNavigate(MainPage("other.php"), true);
        } else {
            dialog->OnCloseRequest();
            dialog->OnDestroy();
        }
        std::string text;
        ASSERT_EQ(ReadWholeFile(settingsFile, text), FileRead::kRead) << c.name;
        EXPECT_EQ(text, handWritten) << c.name;
    }

    // Once loaded, the next close saves what the user has now.
    ShowMarketPage();
    dialogState().marketPages = {{"cdbpi_btcusd", "cdbpi_btcusd_1501.php"}};
    // After loading, the hand-written 300 s and false balloon are the program's own values. The
    // save keeps them while writing the newly typed 778.
    ASSERT_TRUE(dialog->LoadSettings());
    page.Element(RowId(ids::kCurrencyToBtcAmount, 1)).value = "778";
    dialog->OnDestroy();
    std::string saved;
    ASSERT_TRUE(SettingStore::Instance().ReadString("Setting", "IntervalSecond", saved));
    EXPECT_EQ(saved, "300.000000");
    ASSERT_TRUE(SettingStore::Instance().ReadString("Setting", "BaloonForPrice", saved));
    EXPECT_EQ(saved, "false");
    ASSERT_TRUE(
        SettingStore::Instance().ReadString("cdbpi_btcusd", "currencybtc_currency1", saved));
    EXPECT_EQ(saved, "778");
}

// A save cut short by a kill leaves its temporary file beside the INI; the next
// start deletes it once it is old enough not to be another instance's save.
TEST_F(WindowSide, InitDeletesWhatKilledSavesLeftBesideTheSettings) {
    namespace fs = std::filesystem;
    // Two leftover temporary files beside the INI: one to be aged two minutes, one just written.
    const std::string abandoned = FolderOf("") + ".Pricelet.ini.cut001";
    const std::string inProgress = FolderOf("") + ".Pricelet.ini.now002";
    for (const std::string& path : {abandoned, inProgress}) {
        ASSERT_TRUE(ReplaceWholeFile(path, "[Setting]\n"));
    }
    // Only the older file is expected to be deleted; the fresh one counts as a save possibly still
    // under way.
    fs::last_write_time(abandoned, fs::file_time_type::clock::now() - std::chrono::minutes(2));

    dialog->OnInitDialog();
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(inProgress));
    // Removed by hand so it does not linger for later tests.
    fs::remove(inProgress);
}

TEST_F(WindowSide, InitShowsTheAgreementUnlessStartedAtLogin) {
    // Without desktop.registered, init loads the agreement page once, navigates nowhere, and
    // points the store at Pricelet.ini in FolderOf("").
    dialog->OnInitDialog();
    EXPECT_EQ(page.agreementLoads, 1);
    EXPECT_TRUE(page.navigations.empty());
    EXPECT_EQ(SettingStore::Instance().FilePath(), FolderOf("") + "Pricelet.ini");

    // With desktop.registered set, the second init shows no agreement and fetches the market list
    // once. It then navigates to the default market page, since no LastMarket is stored.
    desktop.registered = true;
    server.Serve(MarketListPath(), R"({"mtgox_btcjpy":"mtgox_btcjpy.php"})");
    dialog->OnInitDialog();
    EXPECT_EQ(page.agreementLoads, 1);
    EXPECT_EQ(server.Requests(MarketListPath()), 1);
    ASSERT_EQ(page.navigations.size(), 1u);
    EXPECT_EQ(page.navigations[0], MainPage());
}

// ---- Tray and balloon ----

TEST_F(WindowSide, TrayClickTogglesTheWindow) {
    // Hiding brings nothing to the front; showing again brings the window to the front once.
    window.visible = true;
    dialog->OnTrayClick();
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.bringToFrontCalls, 0);
    dialog->OnTrayClick();
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.bringToFrontCalls, 1);
}

TEST_F(WindowSide, BalloonClickActsOnTheBalloonNowShowing) {
    // The text a click on a kBalloonShowError balloon is expected to show as a message.
    state().lastErrorText = "the whole report";
    struct Case {
        int action;
        bool shows;
        std::string_view opens;  // empty: nothing
        bool message;
    };
    // Each balloon action with its expected effect: show the window, open the news list in the
    // browser, or show the error text; the unknown action 7 does nothing.
    const Case cases[] = {
        {kBalloonNothing, false, {}, false},
        {kBalloonShowWindow, true, {}, false},
        {kBalloonOpenNewsList, false, server_paths::kNewsListPage, false},
        {kBalloonShowError, false, {}, true},
        {7, false, {}, false},
    };
    for (const Case& c : cases) {
        window.visible = false;
        window.messages.clear();
        browser.opened.clear();
        state().balloonAction = c.action;
        dialog->OnBalloonClick();
        EXPECT_EQ(window.visible, c.shows) << c.action;
        if (!c.opens.empty()) {
            EXPECT_EQ(browser.opened,
                      std::vector<std::string>{endpoints.newsBase + std::string(c.opens)});
        } else {
            EXPECT_TRUE(browser.opened.empty()) << c.action;
        }
        EXPECT_EQ(window.messages, c.message ? std::vector<std::string>{"the whole report"}
                                             : std::vector<std::string>{})
            << c.action;
        // Clicking does not consume the action, so the same balloon can act again.
        EXPECT_EQ(watch().CurrentBalloonAction(), c.action) << "the action stays";
    }
}

TEST_F(WindowSide, TrayMenuShowsTheMarksAtThePointerAndRunsTheChoice) {
    // At 3600 s the interval submenu's seventh item (index 6) is checked and the first is not.
    watch().SetIntervalSeconds(3600);
    desktop.cursorX = 1800;
    desktop.cursorY = 1070;
    // Menu answers count from 1, with 0 for a dismissed menu. Answer 1 is the first interval, 15
    // s, which gives a 15000 ms price period.
    desktop.menuAnswer = 1;  // "15秒"
    dialog->OnTrayMenu();
    ASSERT_EQ(desktop.menusShown.size(), 1u);
    EXPECT_EQ(desktop.menuPoints[0], std::make_pair(1800, 1070));
    const auto& intervals = desktop.menusShown[0].Menus()[1];
    EXPECT_TRUE(intervals[6].checked);
    EXPECT_FALSE(intervals[0].checked);
    EXPECT_EQ(watch().Switches().intervalSeconds, 15);
    EXPECT_EQ(watch().Jobs().price.periodMs, 15000u);

    desktop.menuAnswer = 0;  // dismissed
    // Dismissing keeps 15 s, and the next menu marks the first interval item.
    dialog->OnTrayMenu();
    EXPECT_EQ(watch().Switches().intervalSeconds, 15);
    EXPECT_TRUE(desktop.menusShown[1].Menus()[1][0].checked);
}

TEST_F(WindowSide, TrayMenuCommandsByPosition) {
    // Commands 7 and 8 toggle the price and news balloons; a second 7 turns the price balloon back
    // on.
    dialog->RunTrayMenuCommand(7);
    EXPECT_FALSE(watch().Switches().balloonForPrice);
    dialog->RunTrayMenuCommand(8);
    EXPECT_FALSE(watch().Switches().balloonForNews);
    dialog->RunTrayMenuCommand(7);
    EXPECT_TRUE(watch().Switches().balloonForPrice);

    // Command 10 toggles start registration; each toggle records the registered state the desktop
    // reports at that moment: true, then false.
    desktop.registered = true;
    dialog->RunTrayMenuCommand(10);
    desktop.registered = false;
    dialog->RunTrayMenuCommand(10);
    EXPECT_EQ(desktop.toggles, (std::vector<bool>{true, false}));

    // Commands 11 to 13 open, in order, the vendor's software folder, the hot news page, and a
    // press-release page named by the release prefix plus "1.60". Only the start of that last
    // address is checked.
    dialog->RunTrayMenuCommand(11);
    dialog->RunTrayMenuCommand(12);
    dialog->RunTrayMenuCommand(13);
    ASSERT_EQ(browser.opened.size(), 3u);
    EXPECT_EQ(browser.opened[0], endpoints.vendorBase + std::string(server_paths::kSoftwareFolder));
    EXPECT_EQ(browser.opened[1], endpoints.newsBase + std::string(server_paths::kHotNewsPage));
    EXPECT_EQ(browser.opened[2].rfind(
                  endpoints.vendorBase + std::string(server_paths::kPressReleasePage) +
                      "?file_name=" + std::string(server_paths::kReleaseFilePrefix) + "1.60",
                  0),
              0u)
        << browser.opened[2];

    EXPECT_EQ(window.endProgramCalls, 0);
    // -1 and 15 lie outside the menu and do nothing; 14 ends the program without opening any page.
    dialog->RunTrayMenuCommand(-1);
    dialog->RunTrayMenuCommand(15);
    EXPECT_EQ(window.endProgramCalls, 0);
    dialog->RunTrayMenuCommand(14);
    EXPECT_EQ(window.endProgramCalls, 1);
    EXPECT_EQ(browser.opened.size(), 3u);
}

// ---- Page events ----

TEST_F(WindowSide, MouseMovesDriveTheLicenceTipOnlyOnTheAgreementPage) {
    // Mouse moves are never reported handled; they only steer the licence tip.
    ShowMarketPage();
    EXPECT_FALSE(MouseMove("picojson"));
    EXPECT_EQ(desktop.tipWindowsMade, 0);

    ShowAgreementPage();
    EXPECT_FALSE(MouseMove("picojson"));
    // The first move over picojson on the agreement page creates one tip window with the picojson
    // title and the licence text, 20 pixels right of the pointer and at its height.
    EXPECT_EQ(desktop.tipWindowsMade, 1);
    EXPECT_EQ(desktop.tipTitle, "picojsonの著作権について");
    EXPECT_TRUE(desktop.tip.visible);
    EXPECT_EQ(desktop.tip.text, desktop.licence);
    EXPECT_EQ(desktop.tip.x, desktop.cursorX + 20);
    EXPECT_EQ(desktop.tip.y, desktop.cursorY);

    // Moving on over the link leaves the tip where it is.
    const int moves = desktop.tip.moves;
    desktop.cursorX += 30;
    MouseMove("picojson");
    EXPECT_EQ(desktop.tip.moves, moves);

    // Moving onto another element hides the tip and clears its text.
    EXPECT_FALSE(MouseMove("agreement"));
    EXPECT_FALSE(desktop.tip.visible);
    EXPECT_EQ(dialogState().licenceTip.Text(), "");

    ShowMarketPage();
    MouseMove("picojson");
    EXPECT_FALSE(desktop.tip.visible) << "market pages never touch the tip";
}

// The tip keeps its horizontal offset but is moved up so that its bottom sits on the work area's
// bottom edge, at y 840.
TEST_F(WindowSide, LicenceTipIsLiftedAboveTheWorkAreaBottom) {
    ShowAgreementPage();
    desktop.cursorY = 950;  // a 200-pixel tip would end at 1150, 110 below the work area
    MouseMove("picojson");
    EXPECT_EQ(desktop.tip.y, 1040 - 200);
    EXPECT_EQ(desktop.tip.x, desktop.cursorX + 20);
}

// Enter in a free-amount input is handled and fetches the price once; the same input without Enter
// is not handled. Any key in a numbered row is handled without a fetch but refreshes the page
// values. An unknown id is not handled.
TEST_F(WindowSide, KeyDownRows) {
    ShowMarketPage();
    struct Case {
        std::string id;
        bool enter;
        bool handled;
        bool updates;
    };
    const Case cases[] = {
        {std::string(ids::kCurrencyToBtcFreeAmount), true, true, true},
        {std::string(ids::kBtcToCurrencyFreeAmount), true, true, true},
        {std::string(ids::kBtcToCurrencyFreeAmount), false, false, false},
        {RowId(ids::kCurrencyToBtcAmount, 2), false, true, false},
        {RowId(ids::kBtcToCurrencyAmount, 5), true, true, false},
        {"somewhere_else", true, false, false},
    };
    for (const Case& c : cases) {
        const int before = Updates();
        // The price cell is reset to a marker before each key, so a refresh shows as the marker
        // being replaced.
        page.AddCell(ids::kPrice).text = "untouched";
        EXPECT_EQ(KeyDown(c.id, c.enter), c.handled) << c.id;
        EXPECT_EQ(Updates() - before, c.updates ? 1 : 0) << c.id;
        if (!c.updates) {
            // A preset input recomputes the page without fetching anything.
            const bool refreshed = page.Text(ids::kPrice) != "untouched";
            EXPECT_EQ(refreshed, c.handled) << c.id;
        }
    }
}

TEST_F(WindowSide, ClickOnAConversionResultCopiesItsRowIntoTheFreeInput) {
    ShowMarketPage();
    page.AddInput(RowId(ids::kCurrencyToBtcAmount, 3), "300");
    page.AddInput(ids::kCurrencyToBtcFreeAmount, "1");
    page.AddInput(RowId(ids::kBtcToCurrencyAmount, 2), "0.5");
    page.AddInput(ids::kBtcToCurrencyFreeAmount, "1");

    // Clicking a result copies the amount in that row's input into the same side's free input and
    // fetches the price once; the click itself is reported unhandled.
    EXPECT_FALSE(Click(RowId(ids::kCurrencyToBtcResult, 3)));
    EXPECT_EQ(page.Value(ids::kCurrencyToBtcFreeAmount), "300");
    EXPECT_EQ(Updates(), 1);

    EXPECT_FALSE(Click(RowId(ids::kBtcToCurrencyResult, 2)));
    EXPECT_EQ(page.Value(ids::kBtcToCurrencyFreeAmount), "0.5");
    EXPECT_EQ(Updates(), 2);

    // No row number: row 0, which no page has, so the free input is emptied.
    EXPECT_FALSE(Click(ids::kCurrencyToBtcResult));
    EXPECT_EQ(page.Value(ids::kCurrencyToBtcFreeAmount), "");
    EXPECT_EQ(Updates(), 3);
}

TEST_F(WindowSide, ClickRows) {
    ShowMarketPage();
    // The update-time cell is handled and fetches the price. The price cell and an element with no
    // id are not handled and trigger nothing.
    EXPECT_TRUE(Click(ids::kUpdateTime));
    EXPECT_EQ(Updates(), 1);
    EXPECT_FALSE(Click(ids::kPrice));
    EXPECT_FALSE(Click(""));
    EXPECT_EQ(Updates(), 1);
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(window.endProgramCalls, 0);
}

// A tab-handle click is handled either way but fits the window only while visible. The fit keeps
// the top-left at 100, 50 and sets right 100 + 16 + 480 = 596 and bottom 50 + 30 + 320 = 400.
TEST_F(WindowSide, TabClickFitsOnlyAVisibleWindow) {
    ShowMarketPage();
    window.visible = false;
    EXPECT_TRUE(Click(std::string(ids::kTabHandlePrefix) + "2"));
    EXPECT_TRUE(desktop.windowRects.empty());
    window.visible = true;
    EXPECT_TRUE(Click(std::string(ids::kTabHandlePrefix) + "2"));
    ASSERT_EQ(desktop.windowRects.size(), 1u);
    EXPECT_EQ(desktop.windowRects[0], (Rect{100, 50, 100 + 16 + 480, 50 + 30 + 320}));
}

// Agreeing fetches the market list and navigates to the stored LastMarket's page, because
// mtgox_btcjpy is on that list; the program keeps running.
TEST_F(WindowSide, AgreeLoadsTheMarketListAndTheChosenMarket) {
    ShowAgreementPage();
    server.Serve(MarketListPath(),
                 R"({"mtgox_btcjpy":"mtgox_btcjpy.php","cdbpi":"cdbpi_btcusd_1501.php"})");
    SettingStore::Instance().WriteString("Setting", "LastMarket", "mtgox_btcjpy");
    EXPECT_TRUE(Click("agree"));
    ASSERT_EQ(page.navigations.size(), 1u);
    EXPECT_EQ(page.navigations[0], MainPage("mtgox_btcjpy.php"));
    EXPECT_EQ(window.endProgramCalls, 0);
}

// Refusing ends the program, and the destroy that follows writes no settings file.
TEST_F(WindowSide, NotAgreeEndsTheProgramWithoutSettings) {
    ShowAgreementPage();
    EXPECT_TRUE(Click("not_agree"));
    EXPECT_EQ(window.endProgramCalls, 1);
    dialog->OnDestroy();
    EXPECT_FALSE(SettingsWritten());
}

// A page's own script can click "agree" and "not_agree" on any page; only on the
// agreement page do they mean the user's answer.
TEST_F(WindowSide, AgreementButtonsActOnlyOnTheAgreementPage) {
    server.Serve(MarketListPath(), R"({"cdbpi":"cdbpi_btcusd_1501.php"})");
    // On a market page, an error page or with no document, neither button is handled; nothing
    // ends, navigates or fetches the list.
    for (const std::string& url :
         {MainPage(), std::string("chrome-error://chromewebdata/"), std::string("")}) {
        page.url = url;
        EXPECT_FALSE(Click("not_agree")) << url;
        EXPECT_FALSE(Click("agree")) << url;
    }
    EXPECT_EQ(window.endProgramCalls, 0);
    EXPECT_TRUE(page.navigations.empty());
    EXPECT_EQ(server.Requests(MarketListPath()), 0);

    ShowAgreementPage();
    EXPECT_TRUE(Click("agree"));
    EXPECT_EQ(page.navigations.size(), 1u);
}

// However many clicks arrive, the user's browser gets a few pages a second.
TEST_F(WindowSide, LinkClicksOpenAFewPagesASecondAtMost) {
    ShowMarketPage();
    // A link to the vendor's site; twenty clicks at the same instant open only three pages.
    const PageElement link{"", "A", endpoints.vendorBase + "/press_release.php"};
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(ClickElement(link)) << "a link click stays handled: " << i;
    }
    EXPECT_EQ(browser.opened.size(), 3u);
    // 999 ms later the limit still holds; at 1000 ms a fourth page opens.
    clock.Advance(999);
    ClickElement(link);
    EXPECT_EQ(browser.opened.size(), 3u);
    clock.Advance(1);
    ClickElement(link);
    EXPECT_EQ(browser.opened.size(), 4u);
}

TEST_F(WindowSide, LinkRuleWithParentsAnchorsAndForeignHosts) {
    ShowMarketPage();
    // Vendor links open with "&" in the query written as "%26". The image whose parent is this
    // link counts as the link, so two pages open.
    const std::string vendorLink = endpoints.vendorBase + "/press_release.php?a=1&b=2";
    const PageElement link{"", "A", vendorLink};
    const PageElement image{"", "IMG", std::nullopt};
    const PageElement span{"", "SPAN", std::nullopt};
    const PageElement anchor{"", "A", MainPage() + "#top"};
    // A link to another host is handled but opens nothing; an in-page anchor on the market page is
    // not handled.
    const PageElement foreign{"", "A", "https://example.org/"};

    EXPECT_TRUE(ClickElement(link));
    EXPECT_TRUE(ClickElement(image, &link)) << "an image inside a link is the link";
    EXPECT_FALSE(ClickElement(span, &span)) << "only one level up is tried";
    EXPECT_FALSE(ClickElement(anchor)) << "an anchor is left to the page";
    EXPECT_TRUE(ClickElement(foreign)) << "handled, but nothing is opened";
    EXPECT_EQ(browser.opened,
              (std::vector<std::string>{endpoints.vendorBase + "/press_release.php?a=1%26b=2",
                                        endpoints.vendorBase + "/press_release.php?a=1%26b=2"}));
}

// On the agreement page the picojson link opens the vendor's software page in the browser, and the
// window does not navigate.
TEST_F(WindowSide, PicojsonLinkOpensTheSoftwarePageAndStaysOnTheAgreement) {
    ShowAgreementPage();
    const PageElement picojson{"picojson", "A",
                               endpoints.vendorBase + "/software/pricelet/#picojson"};
    EXPECT_TRUE(ClickElement(picojson));
    EXPECT_EQ(browser.opened,
              std::vector<std::string>{endpoints.vendorBase + "/software/pricelet/#picojson"});
    EXPECT_TRUE(page.navigations.empty());
}

// ---- Navigation and the main page address ----

TEST_F(WindowSide, MainPageUrlTakesTheLastMarketWhenListed) {
    // LastMarket must match a listed key exactly, letter case included; otherwise the default
    // cdbpi page is used.
    dialogState().marketPages = {{"mtgox_btcjpy", "mtgox_btcjpy.php"}};
    struct Case {
        const char* lastMarket;  // nullptr: not written
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, MainPage("cdbpi_btcusd_1501.php")},
        {"mtgox_btcjpy", MainPage("mtgox_btcjpy.php")},
        {"MTGOX_BTCJPY", MainPage("cdbpi_btcusd_1501.php")},
        {"unknown", MainPage("cdbpi_btcusd_1501.php")},
    };
    for (const Case& c : cases) {
        // The file is deleted before each case, so a previous LastMarket does not carry over.
        std::filesystem::remove(settingsFile);
        if (c.lastMarket != nullptr) {
            SettingStore::Instance().WriteString("Setting", "LastMarket", c.lastMarket);
        }
        EXPECT_EQ(dialog->MainPageUrl(), c.expected) << (c.lastMarket ? c.lastMarket : "none");
    }
}

// Navigating away from the agreement page writes nothing.
TEST_F(WindowSide, LeavingAMarketPageSavesItsInputs) {
    ShowAgreementPage();
    dialog->OnBeforeNavigate(MainPage(), true);
    EXPECT_FALSE(SettingsWritten());

    ShowMarketPage();
    EditMarket([&](MarketDescription& m) { m.iniSection = "cdbpi_btcusd"; });
    dialogState().marketPages = {{"cdbpi_btcusd", "cdbpi_btcusd_1501.php"}};
    page.AddInput(RowId(ids::kCurrencyToBtcAmount, 1), "1234");
    dialog->LoadSettings();
    // A frame of the page navigating leaves no page: nothing is written, however
    // often its frames reload.
    for (int frame = 0; frame < 3; ++frame) {
        // With the second argument false, a frame's navigation does not count as leaving the page.
        // The top-level navigation after it saves the loaded market's input, 1234.
        dialog->OnBeforeNavigate(MainPage("frame.php"), false);
    }
    EXPECT_FALSE(SettingsWritten());
    dialog->OnBeforeNavigate(MainPage("other.php"), true);
    std::string saved;
    EXPECT_TRUE(
        SettingStore::Instance().ReadString("cdbpi_btcusd", "currencybtc_currency1", saved));
    EXPECT_EQ(saved, "1234");
}

// ---- Fitting the window ----

TEST_F(WindowSide, FitWindowToPage) {
    ShowMarketPage();
    // Each case sets visibility, whether the fit is forced, the DPI scale and the frame's top,
    // then gives the expected outcome and rectangle.
    struct Case {
        const char* name;
        bool visible;
        bool force;
        DpiScale scale;
        int top;
        bool fits;
        Rect expected;
    };
    // Size is a fixed 16 by 30 plus the 480 by 320 body times the scale. At 1.5 that is 16 + 720 =
    // 736 wide (right 836) and 30 + 480 = 510 high (bottom 560). Near the taskbar, 900 + 350 =
    // 1250 passes 1040, so the top moves to 1040 − 350 = 690.
    const Case cases[] = {
        {"hidden, not forced", false, false, {}, 50, false, {}},
        {"hidden, forced", false, true, {}, 50, true, {100, 50, 596, 400}},
        {"visible at 144 dpi", true, false, {1.5, 1.5}, 50, true, {100, 50, 836, 560}},
        {"near the taskbar", true, false, {}, 900, true, {100, 690, 596, 1040}},
    };
    for (const Case& c : cases) {
        desktop.windowRects.clear();
        window.visible = c.visible;
        desktop.scale = c.scale;
        // The frame is 616 by 430 at x 100; only its top differs between cases.
        desktop.frame = {100, c.top, 100 + 616, c.top + 430};
        EXPECT_EQ(dialog->FitWindowToPage(c.force), c.fits) << c.name;
        if (c.fits) {
            ASSERT_EQ(desktop.windowRects.size(), 1u) << c.name;
            EXPECT_EQ(desktop.windowRects[0], c.expected) << c.name;
        } else {
            EXPECT_TRUE(desktop.windowRects.empty()) << c.name;
        }
    }
}

// The fit fails with no document (empty address), with no body size, or with no monitor, and sets
// no rectangle in any of them.
TEST_F(WindowSide, FitWindowToPageNeedsADocumentAndAMonitor) {
    window.visible = true;
    page.url = "";
    EXPECT_FALSE(dialog->FitWindowToPage(true));
    ShowMarketPage();
    desktop.bodySize.reset();
    EXPECT_FALSE(dialog->FitWindowToPage(true));
    desktop.bodySize = std::make_pair(300, 200);
    desktop.monitor.reset();
    EXPECT_FALSE(dialog->FitWindowToPage(true));
    EXPECT_TRUE(desktop.windowRects.empty());
}

// Showing the window fits it even though it is still hidden, unlike a non-forced fit.
TEST_F(WindowSide, ShowWindowFitsEvenWhileHidden) {
    ShowMarketPage();
    window.visible = false;
    dialog->OnShowWindow();
    EXPECT_EQ(desktop.windowRects.size(), 1u);
}

}  // namespace
}  // namespace pricelet::testing
