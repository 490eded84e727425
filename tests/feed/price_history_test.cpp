// The chart's day: filled at the start from Kraken's candles, and kept in the
// state folder across restarts.
#include "prices/price_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "live_feed.h"

namespace pricelet::feed {
namespace {

using testing::kSecond;
using testing::kStart;
using testing::kStartSeconds;
using testing::LiveFeed;
using testing::Path;

constexpr const char* kUsdChart = "/chart/json/price_history_mtgox_btcusd.json";
constexpr std::int64_t kDayAgo = kStartSeconds - kStartSeconds % 300 - 24 * 3600;

std::vector<picojson::value> ChartPoints(LiveFeed& feed, const char* chart) {
    const picojson::value points = Path(feed.Json(Role::kNews, chart), "points");
    return points.is<picojson::array>() ? points.get<picojson::array>()
                                        : std::vector<picojson::value>{};
}

double PriceAt(const std::vector<picojson::value>& points, std::int64_t seconds) {
    for (const picojson::value& point : points) {
        const auto& pair = point.get<picojson::array>();
        if (static_cast<std::int64_t>(pair[0].get<double>()) == seconds * 1000) {
            return pair[1].get<double>();
        }
    }
    return -1;
}

TEST(PriceHistory, KrakenCandlesAreReadAsClosingPricesOrRefused) {
    const struct {
        const char* name;
        std::string body;
        std::size_t points;  // 0: refused
        const char* errorPart;
    } cases[] = {
        {"recorded answer", testing::recorded::KrakenCandles("XXBTZUSD", kDayAgo, 3, 100000.5), 3,
         ""},
        {"another market", testing::recorded::KrakenCandles("XTZUSD", kDayAgo, 3, 1.5), 0,
         "no candles of BTC/USD"},
        {"refusal", R"({"error":["EGeneral:Too many requests"]})", 0, "Too many requests"},
        {"close as a number",
         R"({"error":[],"result":{"XXBTZUSD":[[1797330000,"1","1","1",101000.5]]}})", 0,
         "plausible"},
        {"close of sixty digits",
         R"({"error":[],"result":{"XXBTZUSD":[[1797330000,"1","1","1",")" + std::string(60, '9') +
             R"("]]}})",
         0, "plausible"},
        {"short row", R"({"error":[],"result":{"XXBTZUSD":[[1797330000,"1"]]}})", 0, "candle"},
        {"out of range", R"({"error":[],"result":{"XXBTZUSD":[[1e999,"1","1","1","1"]]}})", 0,
         "not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto points = ReadKrakenCandles("usd", c.body, error);
        if (c.points == 0) {
            EXPECT_FALSE(points.has_value());
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(points.has_value()) << error;
        ASSERT_EQ(points->size(), c.points);
        // A candle's close is the price at its end.
        EXPECT_EQ(points->front().first, (kDayAgo + 300) * kSecond);
        EXPECT_DOUBLE_EQ(points->front().second, 100000.5);
        EXPECT_DOUBLE_EQ(points->back().second, 100002.5);
    }
}

TEST(PriceHistory, AFeedStartedNowChartsTheWholeDayFromTheCandles) {
    LiveFeed feed;
    feed.settings.backfill = true;
    // (The stand-in exchange names a query's parameters in alphabetical order.)
    // A day and a bit of candles up to the one still open.
    const int candles = 24 * 12 + 14;
    const std::int64_t first = kStartSeconds - kStartSeconds % 300 - (candles - 1) * 300;
    feed.kraken.Answer("/0/public/OHLC?interval=5&pair=XBTUSD",
                       {200, testing::recorded::KrakenCandles("XXBTZUSD", first, candles, 90000)});
    feed.kraken.Answer("/0/public/OHLC?interval=5&pair=XBTJPY",
                       {200, testing::recorded::KrakenCandles("XXBTZJPY", first, candles, 1.5e7)});
    // Euro and pound candles are not recorded (404): they fill as the feed runs.
    feed.Start();
    feed.market->PollDue();

    const auto points = ChartPoints(feed, kUsdChart);
    // Every five minutes of the day, and the served price now.
    EXPECT_EQ(points.size(), 24u * 12 + 1);
    EXPECT_DOUBLE_EQ(PriceAt(points, kDayAgo), 90000.0 + (kDayAgo - first - 300) / 300);
    EXPECT_EQ(feed.kraken.Requests("/0/public/OHLC?interval=5&pair=XBTUSD"), 1);
    // Kraken trades yen too; yuan has no candles to ask for.
    EXPECT_EQ(feed.kraken.Requests("/0/public/OHLC?interval=5&pair=XBTJPY"), 1);

    // Filled once: later rounds do not ask again.
    feed.clock.Advance(15 * kSecond);
    feed.market->PollDue();
    EXPECT_EQ(feed.kraken.Requests("/0/public/OHLC?interval=5&pair=XBTUSD"), 1);
    // A pair that has no candles is asked in three rounds at most.
    for (int round = 0; round < 3; ++round) {
        feed.clock.Advance(15 * kSecond);
        feed.market->PollDue();
    }
    EXPECT_EQ(feed.kraken.Requests("/0/public/OHLC?interval=5&pair=XBTEUR"), 3);
    EXPECT_EQ(feed.kraken.Requests("/0/public/OHLC?interval=5&pair=XBTUSD"), 1);
}

TEST(PriceHistory, WhatWasGatheredSurvivesARestartAndABrokenFileLosesNothingElse) {
    const auto dir = std::filesystem::temp_directory_path() / "pricelet-history-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A feed polling every five minutes, whose quotes each stand for the
    // chart's steps until the next.
    constexpr std::int64_t kPeriod = 300 * kSecond;
    {
        LiveFeed feed;
        feed.settings.stateDir = dir.string();
        feed.settings.policy.periodMicros = kPeriod;
        feed.Start();
        for (int minute = 0; minute <= 30; minute += 5) {
            feed.clock.Set(kStart + minute * 60 * kSecond);
            feed.coinbase.Answer(
                "/v2/prices/BTC-USD/spot",
                {200, testing::recorded::CoinbaseSpot("USD", std::to_string(100000 + minute))});
            feed.market->PollDue();
        }
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "history.json"));
    {
        // Restarted ten minutes later, with no candles to be had: the half
        // hour gathered before is charted all the same.
        LiveFeed feed;
        feed.settings.stateDir = dir.string();
        feed.settings.policy.periodMicros = kPeriod;
        feed.settings.backfill = true;
        feed.clock.Set(kStart + 40 * 60 * kSecond);
        feed.Start();
        feed.market->PollDue();
        const auto points = ChartPoints(feed, kUsdChart);
        const std::int64_t step = kStartSeconds - kStartSeconds % 300 + 600;
        EXPECT_DOUBLE_EQ(PriceAt(points, step), 100000.0 + (step - kStartSeconds) / 60 / 5 * 5);
        EXPECT_GE(points.size(), 7u);
    }
    for (const std::string& broken :
         {std::string("{\"usd\":[[1797416846,"), std::string(100000, '['),
          std::string("{\"usd\":[[1797416846,1e999]]}"), std::string("\x00\xff garbage", 10)}) {
        std::ofstream(dir / "history.json", std::ios::binary | std::ios::trunc) << broken;
        LiveFeed feed;
        feed.settings.stateDir = dir.string();
        feed.Start();
        feed.market->PollDue();
        const auto usd = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
        EXPECT_EQ(testing::Text(usd, "data/last/value"), "101234.56000");
    }
    std::filesystem::remove_all(dir);
}

TEST(PriceHistory, TheChartDrawsAtEachStepOnlyWhatWasSeenByThenAndNotYetStale) {
    // Yen only from bitFlyer: Coinbase and Kraken fail it throughout.
    constexpr const char* kYenChart = "/chart/json/price_history_mtgox_btcjpy.json";
    constexpr std::int64_t kStep = kStartSeconds - kStartSeconds % 300 + 300;  // after the start
    const struct {
        const char* name;
        std::int64_t pollSeconds;  // seconds between polls
        std::int64_t arrives;      // when the quote reaches the feed
        const char* quoted;        // the time bitFlyer gives its quote
        std::int64_t asked;        // when the chart is asked for
        std::vector<std::int64_t> steps;
    } cases[] = {
        {"a ticker frozen years ago draws nothing",
         15,
         kStartSeconds,
         "2014-02-07T08:00:00",
         kStartSeconds + 3600,
         {}},
        {"a quote is not drawn before it arrived",
         15,
         kStep + 1,
         "2026-12-16T10:29:58",
         kStep + 1,
         {}},
        {"nor past the stale limit after it",
         300,
         kStartSeconds,
         "2026-12-16T10:27:24",
         kStartSeconds + 3 * 3600,
         {kStep, kStep + 300, kStep + 600, kStep + 900, kStep + 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFeed feed;
        feed.settings.policy.periodMicros = c.pollSeconds * kSecond;
        feed.coinbase.Answer("/v2/prices/BTC-JPY/spot", {500, "down"});
        feed.kraken.Answer("/0/public/Ticker?pair=XBTJPY", {500, "down"});
        feed.bitflyer.Answer("/v1/ticker?product_code=BTC_JPY",
                             {200, testing::recorded::BitflyerTicker("432154.0", c.quoted)});
        feed.clock.Set(c.arrives * kSecond);
        feed.Start();
        feed.market->PollDue();
        // From then on bitFlyer fails too; its quote is all the feed has seen.
        feed.bitflyer.Answer("/v1/ticker?product_code=BTC_JPY", {500, "down"});
        feed.clock.Set(c.asked * kSecond);
        feed.market->PollDue();

        std::vector<std::int64_t> drawn;
        for (const picojson::value& point : ChartPoints(feed, kYenChart)) {
            const auto& pair = point.get<picojson::array>();
            drawn.push_back(static_cast<std::int64_t>(pair[0].get<double>()) / 1000);
            EXPECT_EQ(pair[1].get<double>(), 432154.0);
        }
        EXPECT_EQ(drawn, c.steps);
        // The quote itself is still served, marked with its age.
        const auto ticker = feed.Json(Role::kMtGox, "/api/2/BTCJPY/money/ticker");
        EXPECT_EQ(testing::Text(ticker, "data/last/value"), "432154.000");
    }
}

TEST(PriceHistory, ADayPolledEverySecondIsKeptAtEveryWholeMinute) {
    // The most a feed polling every second gathers: a point a second for a
    // day and an hour, for every currency, each price of fifteen digits.
    const std::int64_t first = kStartSeconds - kStartSeconds % 60 - 25 * 3600;
    PriceHistory day;
    PriceHistory minutes;
    for (const char* currency : {"cny", "eur", "gbp", "jpy", "krw", "usd"}) {
        for (std::int64_t second = first; second < kStartSeconds; ++second) {
            const PricePoint point{second * kSecond, 12345678.9012345 + (second - first) % 7};
            day[currency].push_back(point);
            if (second % 60 == 0 || second == kStartSeconds - 1) {
                minutes[currency].push_back(point);
            }
        }
    }
    std::string error;
    const auto kept = ReadHistoryText(HistoryText(day), kStart, error);
    ASSERT_TRUE(kept.has_value()) << error;
    // Each whole minute answers what it did, and the newest point stays.
    EXPECT_EQ(*kept, minutes);
}

TEST(PriceHistory, MergingOrdersByTimeAndKeepsTheFirstPriceOfAMoment) {
    const struct {
        const char* name;
        std::vector<PricePoint> into, points, merged;
    } cases[] = {
        {"ascending", {}, {{1, 10}, {2, 20}, {3, 30}}, {{1, 10}, {2, 20}, {3, 30}}},
        {"descending", {}, {{3, 30}, {2, 20}, {1, 10}}, {{1, 10}, {2, 20}, {3, 30}}},
        {"a moment twice", {}, {{3, 30}, {2, 20}, {3, 31}, {2, 21}}, {{2, 20}, {3, 30}}},
        {"into points already there",
         {{2, 20}, {4, 40}},
         {{5, 50}, {4, 41}, {3, 30}, {1, 10}},
         {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PricePoint> into = c.into;
        MergePoints(into, c.points);
        EXPECT_EQ(into, c.merged);
    }
}

TEST(PriceHistory, TheKeptFileTakesOnlyWhatMakesSense) {
    const std::int64_t now = kStart;
    std::string error;
    const auto history = ReadHistoryText(
        R"({"usd":[[1797416000,101000.5],[1797415000,100500],[1797416000,1],)"
        R"([1797999999,99999],[1797416100,1e60],["x",1],[1797416200]],"xyz":[[1797416000,5]],)"
        R"("jpy":"none"})",
        now, error);
    ASSERT_TRUE(history.has_value()) << error;
    ASSERT_TRUE(history->contains("usd"));
    EXPECT_FALSE(history->contains("xyz"));
    EXPECT_FALSE(history->contains("jpy"));
    // In time order; the later duplicate, the future and the implausible left out.
    const std::vector<PricePoint> expected{{1797415000 * kSecond, 100500},
                                           {1797416000 * kSecond, 101000.5}};
    EXPECT_EQ(history->at("usd"), expected);
    const auto again = ReadHistoryText(HistoryText(*history), now, error);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *history);
}

}  // namespace
}  // namespace pricelet::feed
