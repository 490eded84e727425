/*
 * Checks the watch's price cycle: fetching a ticker, showing the move through the tray picture,
 * tooltip, label and balloon, and retrying after a failed fetch. It also checks the timer that
 * runs the price and news jobs. Each job has a period and a lastRunTick; OnTimer runs those whose
 * period has passed on the fake clock. MsUntilDue tells how long until the next one, counting a
 * pending retry that runs one second after retryAt. Faults and exceptions raised inside an update
 * are caught, reported through the error text and balloon, and reset the price to zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/text.h"
#include "support/loopback_server.h"
#include "support/nested_json.h"
#include "support/sanitizer_build.h"
#include "support/watch_fixture.h"

namespace pricelet {
namespace {

using testing::TrayRequest;
using testing::WatchFixture;

// One price move: the saved price before the update, the ticker's last value as served, and the
// picture, balloon and tooltip expected after it; balloonText and balloonIcon are read only when
// balloonTitle is set.
struct MoveCase {
    const char* name;
    double previous;
    const char* last;
    int picture;
    const char* balloonTitle;  // nullptr: no balloon
    const char* balloonText;
    int balloonIcon;
    const char* tip;
};

class PriceMoveTest : public WatchFixture, public ::testing::WithParamInterface<MoveCase> {};

// Prices use two decimals and the 円 unit; here a balloon comes only with a move from a nonzero
// saved price, and it sets the balloon action to show the window.
TEST_P(PriceMoveTest, PictureBalloonAndTooltipFollowTheMove) {
    const MoveCase& c = GetParam();
    watch().AddTrayIcon();
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 2; });
    watch().RestoreSaved(c.previous, {});
    UseBtcChinaTicker();
    ServeLast(c.last);

    EXPECT_TRUE(watch().Update());

    EXPECT_EQ(tray.ShownPicture(), c.picture);
    EXPECT_EQ(tray.ShownTip(), c.tip);
    const TrayRequest* balloon = tray.Last(TrayRequest::kBalloon);
    if (c.balloonTitle == nullptr) {
        EXPECT_EQ(balloon, nullptr);
        EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonNothing);
    } else {
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->title, c.balloonTitle);
        EXPECT_EQ(balloon->text, c.balloonText);
        EXPECT_EQ(balloon->iconId, c.balloonIcon);
        EXPECT_EQ(balloon->timeoutMs, 15000);
        EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonShowWindow);
    }
}

// The balloon title holds the new price and the change from the saved price in percent with two
// decimals: (101.25 - 100) / 100 gives +1.25%, and (99.6 - 100) / 100 gives -0.40%.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceMoveTest,
    ::testing::Values(MoveCase{"Rise", 100.0, "101.25", 135, "101.25円 [+1.25%]",
                               "Bitconが値上がりしました。", 137, "Pricelet\n101.25円"},
                      MoveCase{"Fall", 100.0, "99.6", 133, "99.60円 [-0.40%]",
                               "Bitconが値下がりしました。", 136, "Pricelet\n99.60円"},
                      MoveCase{"Unchanged", 100.0, "100.00", 134, nullptr, nullptr, 0,
                               "Pricelet\n100.00円"},
                      // No saved price: any positive price is a rise, but nothing to compare with.
                      MoveCase{"FirstPriceOfARun", 0.0, "101.25", 135, nullptr, nullptr, 0,
                               "Pricelet\n101.25円"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchFixture, HomeCurrencyFigureJoinsTooltipAndBalloon) {
    watch().AddTrayIcon();
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "$"; });
    EditMarket([&](MarketDescription& m) { m.format.priceDecimals = 2; });
    EditMarket([&](MarketDescription& m) { m.currency = "usd"; });
    EditMarket([&](MarketDescription& m) { m.homeCurrency = "jpy"; });
    server.Serve(RatePath(0), R"({"usd":0.01,"cny":0.05})");
    ASSERT_TRUE(watch().RefreshCurrencyRates(true));
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();
    ServeLast("101.25");

    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.Last(TrayRequest::kSetTip)->tip, "Pricelet\n101.25$\n(10,125.00円)");
    ASSERT_NE(tray.Last(TrayRequest::kBalloon), nullptr);
    EXPECT_EQ(tray.Last(TrayRequest::kBalloon)->text, "Bitconが値上がりしました。 (10,125.00円)");
}

// The price line of the tooltip stands beside the icon, following every update,
// unless the settings file switched it off; switched off later, it goes away.
TEST_F(WatchFixture, ThePriceBesideTheIconFollowsTheTipUnlessSwitchedOff) {
    watch().AddTrayIcon();
    EXPECT_EQ(tray.label, "") << "no price before the first update";
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();
    ServeLast("90");
    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.label, "90円");
    // The guide repeats the label with each digit replaced by 8, keeping separators and unit:
    // "1,234円" gives "8,888円" below.
    EXPECT_EQ(tray.labelGuide, "88円");
    ServeLast("1234");
    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.label, "1,234円");
    EXPECT_EQ(tray.labelGuide, "8,888円");

    SavedSwitches off;
    off.priceBesideIcon = false;
    // Restoring switches with priceBesideIcon off clears the label at once, without waiting for an
    // update.
    watch().RestoreSaved(1234.0, off);
    EXPECT_EQ(tray.label, "");
    EXPECT_FALSE(watch().Switches().priceBesideIcon);
    ServeLast("95");
    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.label, "");
    EXPECT_EQ(tray.Last(TrayRequest::kSetTip)->tip, "Pricelet\n95円") << "the tooltip stays";
}

// With price balloons off, the fall still changes the picture and tooltip, and the balloon action
// set beforehand is kept.
TEST_F(WatchFixture, WithPriceBalloonsOffOnlyPictureAndTooltipChange) {
    watch().AddTrayIcon();
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    state().switches.balloonForPrice = false;
    state().balloonAction = kBalloonOpenNewsList;
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();
    ServeLast("90");

    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.Last(TrayRequest::kSetIcon)->iconId, kIconTrayFell);
    EXPECT_EQ(tray.Last(TrayRequest::kSetTip)->tip, "Pricelet\n90円");
    EXPECT_TRUE(tray.Of(TrayRequest::kBalloon).empty());
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonOpenNewsList);
}

// A 404 leaves the price, picture and tooltip untouched, but the job's lastRunTick still moves to
// now, so the next regular run counts from this attempt.
TEST_F(WatchFixture, FailedFetchChangesNothingShownAndStampsTheJob) {
    watch().AddTrayIcon();
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();  // nothing served: 404

    EXPECT_FALSE(watch().Update());
    EXPECT_EQ(watch().Price(), 100.0);
    EXPECT_EQ(watch().Jobs().price.lastRunTick, clock.tick);
    EXPECT_TRUE(tray.Of(TrayRequest::kSetIcon).empty());
    EXPECT_TRUE(tray.Of(TrayRequest::kSetTip).empty());
    EXPECT_EQ(server.Requests(kTickerPath), 1);
}

// document is the ticker body served; tickerOfAService picks the configured ticker path or an
// address no service knows; retries says whether a retry a minute later is expected.
struct FailedFetchCase {
    const char* name;
    const char* document;  // nullptr: not served (404)
    bool tickerOfAService;
    double intervalSeconds;
    bool retries;
};

class FailedFetchTest : public WatchFixture,
                        public ::testing::WithParamInterface<FailedFetchCase> {};

// A pending retry at 12345 is planted first, so the test sees whether a failure replaces it,
// clears it or leaves it.
TEST_P(FailedFetchTest, RetriesAMinuteLaterOnlyAtLongIntervals) {
    const FailedFetchCase& c = GetParam();
    ASSERT_TRUE(watch().SetIntervalSeconds(c.intervalSeconds));
    state().jobs.retryAt = 12345;  // a pending retry from before
    watch().RestoreSaved(7.0, {});
    if (c.tickerOfAService) {
        UseBtcChinaTicker();
    } else {
        EditMarket([&](MarketDescription& m) { m.apiUrl = server.Base() + "/other/ticker"; });
    }
    if (c.document != nullptr) {
        server.Serve(c.tickerOfAService ? kTickerPath : "/other/ticker", c.document);
    }

    EXPECT_FALSE(watch().FetchPrice());
    EXPECT_EQ(watch().Price(), 7.0);
    if (!c.tickerOfAService) {
        EXPECT_EQ(watch().Jobs().retryAt, 12345) << "no retry is scheduled for an unknown service";
    } else if (c.retries) {
        EXPECT_EQ(watch().Jobs().retryAt, clock.NowSeconds() + 60);
    } else {
        EXPECT_FALSE(watch().Jobs().retryAt) << "a pending retry is dropped at short intervals";
    }
}

// A retry is scheduled only at intervals above 60 s: 61 retries, 60 does not. Every failure kind
// counts, even a number beyond the double range in an unrelated member, a missing member, or a
// number where a string is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFetchTest,
    ::testing::Values(FailedFetchCase{"MissingAt300", nullptr, true, 300, true},
                      FailedFetchCase{"MissingAt60", nullptr, true, 60, false},
                      FailedFetchCase{"NotJsonAt300", "<html>", true, 300, true},
                      FailedFetchCase{"EmptyBodyAt300", "", true, 300, true},
                      FailedFetchCase{"NumberBeyondDoubleAt300",
                                      R"({"ticker":{"last":"5"},"vol":1e999})", true, 300, true},
                      FailedFetchCase{"LacksTheMemberAt300", R"({"ticker":{}})", true, 300, true},
                      FailedFetchCase{"WrongTypeAt61", R"({"ticker":{"last":5}})", true, 61, true},
                      FailedFetchCase{"WrongTypeAt60", R"({"ticker":{"last":5}})", true, 60, false},
                      FailedFetchCase{"UnknownService", R"({"ticker":{"last":"5"}})", false, 300,
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// A ticker the parser could not survive is a failed fetch like any other.
TEST_F(WatchFixture, TickerNestedBeyondTheLimitIsAFailedFetch) {
    // The document nests objects to kStackBreakingDepth beside a valid ticker; it must fail as a
    // whole, keep the price and schedule the usual retry.
    ASSERT_TRUE(watch().SetIntervalSeconds(300));
    watch().RestoreSaved(7.0, {});
    UseBtcChinaTicker();
    server.Serve(kTickerPath, R"({"ticker":{"last":"5"},"x":)" +
                                  testing::NestedObjects(testing::kStackBreakingDepth) + "}");
    EXPECT_FALSE(watch().FetchPrice());
    EXPECT_EQ(watch().Price(), 7.0);
    EXPECT_EQ(watch().Jobs().retryAt, clock.NowSeconds() + 60);
}

// With no ticker address set, nothing is requested and no retry is scheduled.
TEST_F(WatchFixture, EmptyTickerAddressFetchesNothing) {
    ASSERT_TRUE(watch().SetIntervalSeconds(300));
    EXPECT_FALSE(watch().FetchPrice());
    EXPECT_FALSE(watch().Jobs().retryAt);
    EXPECT_EQ(server.TotalRequests(), 0);
}

// The page names the ticker's address; only the configured ticker services are
// ever asked, never another host or port (a service inside the user's network).
TEST_F(WatchFixture, TickerOfAnotherHostIsNeverFetched) {
    // Each address points at another loopback server; neither the configured path nor a query
    // string naming the configured host makes it a known service.
    testing::LoopbackServer elsewhere;
    elsewhere.Serve(kTickerPath, R"({"ticker":{"last":"5"}})");
    for (const std::string& address :
         {elsewhere.Base() + kTickerPath,
          elsewhere.Base() + kTickerPath + "?via=" + server.Base() + kTickerPath,
          elsewhere.Base() + "/?" + server.Host() + kTickerPath}) {
        EditMarket([&](MarketDescription& m) { m.apiUrl = address; });
        EXPECT_FALSE(watch().FetchPrice()) << address;
    }
    EXPECT_EQ(elsewhere.TotalRequests(), 0);
}

// For this ticker the price is the string at data.last.value, and it counts only when result is
// "success"; otherwise the failure schedules a retry.
TEST_F(WatchFixture, MtGoxAnswerOtherThanSuccessIsAFailedFetch) {
    ASSERT_TRUE(watch().SetIntervalSeconds(300));
    EditMarket(
        [&](MarketDescription& m) { m.apiUrl = server.Base() + "/api/2/BTCUSD/money/ticker"; });
    server.Serve("/api/2/BTCUSD/money/ticker",
                 R"({"result":"error","data":{"last":{"value":"156.70000"}}})");
    EXPECT_FALSE(watch().FetchPrice());
    EXPECT_EQ(watch().Jobs().retryAt, clock.NowSeconds() + 60);

    server.Serve("/api/2/BTCUSD/money/ticker",
                 R"({"result":"success","data":{"last":{"value":"156.70000"}}})");
    EXPECT_TRUE(watch().FetchPrice());
    EXPECT_EQ(watch().Price(), 156.7);
    EXPECT_EQ(watch().Jobs().retryAt, clock.NowSeconds() + 60) << "success leaves a pending retry";
}

// The address asks for EUR, yet the price read is bpi.USD.rate_float, the number rather than the
// formatted string.
TEST_F(WatchFixture, CoinDeskAlwaysReadsTheDollarRate) {
    EditMarket(
        [&](MarketDescription& m) { m.apiUrl = server.Base() + "/v1/bpi/currentprice/EUR.json"; });
    server.Serve("/v1/bpi/currentprice/EUR.json",
                 R"({"bpi":{"USD":{"rate":"99,009.26","rate_float":99009.2596},)"
                 R"("EUR":{"rate_float":95000.5}}})");
    ASSERT_TRUE(watch().FetchPrice());
    EXPECT_EQ(watch().Price(), 99009.2596);
}

// After a failed update the retry runs one second after retryAt, not at it; once it succeeds
// retryAt is cleared and only the regular 300 s period remains.
TEST_F(WatchFixture, RetryRunsOneExtraUpdateStrictlyAfterItsSecond) {
    ASSERT_TRUE(watch().SetIntervalSeconds(300));
    UseBtcChinaTicker();
    EXPECT_FALSE(watch().Update());
    // The regular update is not due before the retry is.
    state().jobs.price.lastRunTick = clock.tick;
    ASSERT_EQ(watch().Jobs().retryAt, clock.NowSeconds() + 60);
    ServeLast("42");

    clock.Advance(60000);  // now equals retryAt: not yet
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 1);

    clock.Advance(1000);
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 2);
    EXPECT_EQ(watch().Price(), 42.0);
    EXPECT_FALSE(watch().Jobs().retryAt);

    clock.Advance(1000);
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 2) << "then the regular interval applies again";
}

// Both jobs start with a 60000 ms period, the default 60 s interval for the price and the news
// period; each runs once that much has passed since its lastRunTick.
TEST_F(WatchFixture, JobsRunOnlyWhenTheirPeriodHasPassed) {
    UseBtcChinaTicker();
    ServeLast("42");
    state().jobs.price.lastRunTick = clock.tick;
    state().jobs.news.lastRunTick = clock.tick;

    clock.Advance(59999);
    watch().OnTimer();
    EXPECT_EQ(server.TotalRequests(), 0);

    clock.Advance(1);
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 1);
    EXPECT_EQ(server.Requests(NewsPath(0)), 1) << "the news check runs at the same tick";
}

// A machine asleep for hours: its tick went on counting, so the first tick
// after waking runs every job that fell due, once, and the next tick none.
TEST_F(WatchFixture, FirstTickAfterALongSleepRunsEveryDueJobOnce) {
    // After five hours asleep each job runs once, and lastRunTick moves to the waking tick, so one
    // second later nothing runs.
    UseBtcChinaTicker();
    ServeLast("42");
    ASSERT_TRUE(watch().SetIntervalSeconds(3600));
    state().jobs.price.lastRunTick = clock.tick;
    state().jobs.news.lastRunTick = clock.tick;
    clock.Advance(1000);
    watch().OnTimer();
    ASSERT_EQ(server.TotalRequests(), 0);

    clock.Advance(5u * 3600u * 1000u);
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 1);
    EXPECT_EQ(server.Requests(NewsPath(0)), 1);
    const int afterWaking = server.TotalRequests();
    clock.Advance(1000);
    watch().OnTimer();
    EXPECT_EQ(server.TotalRequests(), afterWaking)
        << "the periods count from the runs after waking";
}

TEST_F(WatchFixture, ShorterIntervalTakesEffectFromTheLastRunNotAtOnce) {
    // The new 15 s period counts from the last run 10 s earlier, so nothing runs until 15000 ms
    // after it, here 4999 + 1 ms later.
    UseBtcChinaTicker();
    ServeLast("42");
    ASSERT_TRUE(watch().SetIntervalSeconds(3600));
    state().jobs.price.lastRunTick = clock.tick;
    state().jobs.news.lastRunTick = clock.tick;

    clock.Advance(10000);
    ASSERT_TRUE(watch().SetIntervalSeconds(15));
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 0);
    clock.Advance(4999);
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 0);
    clock.Advance(1);
    watch().OnTimer();
    EXPECT_EQ(server.Requests(kTickerPath), 1);
}

// The window's timer sleeps until MsUntilDue says the first job is due: woken
// only then, the watch runs each job at the moment its period ends, and no
// wake finds nothing to do.
TEST_F(WatchFixture, ATimerWokenOnlyWhenDueRunsEachJobAtItsTime) {
    // Each pass stops one millisecond short of MsUntilDue and checks nothing runs, then adds the
    // last millisecond and checks something does. With news every 60 s and the price every 150 s,
    // wakes fall on multiples of either, and at 300 s both run in one wake.
    UseBtcChinaTicker();
    ServeLast("42");
    ASSERT_TRUE(watch().SetIntervalSeconds(150));
    state().jobs.price.lastRunTick = clock.tick;
    state().jobs.news.lastRunTick = clock.tick;

    std::vector<std::uint32_t> wakes;
    std::vector<std::uint32_t> priceUpdates;
    std::uint32_t elapsed = 0;
    while (elapsed < 300000) {
        const std::uint32_t ms = watch().MsUntilDue();
        ASSERT_GT(ms, 0u) << "nothing is due right after a wake";
        clock.Advance(ms - 1);
        const int before = server.TotalRequests();
        const int updatesBefore = server.Requests(kTickerPath);
        watch().OnTimer();
        EXPECT_EQ(server.TotalRequests(), before) << "a millisecond early runs nothing";
        clock.Advance(1);
        elapsed += ms;
        watch().OnTimer();
        EXPECT_GT(server.TotalRequests(), before) << "every wake has work";
        wakes.push_back(elapsed);
        if (server.Requests(kTickerPath) > updatesBefore) {
            priceUpdates.push_back(elapsed);
        }
    }
    // The news every minute, the price every 150 s.
    EXPECT_EQ(wakes, (std::vector<std::uint32_t>{60000, 120000, 150000, 180000, 240000, 300000}));
    EXPECT_EQ(priceUpdates, (std::vector<std::uint32_t>{150000, 300000}));
}

TEST_F(WatchFixture, ARetryOrAShorterIntervalWakesTheTimerSooner) {
    // The news period is pushed to a day, so only the price job sets the wait: 3600 s. A failed
    // update schedules a retry at now + 60 s and tells the host once that the due time moved.
    // MsUntilDue then gives 61000, because the retry runs one second after retryAt.
    UseBtcChinaTicker();
    ASSERT_TRUE(watch().SetIntervalSeconds(3600));
    state().jobs.price.lastRunTick = clock.tick;
    state().jobs.news.lastRunTick = clock.tick;
    state().jobs.news.periodMs = 24u * 3600u * 1000u;
    ASSERT_EQ(watch().MsUntilDue(), 3600000u);

    const int toldBefore = host.dueTimeChanges;
    EXPECT_FALSE(watch().Update());  // no price: a retry after its second
    ASSERT_TRUE(watch().Jobs().retryAt);
    EXPECT_EQ(host.dueTimeChanges, toldBefore + 1);
    EXPECT_EQ(watch().MsUntilDue(), 61000u);
    clock.Advance(60000);  // now equals retryAt: due with the next second
    EXPECT_EQ(watch().MsUntilDue(), 1000u);
    clock.Advance(1000);
    EXPECT_EQ(watch().MsUntilDue(), 0u);

    ASSERT_TRUE(watch().SetIntervalSeconds(15));
    EXPECT_EQ(host.dueTimeChanges, toldBefore + 2);
    // 0.5 s is refused, so the host is not told.
    EXPECT_FALSE(watch().SetIntervalSeconds(0.5));
    EXPECT_EQ(host.dueTimeChanges, toldBefore + 2) << "a refused interval changes nothing";
}

// seconds is passed to SetIntervalSeconds, accepted is the expected answer, and periodMs is the
// price period afterwards; refused values keep the default 60 s and 60000 ms.
struct IntervalCase {
    double seconds;
    bool accepted;
    std::uint32_t periodMs;
};

class IntervalTest : public WatchFixture, public ::testing::WithParamInterface<IntervalCase> {};

// Accepted intervals are stored as given, but the period drops the fraction of a millisecond:
// 1.0009 s is 1000.9 ms, kept as 1000.
TEST_P(IntervalTest, RefusesLessThanASecondAndCutsTheMilliseconds) {
    const IntervalCase& c = GetParam();
    EXPECT_EQ(watch().SetIntervalSeconds(c.seconds), c.accepted);
    EXPECT_EQ(watch().Jobs().price.periodMs, c.periodMs);
    if (c.accepted) {
        EXPECT_EQ(watch().Switches().intervalSeconds, c.seconds);
    } else {
        EXPECT_EQ(watch().Switches().intervalSeconds, 60.0);
    }
}

// Refused: below one second, negative, NaN, or 5e6 s = 5e9 ms, more than the 4294967295 a 32-bit
// count can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalTest,
    ::testing::Values(IntervalCase{15, true, 15000}, IntervalCase{1, true, 1000},
                      IntervalCase{2.5, true, 2500}, IntervalCase{1.0009, true, 1000},
                      IntervalCase{0.5, false, 60000}, IntervalCase{-60, false, 60000},
                      IntervalCase{std::nan(""), false, 60000},
                      // Beyond a 32-bit millisecond count.
                      IntervalCase{5e6, false, 60000}));

// Volatile, so the division below is carried out at run time rather than at compile time.
volatile int zero = 0;

// The http hook raises the fault before the ticker request. The watch reports it with a fixed
// text, resets the price to 0, stamps the job and shows the error balloon without changing the
// picture or tooltip. After the reset, the next update is treated like the first price of a run.
TEST_F(WatchFixture, DivisionByZeroInsideTheUpdateIsReportedAndThePriceReset) {
    if (testing::kSanitizerBuild) {
        GTEST_SKIP() << "the sanitizers stop the process at the deliberate fault";
    }
    watch().AddTrayIcon();
    EditMarket([&](MarketDescription& m) { m.format.currencyUnit = "円"; });
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();
    ServeLast("101");
    clock.Advance(5000);
    http.before = [](const std::string&) {
        volatile int quotient = 1 / zero;
        (void)quotient;
    };

    EXPECT_FALSE(watch().Update());
    EXPECT_EQ(watch().Price(), 0.0);
    EXPECT_EQ(watch().LastErrorText(), "The operation result error occurred.");
    EXPECT_EQ(watch().Jobs().price.lastRunTick, clock.tick);
    ASSERT_NE(tray.Last(TrayRequest::kBalloon), nullptr);
    EXPECT_EQ(tray.Last(TrayRequest::kBalloon)->title, "エラーが発生しました。");
    EXPECT_TRUE(tray.Of(TrayRequest::kSetIcon).empty()) << "picture and tooltip keep theirs";

    // The program goes on: the next update works, and after the reset it shows a
    // rise without a balloon.
    http.before = nullptr;
    tray.requests.clear();
    EXPECT_TRUE(watch().Update());
    EXPECT_EQ(watch().Price(), 101.0);
    EXPECT_EQ(tray.Last(TrayRequest::kSetIcon)->iconId, kIconTrayRose);
    EXPECT_TRUE(tray.Of(TrayRequest::kBalloon).empty());
}

// An exception's own message becomes the error text; the price is reset to 0 and the balloon
// action becomes the error one.
TEST_F(WatchFixture, ExceptionInsideTheUpdateIsReportedWithItsOwnText) {
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();
    http.before = [](const std::string&) { throw std::runtime_error("disk on fire"); };
    EXPECT_FALSE(watch().Update());
    EXPECT_EQ(watch().Price(), 0.0);
    EXPECT_EQ(watch().LastErrorText(), "disk on fire");
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonShowError);
}

// The text mixes multi-byte and single-byte characters, so the cut is counted in characters, not
// bytes. The whole text is stored, but the balloon shows the first 250 characters, and only once
// an icon exists.
TEST_F(WatchFixture, ErrorReportKeepsTheWholeTextAndShowsTheFirst250Characters) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += i % 2 == 0 ? "エ" : "x";
    }
    watch().ReportError(text);
    EXPECT_EQ(watch().LastErrorText(), text);
    EXPECT_EQ(watch().CurrentBalloonAction(), kBalloonShowError);
    EXPECT_TRUE(tray.Of(TrayRequest::kBalloon).empty()) << "no icon yet: nothing is shown";

    watch().AddTrayIcon();
    watch().ReportError(text);
    const TrayRequest* balloon = tray.Last(TrayRequest::kBalloon);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->title, "エラーが発生しました。");
    EXPECT_EQ(balloon->text, Utf8Prefix(text, 250));
    EXPECT_EQ(Utf8Length(balloon->text), 250u);
    EXPECT_EQ(balloon->timeoutMs, 15000);
    EXPECT_EQ(balloon->iconId, kIconStandardInformation);
}

}  // namespace
}  // namespace pricelet
