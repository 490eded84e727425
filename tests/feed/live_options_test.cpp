// Choosing and configuring the live source, and the program serving it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>

#include "child_feed.h"
#include "replay_exchange.h"
#include "serving/feed_options.h"

namespace pricelet::feed {
namespace {

using namespace std::chrono_literals;

TEST(LiveOptions, SimulatedByDefaultAndLiveOnRequest) {
    std::string error;
    const auto plain = ParseOptions({}, error);
    ASSERT_TRUE(plain.has_value()) << error;
    EXPECT_EQ(plain->source, PriceSourceKind::kSimulated);
    EXPECT_EQ(plain->live.baseUrls.at(ExchangeApi::kKraken), "https://api.kraken.com");
    EXPECT_EQ(plain->live.policy.periodMicros, 15'000'000);

    const auto live = ParseOptions(
        {"--source", "live", "--period", "30", "--timeout", "4", "--coinbase-url",
         "http://127.0.0.1:18300/", "--order-jpy", "kraken, bitflyer", "--order-cny", ""},
        error);
    ASSERT_TRUE(live.has_value()) << error;
    EXPECT_EQ(live->source, PriceSourceKind::kLive);
    EXPECT_EQ(live->live.policy.periodMicros, 30'000'000);
    EXPECT_EQ(live->live.timeoutMs, 4000);
    EXPECT_EQ(live->live.baseUrls.at(ExchangeApi::kCoinbase), "http://127.0.0.1:18300");
    EXPECT_EQ(live->live.order.at("jpy"),
              (std::vector<ExchangeApi>{ExchangeApi::kKraken, ExchangeApi::kBitflyer}));
    EXPECT_FALSE(live->live.order.contains("cny"));
    EXPECT_TRUE(live->news.urls.empty()) << "the simulated news stays the default";

    const auto news =
        ParseOptions({"--news-feed", "https://news.example/rss?lang=ja", "--news-feed",
                      "http://127.0.0.1:18400/atom.xml", "--news-period", "600"},
                     error);
    ASSERT_TRUE(news.has_value()) << error;
    EXPECT_EQ(news->news.urls, (std::vector<std::string>{"https://news.example/rss?lang=ja",
                                                         "http://127.0.0.1:18400/atom.xml"}));
    EXPECT_EQ(news->news.policy.periodMicros, 600'000'000);
}

TEST(LiveOptions, WrongValuesAreRefusedWithTheReason) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--source", "exchange"}, "simulated, live or auto"},
        {{"--period", "0"}, "seconds from 1 to 3600"},
        {{"--timeout", "ten"}, "seconds from 1 to 120"},
        {{"--kraken-url", "http://api.kraken.com"}, "only on loopback"},
        {{"--bitflyer-url", "api.bitflyer.com"}, "https://"},
        {{"--order-usd", "coinbase,binance"}, "unknown exchange 'binance'"},
        {{"--order-usd", "bitflyer"}, "does not trade"},
        {{"--order-xyz", "coinbase"}, "does not trade"},
        {{"export", "/tmp/out", "--source", "live"}, "simulated market only"},
        {{"export", "/tmp/out", "--source", "auto"}, "simulated market only"},
        {{"--news-feed", "http://news.example/rss"}, "only on loopback"},
        {{"--news-feed", "https://news.example/a b"}, "no blanks"},
        {{"--coinbase-url", "http://127.0.0.1:18200@10.9.9.9"}, "user name or password"},
        {{"--kraken-url", "https://key:secret@api.kraken.com"}, "user name or password"},
        {{"--news-feed", "https://reader:secret@news.example/rss"}, "user name or password"},
        {{"--news-period", "10"}, "seconds from 60 to 86400"},
        {{"--state-dir", "/nonexistent/pricelet"}, "existing folder"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, error).has_value()) << c.args[1];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(LiveOptions, TheProgramServesRecordedExchangePrices) {
    testing::ReplayExchange coinbase, kraken, bitflyer;
    coinbase.Answer("/v2/prices/BTC-USD/spot",
                    {200, testing::recorded::CoinbaseSpot("USD", "99001.25")});
    kraken.Answer("/0/public/Ticker?pair=XBTJPY",
                  {200, testing::recorded::KrakenTicker("XXBTZJPY", "15790000.00000")});
    const auto config = std::filesystem::temp_directory_path() / "pricelet-live-options.conf";
    {
        std::ofstream out(config);
        out << "source = live\ncoinbase-url = " << coinbase.Base()
            << "\nkraken-url = " << kraken.Base() << "\nbitflyer-url = " << bitflyer.Base()
            << "\norder-usd = coinbase\norder-jpy = bitflyer, kraken\n"
               "order-eur =\norder-gbp =\norder-cny =\norder-krw =\n";
    }
    auto args = testing::FreePortArgs();
    args.insert(args.end(), {"--config", config.string(), "--quiet"});
    testing::ChildFeed feed(args);
    ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 10s)) << feed.Stderr();
    EXPECT_NE(feed.Stdout().find("pricelet-feed: prices live"), std::string::npos);

    // The first polls go out at start; wait for them a bounded while.
    httplib::Client gox("127.0.0.1", feed.Port("mtgox"));
    gox.set_read_timeout(5);
    std::string usd, jpy;
    for (const auto end = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < end && (usd.empty() || jpy.empty());
         std::this_thread::sleep_for(20ms)) {
        if (auto r = gox.Get("/api/2/BTCUSD/money/ticker"); r && r->status == 200) {
            usd = r->body;
        }
        if (auto r = gox.Get("/api/2/BTCJPY/money/ticker"); r && r->status == 200) {
            jpy = r->body;
        }
    }
    std::filesystem::remove(config);
    EXPECT_NE(usd.find(R"("last":{"value":"99001.25000")"), std::string::npos) << usd;
    // bitFlyer has nothing recorded (404): Kraken serves yen.
    EXPECT_NE(jpy.find(R"("last":{"value":"15790000.000")"), std::string::npos) << jpy;
    EXPECT_EQ(coinbase.AllRequests(), 1);
    EXPECT_EQ(bitflyer.Requests("/v1/ticker?product_code=BTC_JPY"), 1);
}

TEST(LiveOptions, AutomaticIsLiveWhenAnExchangeAnswersAndSaysSoWhenNoneDoes) {
    testing::ReplayExchange exchange;
    exchange.Answer("/v2/prices/BTC-USD/spot",
                    {200, testing::recorded::CoinbaseSpot("USD", "99001.25")});
    const struct {
        const char* name;
        std::string coinbase;  // Kraken's and bitFlyer's addresses never answer
        const char* prices;
        const char* source;
        bool notice;
    } cases[] = {
        {"one exchange answers", exchange.Base(), "pricelet-feed: prices live", "live", false},
        {"none answers", "http://127.0.0.1:9", "pricelet-feed: prices simulated", "simulated",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = testing::FreePortArgs();
        args.insert(args.end(),
                    {"--source", "auto", "--quiet", "--timeout", "2", "--coinbase-url", c.coinbase,
                     "--kraken-url", "http://127.0.0.1:9", "--bitflyer-url", "http://127.0.0.1:9"});
        testing::ChildFeed feed(args);
        ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 30s)) << feed.Stderr();
        EXPECT_NE(feed.Stdout().find(c.prices), std::string::npos) << feed.Stdout();
        EXPECT_EQ(feed.Stdout().find("シミュレーション価格") != std::string::npos, c.notice)
            << feed.Stdout();
        httplib::Client vendor("127.0.0.1", feed.Port("vendor"));
        const auto status = vendor.Get("/software/pricelet/feed_status.json");
        ASSERT_TRUE(status);
        EXPECT_NE(status->body.find(std::string("\"source\":\"") + c.source + "\""),
                  std::string::npos)
            << status->body;
        // Simulated prices are served rather than 503; live ones are the
        // exchange's.
        httplib::Client gox("127.0.0.1", feed.Port("mtgox"));
        const auto usd = gox.Get("/api/2/BTCUSD/money/ticker");
        ASSERT_TRUE(usd);
        EXPECT_EQ(usd->status, 200) << usd->body;
        EXPECT_EQ(usd->body.find("99001.25000") != std::string::npos, !c.notice) << usd->body;
    }
}

}  // namespace
}  // namespace pricelet::feed
