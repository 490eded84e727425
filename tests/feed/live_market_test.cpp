// The feed with live prices: recorded exchange answers on loopback, re-served
// in the three ticker formats, with fallback, backoff and honest staleness.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "content/feed_content.h"
#include "live_feed.h"
#include "news/news_documents.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

using testing::kSecond;
using testing::kStart;
using testing::kStartSeconds;
using testing::LiveFeed;
using testing::Number;
using testing::Path;
using testing::Recorded;
using testing::ReplayExchange;
using testing::Text;

constexpr const char* kStatus = "/software/pricelet/feed_status.json";

TEST(LiveFeed, ServesRecordedPricesInTheThreeFormatsWithTheirQuoteTimes) {
    LiveFeed feed;
    feed.Start();
    feed.market->PollDue();

    const auto usd = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
    EXPECT_EQ(Text(usd, "result"), "success");
    EXPECT_EQ(Text(usd, "data/last/value"), "101234.56000");
    EXPECT_EQ(Text(usd, "data/now"), std::to_string(kStart));

    // Yen from bitFlyer, which says itself when it quoted: two seconds before.
    const auto jpy = feed.Json(Role::kMtGox, "/api/2/BTCJPY/money/ticker");
    EXPECT_EQ(Text(jpy, "data/last/value"), "15800500.000");
    EXPECT_EQ(Text(jpy, "data/now"), std::to_string(kStart - 2 * kSecond));

    const auto cny = feed.Json(Role::kBtcChina, "/data/ticker?market=btccny");
    EXPECT_EQ(Text(cny, "ticker/last"), "730000.12");
    EXPECT_EQ(Number(cny, "ticker/date"), static_cast<double>(kStartSeconds));

    const auto euro = feed.Json(Role::kCoinDesk, "/v1/bpi/currentprice/EUR.json");
    EXPECT_DOUBLE_EQ(Number(euro, "bpi/USD/rate_float"), 101234.56);
    EXPECT_DOUBLE_EQ(Number(euro, "bpi/EUR/rate_float"), 93456.78);
    EXPECT_EQ(Text(euro, "time/updatedISO"), "2026-12-16T10:27:26+00:00");

    const auto all = feed.Json(Role::kCoinDesk, "/v1/bpi/currentprice.json");
    EXPECT_DOUBLE_EQ(Number(all, "bpi/GBP/rate_float"), 80123.45);

    // The page's chart steps every five minutes, and knows nothing from before
    // the first quote: one point once the next step has come, from the quote
    // the poll then brought.
    feed.clock.Set((kStartSeconds - kStartSeconds % 300 + 300) * kSecond);
    feed.coinbase.Answer("/v2/prices/BTC-USD/spot",
                         {200, testing::recorded::CoinbaseSpot("USD", "101300.25")});
    feed.market->PollDue();
    const auto history = feed.Json(Role::kNews, "/chart/json/price_history_mtgox_btcusd.json");
    const picojson::value points = Path(history, "points");
    ASSERT_TRUE(points.is<picojson::array>());
    ASSERT_EQ(points.get<picojson::array>().size(), 1u);
    EXPECT_EQ(points.get<picojson::array>()[0].get<picojson::array>()[1].get<double>(), 101300.25);
}

TEST(LiveFeed, APriceQuotedWithinTheCurrentSecondIsServedAtOnce) {
    // Documents are made for whole seconds; a quote that arrived half a
    // second into this one is this second's price, not an unknown one.
    LiveFeed feed;
    feed.clock.Set(kStart + kSecond / 2);
    feed.Start();
    feed.market->PollDue();
    const auto usd = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
    EXPECT_EQ(Text(usd, "data/last/value"), "101234.56000");
    const auto index = feed.Json(Role::kCoinDesk, "/v1/bpi/currentprice/USD.json");
    EXPECT_DOUBLE_EQ(Number(index, "bpi/USD/rate_float"), 101234.56);
}

TEST(LiveFeed, TheNextProviderServesWhenTheFirstFails) {
    const struct {
        const char* name;
        Recorded coinbaseUsd;
        const char* provider;
        const char* last;
    } cases[] = {
        {"good answer",
         {200, testing::recorded::CoinbaseSpot("USD", "101234.56")},
         "coinbase",
         "101234.56000"},
        {"server error", {500, "Internal Server Error"}, "kraken", "101250.10000"},
        {"refusal", {429, R"({"message":"Too many requests"})", "60"}, "kraken", "101250.10000"},
        {"malformed body",
         {200, testing::recorded::CoinbaseSpot("USD", "101234.56").substr(0, 25)},
         "kraken",
         "101250.10000"},
        // A number no double holds, in a member the feed does not even read:
        // that answer is lost, the feed is not.
        {"number out of range",
         {200, R"({"data":{"amount":"101234.56","base":"BTC","currency":"USD","n":1e999}})"},
         "kraken",
         "101250.10000"},
        {"time-out",
         {200, testing::recorded::CoinbaseSpot("USD", "101234.56"), "", 5000},
         "kraken",
         "101250.10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFeed feed;
        feed.coinbase.Answer("/v2/prices/BTC-USD/spot", c.coinbaseUsd);
        feed.Start();
        feed.market->PollDue();
        const auto ticker = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
        EXPECT_EQ(Text(ticker, "data/last/value"), c.last);
        const auto status = feed.Json(Role::kVendor, kStatus);
        EXPECT_EQ(Text(status, "markets/mtgox_btcusd/provider"), c.provider);
        EXPECT_EQ(Text(status, "markets/cdbpi_btcusd/provider"), c.provider);
    }
}

// How each exchange answers the yen ticker at the two polls of the test below.
enum class Yen {
    kFresh,      // a current price at both polls
    kFrozen,     // answers, with a ticker whose own time stood still years ago
    kFailing,    // never a good answer
    kWentQuiet,  // a current price at the first poll, an error at the second
};

TEST(LiveFeed, AmongTheAnsweringExchangesAFreshQuoteWinsOverAStaleOne) {
    // Yen is asked of bitFlyer, Coinbase and Kraken, in that order; the
    // second poll comes ten minutes after the first, twice the stale limit of
    // a feed polling every minute.
    constexpr std::int64_t kLater = 600;
    const struct {
        const char* name;
        Yen bitflyer, coinbase, kraken;
        const char* provider;  // nullptr: no price to serve
        const char* last;
        bool stale;
        std::int64_t age;
    } cases[] = {
        {"all fresh: the first in order", Yen::kFresh, Yen::kFresh, Yen::kFresh, "bitflyer",
         "15800500.000", false, 2},
        {"a frozen ticker loses to a current one", Yen::kFrozen, Yen::kFresh, Yen::kFresh,
         "coinbase", "15812345.000", false, 0},
        {"and to the next that answers", Yen::kFrozen, Yen::kFailing, Yen::kFresh, "kraken",
         "15790000.000", false, 0},
        {"a frozen ticker alone is served, marked stale", Yen::kFrozen, Yen::kFailing,
         Yen::kFailing, "bitflyer", "432154.000", true, kStartSeconds + kLater - 1391760000},
        {"the freshest of the stale ones, though its exchange failed since", Yen::kFrozen,
         Yen::kWentQuiet, Yen::kFailing, "coinbase", "15812345.000", true, kLater},
        {"a failed last poll gives way to the next in order", Yen::kWentQuiet, Yen::kFresh,
         Yen::kFresh, "coinbase", "15812345.000", false, 0},
        {"an exchange later in order failing changes nothing", Yen::kFresh, Yen::kWentQuiet,
         Yen::kFresh, "bitflyer", "15800500.000", false, 2},
        {"nobody ever answered", Yen::kFailing, Yen::kFailing, Yen::kFailing, nullptr, "", true, 0},
    };
    // Not a refusal: the rest of the exchange's round goes on.
    const Recorded failed{404, "Not Found"};
    const Recorded frozen{200,
                          testing::recorded::BitflyerTicker("432154.0", "2014-02-07T08:00:00")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFeed feed;
        feed.settings.policy.periodMicros = 60 * kSecond;
        const auto answer = [&](int poll, Yen how, ReplayExchange& exchange,
                                const std::string& target, const Recorded& good) {
            const bool ok = how == Yen::kFresh || (how == Yen::kWentQuiet && poll == 0);
            exchange.Answer(target, how == Yen::kFrozen ? frozen : ok ? good : failed);
        };
        for (int poll = 0; poll < 2; ++poll) {
            const std::int64_t at = kStartSeconds + poll * kLater;
            answer(poll, c.bitflyer, feed.bitflyer, "/v1/ticker?product_code=BTC_JPY",
                   {200, testing::recorded::BitflyerTicker("15800500.0", IndexIsoText(at - 2))});
            answer(poll, c.coinbase, feed.coinbase, "/v2/prices/BTC-JPY/spot",
                   {200, testing::recorded::CoinbaseSpot("JPY", "15812345")});
            answer(poll, c.kraken, feed.kraken, "/0/public/Ticker?pair=XBTJPY",
                   {200, testing::recorded::KrakenTicker("XXBTZJPY", "15790000.00000")});
            if (poll == 0) {
                feed.Start();
            }
            feed.clock.Set(at * kSecond);
            feed.market->PollDue();
        }
        const auto reply = feed.Get(Role::kMtGox, "/api/2/BTCJPY/money/ticker");
        const auto status = feed.Json(Role::kVendor, kStatus);
        if (c.provider == nullptr) {
            EXPECT_EQ(reply.status, 503);
            EXPECT_TRUE(Path(status, "markets/mtgox_btcjpy/provider").is<picojson::null>());
            continue;
        }
        ASSERT_EQ(reply.status, 200) << reply.body;
        picojson::value ticker;
        ASSERT_EQ(picojson::parse(ticker, reply.body), "");
        EXPECT_EQ(Text(ticker, "data/last/value"), c.last);
        // The same price in the index's shape, and the same answer in the status.
        const auto index = feed.Json(Role::kCoinDesk, "/v1/bpi/currentprice/JPY.json");
        EXPECT_EQ(Number(index, "bpi/JPY/rate_float"), std::stod(c.last));
        EXPECT_EQ(Text(status, "markets/mtgox_btcjpy/provider"), c.provider);
        EXPECT_EQ(Path(status, "markets/mtgox_btcjpy/stale"), picojson::value(c.stale));
        EXPECT_EQ(Number(status, "markets/mtgox_btcjpy/age"), static_cast<double>(c.age));
    }
}

TEST(LiveFeed, AMarketNoProviderHasQuotedAnswers503UntilOneDoes) {
    LiveFeed feed;
    feed.coinbase.Answer("/v2/prices/BTC-USD/spot", {500, "down"});
    feed.kraken.Answer("/0/public/Ticker?pair=XBTUSD", {200, "{\"error\":[],\"res"});
    feed.Start();
    feed.market->PollDue();

    for (const auto& [role, target] : std::vector<std::pair<Role, std::string>>{
             {Role::kMtGox, "/api/2/BTCUSD/money/ticker"},
             {Role::kCoinDesk, "/v1/bpi/currentprice.json"},
             {Role::kCoinDesk, "/v1/bpi/currentprice/USD.json"},
             {Role::kCoinDesk, "/v1/bpi/currentprice/JPY.json"},  // carries USD beside yen
         }) {
        const auto reply = feed.Get(role, target);
        EXPECT_EQ(reply.status, 503) << target;
        EXPECT_NE(reply.body.find("BTC/USD"), std::string::npos) << reply.body;
    }
    // Markets with a provider that answered are not held back, and a currency
    // nobody serves is not there at all.
    EXPECT_EQ(feed.Get(Role::kMtGox, "/api/2/BTCJPY/money/ticker").status, 200);
    EXPECT_EQ(feed.Get(Role::kBtcChina, "/data/ticker?market=btccny").status, 200);
    EXPECT_EQ(feed.Get(Role::kMtGox, "/api/2/BTCXYZ/money/ticker").status, 404);

    const auto status = feed.Json(Role::kVendor, kStatus);
    EXPECT_TRUE(Path(status, "markets/cdbpi_btcusd/provider").is<picojson::null>());
    EXPECT_TRUE(Path(status, "markets/cdbpi_btcusd/age").is<picojson::null>());
    EXPECT_EQ(Path(status, "markets/cdbpi_btcusd/stale"), picojson::value(true));

    feed.kraken.Answer("/0/public/Ticker?pair=XBTUSD",
                       {200, testing::recorded::KrakenTicker("XXBTZUSD", "101250.10000")});
    feed.clock.Advance(15 * kSecond);
    feed.market->PollDue();
    const auto ticker = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
    EXPECT_EQ(Text(ticker, "data/last/value"), "101250.10000");
}

TEST(LiveFeed, ALastGoodPriceKeepsItsQuoteTimeAndTurnsStaleAfterFivePeriods) {
    LiveFeed feed;
    feed.Start();
    feed.market->PollDue();
    for (const char* pair : {"XBTUSD", "XBTJPY", "XBTEUR", "XBTGBP"}) {
        feed.kraken.Answer(std::string("/0/public/Ticker?pair=") + pair, {502, "Bad Gateway"});
    }
    feed.coinbase.Answer("/v2/prices/BTC-USD/spot", {503, "Service Unavailable"});

    const struct {
        std::int64_t later;  // seconds after the good quote
        bool stale;
    } moments[] = {{16, false}, {75, false}, {76, true}, {600, true}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.later);
        feed.clock.Set(kStart + moment.later * kSecond);
        feed.market->PollDue();
        const auto status = feed.Json(Role::kVendor, kStatus);
        EXPECT_EQ(Text(status, "markets/cdbpi_btcusd/provider"), "coinbase");
        EXPECT_EQ(Number(status, "markets/cdbpi_btcusd/age"), static_cast<double>(moment.later));
        EXPECT_EQ(Number(status, "markets/cdbpi_btcusd/quoted"),
                  static_cast<double>(kStartSeconds));
        EXPECT_EQ(Path(status, "markets/cdbpi_btcusd/stale"), picojson::value(moment.stale));
        // The price is still served, stamped with when it was quoted.
        const auto index = feed.Json(Role::kCoinDesk, "/v1/bpi/currentprice/USD.json");
        EXPECT_DOUBLE_EQ(Number(index, "bpi/USD/rate_float"), 101234.56);
        EXPECT_EQ(Text(index, "time/updatedISO"), "2026-12-16T10:27:26+00:00");
        const auto gox = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
        EXPECT_EQ(Text(gox, "data/now"), std::to_string(kStart));
    }
    // bitFlyer still answers, but its recorded ticker's own time stands still:
    // an answer is no fresher than the quote in it, and Coinbase's current yen
    // is served instead.
    const auto status = feed.Json(Role::kVendor, kStatus);
    EXPECT_EQ(Text(status, "markets/mtgox_btcjpy/provider"), "coinbase");
    EXPECT_EQ(Number(status, "markets/mtgox_btcjpy/age"), 0.0);
    EXPECT_EQ(Path(status, "markets/mtgox_btcjpy/stale"), picojson::value(false));
}

TEST(LiveFeed, ARefusalWithRetryAfterHoldsThatExchangeBackAndTheStatusSaysSo) {
    LiveFeed feed;
    // Kraken's pairs are asked in the order eur, gbp, jpy, usd; the first
    // refusal ends its round.
    feed.kraken.Answer("/0/public/Ticker?pair=XBTEUR",
                       {429, R"({"error":["EAPI:Rate limit exceeded"]})", "120"});
    feed.Start();
    feed.market->PollDue();
    EXPECT_EQ(feed.kraken.AllRequests(), 1);
    EXPECT_EQ(feed.coinbase.Requests("/v2/prices/BTC-USD/spot"), 1);

    auto status = feed.Json(Role::kVendor, kStatus);
    const picojson::value providers = Path(status, "providers");
    ASSERT_TRUE(providers.is<picojson::array>());
    bool sawKraken = false;
    for (const picojson::value& provider : providers.get<picojson::array>()) {
        if (Text(provider, "name") == "kraken") {
            sawKraken = true;
            EXPECT_EQ(Path(provider, "ok"), picojson::value(false));
            EXPECT_EQ(Number(provider, "failed_polls"), 1.0);
            EXPECT_NE(Text(provider, "last_error").find("HTTP 429"), std::string::npos);
            EXPECT_EQ(Number(provider, "next_poll"), static_cast<double>(kStartSeconds + 120));
        }
    }
    EXPECT_TRUE(sawKraken);

    feed.kraken.Answer("/0/public/Ticker?pair=XBTEUR",
                       {200, testing::recorded::KrakenTicker("XXBTZEUR", "93400.00000")});
    const struct {
        std::int64_t at;
        int krakenRequests;
        int coinbaseUsdRequests;
    } steps[] = {{15, 1, 2}, {119, 1, 3}, {120, 5, 3}, {134, 5, 4}, {135, 9, 4}};
    for (const auto& step : steps) {
        feed.clock.Set(kStart + step.at * kSecond);
        feed.market->PollDue();
        EXPECT_EQ(feed.kraken.AllRequests(), step.krakenRequests) << step.at;
        EXPECT_EQ(feed.coinbase.Requests("/v2/prices/BTC-USD/spot"), step.coinbaseUsdRequests)
            << step.at;
    }
}

TEST(LiveFeed, KrakensRefusalsInsideA200AnswerHoldItBackLikeA429) {
    for (const char* refusal : {"EGeneral:Too many requests", "EAPI:Rate limit exceeded"}) {
        SCOPED_TRACE(refusal);
        LiveFeed feed;
        feed.kraken.Answer("/0/public/Ticker?pair=XBTEUR",
                           {200, std::string(R"({"error":[")") + refusal + "\"]}"});
        feed.Start();
        feed.market->PollDue();
        EXPECT_EQ(feed.kraken.AllRequests(), 1);  // the round ends at the refusal

        // Two periods before it is asked again, then four.
        const struct {
            std::int64_t at;
            int krakenRequests;
        } steps[] = {{15, 1}, {29, 1}, {30, 2}, {45, 2}, {89, 2}, {90, 3}};
        for (const auto& step : steps) {
            feed.clock.Set(kStart + step.at * kSecond);
            feed.market->PollDue();
            EXPECT_EQ(feed.kraken.AllRequests(), step.krakenRequests) << step.at;
        }
        const picojson::value providers = Path(feed.Json(Role::kVendor, kStatus), "providers");
        ASSERT_TRUE(providers.is<picojson::array>());
        for (const picojson::value& provider : providers.get<picojson::array>()) {
            if (Text(provider, "name") == "kraken") {
                EXPECT_NE(Text(provider, "last_error").find(refusal), std::string::npos);
            }
        }
    }
}

TEST(LiveFeed, AnExchangeThatFailsOnePairStillCountsAsAnsweringAndSaysWhichPair) {
    LiveFeed feed;
    feed.kraken.Answer("/0/public/Ticker?pair=XBTJPY",
                       {200, R"({"error":["EQuery:Unknown asset pair"]})"});
    feed.Start();
    for (const std::int64_t at : {0, 15, 30}) {
        feed.clock.Set(kStart + at * kSecond);
        feed.market->PollDue();
        const picojson::value providers = Path(feed.Json(Role::kVendor, kStatus), "providers");
        ASSERT_TRUE(providers.is<picojson::array>());
        for (const picojson::value& provider : providers.get<picojson::array>()) {
            if (Text(provider, "name") != "kraken") {
                continue;
            }
            SCOPED_TRACE(at);
            EXPECT_EQ(Path(provider, "ok"), picojson::value(true));
            EXPECT_EQ(Number(provider, "failed_polls"), 0.0);
            EXPECT_NE(Text(provider, "last_error").find("BTC/JPY"), std::string::npos);
            EXPECT_NE(Text(provider, "last_error").find("Unknown asset pair"), std::string::npos);
            EXPECT_EQ(Path(provider, "failing"),
                      picojson::value(picojson::array{picojson::value("BTC/JPY")}));
            EXPECT_EQ(Number(provider, "next_poll"), static_cast<double>(kStartSeconds + at + 15));
        }
    }
    EXPECT_EQ(feed.kraken.Requests("/0/public/Ticker?pair=XBTUSD"), 3);
}

TEST(LiveFeed, NoExchangeIsAskedMoreThanOncePerPeriodHoweverManyAsk) {
    LiveFeed feed;
    for (const char* pair : {"XBTUSD", "XBTJPY", "XBTEUR", "XBTGBP"}) {
        feed.kraken.Answer(
            std::string("/0/public/Ticker?pair=") + pair,
            {200, testing::recorded::KrakenTicker(std::string("XXBTZ") + (pair + 3), "1000.0"), "",
             20});
    }
    feed.Start();
    feed.market->Start();  // the feed's own pollers, beside the callers below

    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int n = 0; n < 10; ++n) {
                if (i % 2 == 0) {
                    feed.market->PollDue();
                } else {
                    feed.Get(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
                    feed.Get(Role::kVendor, kStatus);
                }
            }
        });
    }
    go.store(true);
    for (auto& client : clients) {
        client.join();
    }
    feed.market->Stop();
    feed.market->PollDue();  // whatever the pollers had not reached yet

    EXPECT_EQ(feed.kraken.Requests("/0/public/Ticker?pair=XBTUSD"), 1);
    EXPECT_EQ(feed.coinbase.Requests("/v2/prices/BTC-USD/spot"), 1);
    EXPECT_EQ(feed.bitflyer.Requests("/v1/ticker?product_code=BTC_JPY"), 1);
    EXPECT_EQ(feed.kraken.MostInFlight(), 1);
    EXPECT_EQ(feed.coinbase.MostInFlight(), 1);

    feed.clock.Advance(15 * kSecond - 1);
    feed.market->PollDue();
    EXPECT_EQ(feed.kraken.Requests("/0/public/Ticker?pair=XBTUSD"), 1);
    // The period counts from the end of the previous poll, which the stand-in
    // clock places at its start.
    feed.clock.Advance(1);
    feed.market->PollDue();
    EXPECT_EQ(feed.kraken.Requests("/0/public/Ticker?pair=XBTUSD"), 2);
    EXPECT_EQ(feed.coinbase.Requests("/v2/prices/BTC-USD/spot"), 2);
}

TEST(LiveFeed, YenRatesComeFromOneExchangeAtOneMoment) {
    const std::int64_t minute = MinuteStart(kStartSeconds);
    const std::string rates =
        std::string(FeedContent::kRatePrefix) + std::to_string(minute) + ".js";
    {
        // bitFlyer quotes yen first, but has no dollars: the rates are
        // Coinbase's, both prices of one poll.
        LiveFeed feed;
        feed.Start();
        feed.market->PollDue();
        const auto doc = feed.Json(Role::kNews, rates);
        // Precise enough that dividing gives back Coinbase's yen price.
        EXPECT_NEAR(101234.56 / Number(doc, "usd"), 15812345.0, 0.005);
        EXPECT_NEAR(730000.12 / Number(doc, "cny"), 15812345.0, 0.005);
        EXPECT_NEAR(148000000.0 / Number(doc, "krw"), 15812345.0, 0.005);
    }
    {
        // Without Coinbase's yen, dollars per yen are Kraken's; yuan, which
        // only Coinbase quotes, has no honest rate and is left out.
        LiveFeed feed;
        feed.coinbase.Answer("/v2/prices/BTC-JPY/spot", {200, "{\"data\":{}}"});
        feed.Start();
        feed.market->PollDue();
        const auto doc = feed.Json(Role::kNews, rates);
        EXPECT_NEAR(101250.1 / Number(doc, "usd"), 15790000.0, 0.005);
        EXPECT_TRUE(Path(doc, "cny").is<picojson::null>()) << doc.serialize();
    }
}

TEST(LiveFeed, NewsNeverQuotesAPriceTheSourceDoesNotHave) {
    // Before the first poll there are no prices at all: every headline of the
    // day must be one that names none, never "0円".
    LiveFeed feed;
    feed.Start();
    const NewsDesk desk(*feed.market, 7);
    const std::vector<NewsItem> items = desk.Latest(kStartSeconds, 288);
    ASSERT_EQ(items.size(), 288u);
    int priced = 0;
    for (const NewsItem& item : items) {
        EXPECT_FALSE(item.title.empty()) << item.number;
        EXPECT_EQ(item.title.find("{"), std::string::npos) << item.title;
        EXPECT_EQ(item.title.find("に0"), std::string::npos) << item.title;
        EXPECT_EQ(item.title.find("、0"), std::string::npos) << item.title;
        priced += item.title.find_first_of("0123456789") != std::string::npos;
    }
    EXPECT_EQ(priced, 0);

    // Once prices are known, the items published after the quote name them.
    feed.market->PollDue();
    bool namesYen = false;
    for (const NewsItem& item : desk.Latest(kStartSeconds + 7 * 24 * 3600, 288)) {
        namesYen |= item.title.find("15,800,500") != std::string::npos;
    }
    EXPECT_TRUE(namesYen);
}

TEST(FeedStatus, TheSimulatedMarketIsAlwaysCurrent) {
    testing::RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    const auto reply = feed.Get(Role::kVendor, kStatus);
    ASSERT_EQ(reply.status, 200);
    picojson::value status;
    ASSERT_EQ(picojson::parse(status, reply.body), "");
    EXPECT_EQ(Text(status, "source"), "simulated");
    for (const char* market : {"cdbpi_btcusd", "mtgox_btcusd", "btcchina_btccny", "mtgox_btcjpy"}) {
        const std::string at = std::string("markets/") + market;
        EXPECT_EQ(Text(status, at + "/provider"), "simulated") << market;
        EXPECT_EQ(Number(status, at + "/age"), 0.0) << market;
        EXPECT_EQ(Path(status, at + "/stale"), picojson::value(false)) << market;
    }
}

}  // namespace
}  // namespace pricelet::feed
