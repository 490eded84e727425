#pragma once

// A feed serving live prices, with loopback stand-ins for the three exchanges
// and a clock that moves only when the test moves it.
#include <picojson.h>

#include <memory>
#include <string>

#include "prices/live_market.h"
#include "replay_exchange.h"
#include "running_feed.h"
#include "serving/feed_server.h"

namespace pricelet::feed::testing {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kStartSeconds = 1797416846;  // 2026-12-16 10:27:26 UTC
constexpr std::int64_t kStart = kStartSeconds * kSecond;

class LiveFeed {
  public:
    LiveFeed() {
        coinbase.Answer("/v2/prices/BTC-USD/spot",
                        {200, recorded::CoinbaseSpot("USD", "101234.56")});
        coinbase.Answer("/v2/prices/BTC-JPY/spot",
                        {200, recorded::CoinbaseSpot("JPY", "15812345")});
        coinbase.Answer("/v2/prices/BTC-EUR/spot",
                        {200, recorded::CoinbaseSpot("EUR", "93456.78")});
        coinbase.Answer("/v2/prices/BTC-GBP/spot",
                        {200, recorded::CoinbaseSpot("GBP", "80123.45")});
        coinbase.Answer("/v2/prices/BTC-CNY/spot",
                        {200, recorded::CoinbaseSpot("CNY", "730000.12")});
        coinbase.Answer("/v2/prices/BTC-KRW/spot",
                        {200, recorded::CoinbaseSpot("KRW", "148000000")});
        kraken.Answer("/0/public/Ticker?pair=XBTUSD",
                      {200, recorded::KrakenTicker("XXBTZUSD", "101250.10000")});
        kraken.Answer("/0/public/Ticker?pair=XBTJPY",
                      {200, recorded::KrakenTicker("XXBTZJPY", "15790000.00000")});
        kraken.Answer("/0/public/Ticker?pair=XBTEUR",
                      {200, recorded::KrakenTicker("XXBTZEUR", "93400.00000")});
        kraken.Answer("/0/public/Ticker?pair=XBTGBP",
                      {200, recorded::KrakenTicker("XXBTZGBP", "80100.00000")});
        bitflyer.Answer("/v1/ticker?product_code=BTC_JPY",
                        {200, recorded::BitflyerTicker("15800500.0", "2026-12-16T10:27:24.000")});
        settings = DefaultLiveSettings();
        settings.baseUrls = {{ExchangeApi::kCoinbase, coinbase.Base()},
                             {ExchangeApi::kKraken, kraken.Base()},
                             {ExchangeApi::kBitflyer, bitflyer.Base()}};
        settings.policy.jitter = 0.25;
        // Loopback answers come in milliseconds, but a loaded machine can hold one
        // back for hundreds: the stand-in that is meant to time out waits 5 s.
        settings.timeoutMs = 2000;
        // Most tests count the ticker requests; those about the chart's day
        // switch the candles on.
        settings.backfill = false;
    }

    ~LiveFeed() {
        if (server) {
            server->Stop();
        }
        if (market) {
            market->Stop();
        }
    }

    // Starts the market and the servers with `settings` as they stand.
    void Start() {
        market = std::make_unique<LiveMarket>(settings, http, clock, [this] { return draw; });
        server = std::make_unique<FeedServer>(TestSettings(), *market, clock);
        std::string error;
        started = server->Start(error);
        ASSERT_TRUE(started) << error;
    }

    Reply Get(Role role, const std::string& target) {
        return GetFromLoopback(server->Port(role), target);
    }

    // The document at `target`, parsed; a null value when it is not 200 JSON.
    picojson::value Json(Role role, const std::string& target) {
        const Reply reply = Get(role, target);
        picojson::value value;
        if (reply.status == 200) {
            const std::string error = picojson::parse(value, reply.body);
            EXPECT_EQ(error, "") << target;
        } else {
            ADD_FAILURE() << target << " answered " << reply.status << ": " << reply.body;
        }
        return value;
    }

    ReplayExchange coinbase, kraken, bitflyer;
    ManualClock clock{kStart};
    CurlExchangeHttp http;
    LiveSettings settings;
    double draw = 0.0;  // what the jitter draws
    std::unique_ptr<LiveMarket> market;
    std::unique_ptr<FeedServer> server;
    bool started = false;
};

// Walks members by name ("data/last/value"); null when one is missing.
inline picojson::value Path(const picojson::value& root, const std::string& path) {
    picojson::value at = root;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        if (!at.is<picojson::object>() || !at.get<picojson::object>().contains(name)) {
            return picojson::value();
        }
        at = at.get<picojson::object>().at(name);
        from = slash + 1;
    }
    return at;
}

inline std::string Text(const picojson::value& root, const std::string& path) {
    const picojson::value value = Path(root, path);
    return value.is<std::string>() ? value.get<std::string>() : "<" + value.serialize() + ">";
}

inline double Number(const picojson::value& root, const std::string& path) {
    const picojson::value value = Path(root, path);
    return value.is<double>() ? value.get<double>() : -1.0;
}

}  // namespace pricelet::feed::testing
