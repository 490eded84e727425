// The price alert and the balloon threshold as the watch applies them over a
// run of updates: which balloons come, what they say, and what a click does.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/watch_fixture.h"

namespace pricelet {
namespace {

using testing::TrayRequest;
using testing::WatchFixture;

class WatchAlertTest : public WatchFixture {
  protected:
    WatchAlertTest() {
        watch().AddTrayIcon();
        EditMarket([](MarketDescription& m) {
            m.iniSection = "btcusd";
            m.format.currencyUnit = "ドル";
            m.format.priceDecimals = 2;
            m.currency = "usd";
            m.homeCurrency = "jpy";
        });
        UseBtcChinaTicker();
    }
    // One update at each price; the titles of the balloons it brought, "" for none.
    std::vector<std::string> BalloonsOver(const std::vector<const char*>& prices) {
        std::vector<std::string> titles;
        for (const char* last : prices) {
            const std::size_t before = tray.Of(TrayRequest::kBalloon).size();
            ServeLast(last);
            EXPECT_TRUE(watch().Update()) << last;
            const auto balloons = tray.Of(TrayRequest::kBalloon);
            titles.push_back(balloons.size() > before ? balloons.back().title : "");
            pictures.push_back(tray.ShownPicture());
        }
        return titles;
    }
    std::vector<int> pictures;  // shown after each update of BalloonsOver
    void ServeRate(const char* usdPerYen) {
        server.Serve(RatePath(0), std::string(R"({"usd":)") + usdPerYen + "}");
        ASSERT_TRUE(watch().RefreshCurrencyRates(true));
    }
};

TEST_F(WatchAlertTest, AnAlertFiresOnceAcrossUpdatesAndItsClickShowsTheWindow) {
    state().switches.balloonForPrice = false;  // alerts come whatever the switch says
    watch().RestoreSaved(39000, {});
    watch().SetAlert({true, 40000, 38000, AlertCurrency::kMarket, 0});

    EXPECT_EQ(BalloonsOver({"39500", "40000", "40100", "39990", "40200", "39000", "37990", "37500",
                            "39000", "41000"}),
              (std::vector<std::string>{"", "価格アラート: 40,000.00ドルを上回りました", "", "", "",
                                        "", "価格アラート: 38,000.00ドルを下回りました", "", "",
                                        "価格アラート: 40,000.00ドルを上回りました"}));
    const TrayRequest* balloon = tray.Last(TrayRequest::kBalloon);
    EXPECT_EQ(balloon->text, "41,000.00ドル");
    EXPECT_EQ(balloon->iconId, kIconBalloonRose);
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonShowWindow);
    watch().OnBalloonClick();
    EXPECT_EQ(host.windowShows, 1);
}

TEST_F(WatchAlertTest, TheSavedPriceTellsTheSideSoTheFirstUpdateOfARunCanFire) {
    // A start at login: the last price from the file, then the first update.
    watch().RestoreSaved(39000, {});
    watch().SetAlert({true, 40000, std::nullopt, AlertCurrency::kMarket, 0});
    EXPECT_EQ(BalloonsOver({"40500"}),
              (std::vector<std::string>{"価格アラート: 40,000.00ドルを上回りました"}));
    EXPECT_EQ(tray.Of(TrayRequest::kBalloon).size(), 1u) << "the alert takes the move's place";
}

TEST_F(WatchAlertTest, AYenAlertComparesTheYenFigure) {
    ServeRate("0.01");  // 100 yen a dollar
    watch().RestoreSaved(39000, {});
    watch().SetAlert({true, 5500000, std::nullopt, AlertCurrency::kYen, 0});
    // 54,000 dollars are 5,400,000 yen: below; 56,000 are above.
    EXPECT_EQ(BalloonsOver({"54000", "56000"}),
              (std::vector<std::string>{"54,000.00ドル [+38.46%]",
                                        "価格アラート: 5,500,000.00円を上回りました"}));
    EXPECT_EQ(tray.Last(TrayRequest::kBalloon)->text, "56,000.00ドル (5,600,000.00円)");
}

TEST_F(WatchAlertTest, AYenAlertWithoutARateStaysQuiet) {
    watch().RestoreSaved(39000, {});
    watch().SetAlert({true, 5500000, std::nullopt, AlertCurrency::kYen, 0});
    EXPECT_EQ(BalloonsOver({"54000", "56000"}),
              (std::vector<std::string>{"54,000.00ドル [+38.46%]", "56,000.00ドル [+3.70%]"}));
}

TEST_F(WatchAlertTest, AnotherMarketHasNoneOfTheAlert) {
    watch().RestoreSaved(39000, {});
    watch().SetAlert({true, 40000, std::nullopt, AlertCurrency::kMarket, 0});
    EditMarket([](MarketDescription& m) { m.iniSection = "btcjpy"; });
    EXPECT_EQ(watch().Alert(), AlertSettings{});
    EXPECT_EQ(BalloonsOver({"41000"}), (std::vector<std::string>{"41,000.00ドル [+5.13%]"}));
}

TEST_F(WatchAlertTest, AFailedUpdateNeitherFiresNorArms) {
    watch().RestoreSaved(39000, {});
    watch().SetAlert({true, 40000, std::nullopt, AlertCurrency::kMarket, 0});
    EXPECT_EQ(BalloonsOver({"40500"}).front(), "価格アラート: 40,000.00ドルを上回りました");
    // A failure inside the update leaves no price; the next one compares with none.
    http.before = [](const std::string&) { throw std::runtime_error("broken"); };
    EXPECT_FALSE(watch().Update());
    EXPECT_EQ(watch().Price(), 0.0);
    http.before = nullptr;
    // Still above the limit: no alert, only the move against the price before.
    EXPECT_EQ(BalloonsOver({"40600", "40700"}),
              (std::vector<std::string>{"", "40,700.00ドル [+0.25%]"}));
}

TEST_F(WatchAlertTest, OnlyMovesAsLargeAsTheThresholdPopABalloon) {
    struct Case {
        double minMovePercent;
        std::vector<std::string> titles;
    };
    // From 40,000: +0.50%, +1.49%, -1.72%, +2.24%.
    const std::vector<const char*> prices = {"40200", "40800", "40100", "41000"};
    const Case cases[] = {
        {0,
         {"40,200.00ドル [+0.50%]", "40,800.00ドル [+1.49%]", "40,100.00ドル [-1.72%]",
          "41,000.00ドル [+2.24%]"}},
        {1.5, {"", "", "40,100.00ドル [-1.72%]", "41,000.00ドル [+2.24%]"}},
        {2.5, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        pictures.clear();
        watch().RestoreSaved(40000, {});
        watch().SetAlert(
            {false, std::nullopt, std::nullopt, AlertCurrency::kMarket, c.minMovePercent});
        EXPECT_EQ(BalloonsOver(prices), c.titles) << c.minMovePercent;
        // The picture follows every move all the same.
        EXPECT_EQ(pictures,
                  (std::vector<int>{kIconTrayRose, kIconTrayRose, kIconTrayFell, kIconTrayRose}))
            << c.minMovePercent;
    }
}

}  // namespace
}  // namespace pricelet
