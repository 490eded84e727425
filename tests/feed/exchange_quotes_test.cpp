#include "prices/exchange_quotes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "prices/exchange_http.h"
#include "replay_exchange.h"

namespace pricelet::feed {
namespace {

namespace recorded = testing::recorded;

std::string Repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct QuoteCase {
    const char* name;
    ExchangeApi api;
    const char* currency;
    std::string body;
    std::optional<double> price;  // nothing: the answer must be refused
    const char* errorPart = "";
};

TEST(ExchangeQuotes, ReadsTheDocumentedShapesAndRefusesAnythingElse) {
    const QuoteCase cases[] = {
        {"coinbase spot", ExchangeApi::kCoinbase, "usd", recorded::CoinbaseSpot("USD", "101234.56"),
         101234.56},
        {"coinbase yen", ExchangeApi::kCoinbase, "jpy", recorded::CoinbaseSpot("JPY", "15812345"),
         15812345.0},
        {"coinbase other currency", ExchangeApi::kCoinbase, "jpy",
         recorded::CoinbaseSpot("USD", "101234.56"), std::nullopt, "not in JPY"},
        {"coinbase amount as number", ExchangeApi::kCoinbase, "usd",
         R"({"data":{"amount":101234.56,"base":"BTC","currency":"USD"}})", std::nullopt, "amount"},
        {"coinbase amount not a number", ExchangeApi::kCoinbase, "usd",
         recorded::CoinbaseSpot("USD", "n/a"), std::nullopt, "no price"},
        {"coinbase negative amount", ExchangeApi::kCoinbase, "usd",
         recorded::CoinbaseSpot("USD", "-3.5"), std::nullopt, "no price"},
        {"coinbase zero amount", ExchangeApi::kCoinbase, "usd", recorded::CoinbaseSpot("USD", "0"),
         std::nullopt, "no price"},
        {"coinbase error document", ExchangeApi::kCoinbase, "usd",
         R"({"errors":[{"id":"not_found","message":"Invalid currency"}]})", std::nullopt,
         "Invalid currency"},
        {"kraken renamed pair key", ExchangeApi::kKraken, "jpy",
         recorded::KrakenTicker("XXBTZJPY", "15790000.00000"), 15790000.0},
        {"kraken pair under its short name", ExchangeApi::kKraken, "usd",
         recorded::KrakenTicker("XBTUSD", "101250.10000"), 101250.1},
        {"kraken pair under its slashed name", ExchangeApi::kKraken, "eur",
         recorded::KrakenTicker("XBT/EUR", "93400.00000"), 93400.0},
        // The only key there, but not Bitcoin in the currency asked for: Tezos
        // at $1.95 and a price in USDT must never be served as BTC/USD.
        {"kraken another coin's ticker", ExchangeApi::kKraken, "usd",
         recorded::KrakenTicker("XTZUSD", "1.95000"), std::nullopt, "no ticker of BTC/USD"},
        {"kraken bitcoin in another quote currency", ExchangeApi::kKraken, "usd",
         recorded::KrakenTicker("XBTUSDT", "101190.00000"), std::nullopt, "no ticker of BTC/USD"},
        {"kraken pair under an unforeseen name", ExchangeApi::kKraken, "usd",
         recorded::KrakenTicker("XBTUSD.NEW", "101250.10000"), std::nullopt,
         "no ticker of BTC/USD"},
        {"kraken pair of another currency among several", ExchangeApi::kKraken, "usd",
         R"({"error":[],"result":{"XXBTZEUR":{"c":["1","1"]},"XETHZUSD":{"c":["2","1"]}}})",
         std::nullopt, "no ticker of BTC/USD"},
        {"kraken error list", ExchangeApi::kKraken, "usd",
         R"({"error":["EAPI:Rate limit exceeded"]})", std::nullopt, "EAPI:Rate limit exceeded"},
        {"kraken last trade missing", ExchangeApi::kKraken, "usd",
         R"({"error":[],"result":{"XXBTZUSD":{"a":["1","1","1"]}}})", std::nullopt, "\"c\""},
        {"kraken too many requests", ExchangeApi::kKraken, "usd",
         R"({"error":["EGeneral:Too many requests"]})", std::nullopt, "EGeneral:Too many requests"},
        // One number out of a double's range anywhere in the body, and
        // nesting deeper than any ticker has: unreadable, not a crash.
        {"kraken volume out of range", ExchangeApi::kKraken, "usd",
         R"({"error":[],"result":{"XXBTZUSD":{"c":["101250.1","1"],"v":[1e999,"1"]}}})",
         std::nullopt, "not JSON"},
        {"bitflyer price out of range", ExchangeApi::kBitflyer, "jpy",
         R"({"product_code":"BTC_JPY","ltp":-1e999})", std::nullopt, "not JSON"},
        {"objects nested without end", ExchangeApi::kCoinbase, "usd",
         Repeated(R"({"data":)", 200000), std::nullopt, "nested"},
        {"arrays nested too deep", ExchangeApi::kKraken, "usd",
         "{\"error\":" + std::string(1000, '[') + std::string(1000, ']') + "}", std::nullopt,
         "nested"},
        // Prices no market has quoted: one that no format could hold, and one
        // that every format would show as zero.
        {"coinbase price of sixty digits", ExchangeApi::kCoinbase, "usd",
         recorded::CoinbaseSpot("USD", "1" + std::string(60, '0')), std::nullopt, "no price"},
        {"bitflyer price of sixty digits", ExchangeApi::kBitflyer, "jpy",
         recorded::BitflyerTicker("1e60", "2026-12-16T10:27:26.123"), std::nullopt, "ltp"},
        {"kraken price below a cent", ExchangeApi::kKraken, "usd",
         recorded::KrakenTicker("XXBTZUSD", "0.00000100"), std::nullopt, "no price"},
        {"bitflyer error says why", ExchangeApi::kBitflyer, "jpy",
         R"({"status":-100,"error_message":"Invalid product","data":null})", std::nullopt,
         "Invalid product"},
        {"bitflyer ticker", ExchangeApi::kBitflyer, "jpy",
         recorded::BitflyerTicker("15800500.0", "2026-12-16T10:27:26.123"), 15800500.0},
        {"bitflyer other product", ExchangeApi::kBitflyer, "jpy",
         R"({"product_code":"ETH_JPY","ltp":512345.0})", std::nullopt, "BTC_JPY"},
        {"bitflyer price as text", ExchangeApi::kBitflyer, "jpy",
         R"({"product_code":"BTC_JPY","ltp":"15800500"})", std::nullopt, "ltp"},
        {"half a document", ExchangeApi::kCoinbase, "usd",
         recorded::CoinbaseSpot("USD", "101234.56").substr(0, 20), std::nullopt, "not JSON"},
        {"empty body", ExchangeApi::kKraken, "usd", "", std::nullopt, "not JSON"},
        {"top level array", ExchangeApi::kBitflyer, "jpy", "[1,2]", std::nullopt,
         "not a JSON object"},
        {"html error page", ExchangeApi::kCoinbase, "usd", "<html>502 Bad Gateway</html>",
         std::nullopt, "not JSON"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto quote = ReadExchangeQuote(c.api, c.currency, c.body, error);
        if (c.price) {
            ASSERT_TRUE(quote.has_value()) << error;
            EXPECT_DOUBLE_EQ(quote->price, *c.price);
        } else {
            EXPECT_FALSE(quote.has_value());
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(ExchangeQuotes, KrakenRefusalsInsideA200AnswerAskForBackoff) {
    const struct {
        ExchangeApi api;
        const char* body;
        bool slowDown;
    } cases[] = {
        {ExchangeApi::kKraken, R"({"error":["EGeneral:Too many requests"]})", true},
        {ExchangeApi::kKraken, R"({"error":["EAPI:Rate limit exceeded"]})", true},
        {ExchangeApi::kKraken, R"({"error":["EService:Throttled:1797416900"]})", true},
        {ExchangeApi::kKraken, R"({"error":["EQuery:Unknown asset pair"]})", false},
        {ExchangeApi::kKraken, R"({"error":[],"result":{}})", false},
        {ExchangeApi::kCoinbase, R"({"errors":[{"id":"rate_limit_exceeded"}]})", true},
        {ExchangeApi::kCoinbase, R"({"errors":[{"id":"not_found"}]})", false},
        {ExchangeApi::kBitflyer, R"({"status":-1,"error_message":"Over API limit"})", true},
        {ExchangeApi::kBitflyer, R"({"status":-100,"error_message":"Invalid product"})", false},
    };
    for (const auto& c : cases) {
        std::string error;
        bool slowDown = !c.slowDown;
        EXPECT_FALSE(ReadExchangeQuote(c.api, "usd", c.body, error, slowDown).has_value());
        EXPECT_EQ(slowDown, c.slowDown) << c.body;
    }
    std::string error;
    bool slowDown = true;
    EXPECT_TRUE(ReadExchangeQuote(ExchangeApi::kKraken, "usd",
                                  recorded::KrakenTicker("XXBTZUSD", "1.5"), error, slowDown));
    EXPECT_FALSE(slowDown);
}

TEST(ExchangeQuotes, OnlyBitflyerSaysWhenItQuoted) {
    std::string error;
    const auto flyer =
        ReadExchangeQuote(ExchangeApi::kBitflyer, "jpy",
                          recorded::BitflyerTicker("15800500.0", "2026-12-16T10:27:26.123"), error);
    ASSERT_TRUE(flyer.has_value());
    EXPECT_EQ(flyer->quotedMicros, 1797416846123000LL);
    const auto coinbase = ReadExchangeQuote(ExchangeApi::kCoinbase, "usd",
                                            recorded::CoinbaseSpot("USD", "1.5"), error);
    ASSERT_TRUE(coinbase.has_value());
    EXPECT_FALSE(coinbase->quotedMicros.has_value());
}

TEST(ExchangeQuotes, TickerPathsAskForThePairAsEachExchangeNamesIt) {
    EXPECT_EQ(TickerPathFor(ExchangeApi::kCoinbase, "jpy"), "/v2/prices/BTC-JPY/spot");
    EXPECT_EQ(TickerPathFor(ExchangeApi::kKraken, "usd"), "/0/public/Ticker?pair=XBTUSD");
    EXPECT_EQ(TickerPathFor(ExchangeApi::kBitflyer, "jpy"), "/v1/ticker?product_code=BTC_JPY");
    EXPECT_FALSE(TickerPathFor(ExchangeApi::kBitflyer, "usd"));
    EXPECT_FALSE(TickerPathFor(ExchangeApi::kKraken, "cny"));
    EXPECT_FALSE(TickerPathFor(ExchangeApi::kCoinbase, "usd/../x"));
}

TEST(ExchangeQuotes, IsoTimesWithAndWithoutZone) {
    const struct {
        const char* text;
        std::optional<std::int64_t> micros;
    } cases[] = {
        {"2026-12-16T10:27:26", 1797416846000000LL},
        {"2026-12-16T10:27:26.5", 1797416846500000LL},
        {"2026-12-16T10:27:26.123456Z", 1797416846123456LL},
        {"2026-12-16T19:27:26+09:00", 1797416846000000LL},
        {"2026-12-16T05:27:26-05:00", 1797416846000000LL},
        {"2026-02-30T10:27:26", std::nullopt},
        {"2026-12-16T10:27", std::nullopt},
        {"2026-12-16T10:27:26.", std::nullopt},
        {"2026-12-16T10:27:26 JST", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoTimeMicros(c.text), c.micros) << c.text;
    }
}

TEST(ExchangeHttp, RetryAfterAsSecondsOrDate) {
    const std::int64_t now = 1797416846;  // Wed, 16 Dec 2026 10:27:26 GMT
    const struct {
        const char* value;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"120", 120},
        {"0", 0},
        {"Wed, 16 Dec 2026 10:30:26 GMT", 180},
        {"Wed, 16 Dec 2026 10:00:00 GMT", 0},  // already past
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RetryAfterSeconds(c.value, now), c.seconds) << c.value;
    }
}

TEST(ExchangeHttp, PlainHttpOnlyOnLoopback) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://api.coinbase.com", true},
        {"https://proxy.example:8443/kraken", true},
        {"http://127.0.0.1:18200", true},
        {"http://localhost:18200", true},
        {"http://[::1]:18200", true},
        {"http://api.coinbase.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://127.1.2.3:80", true},
        {"http://128.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://api.kraken.com/?x=1", false},
        // What libcurl reaches is the host after the user information.
        {"http://127.0.0.1:1@10.9.9.9", false},
        {"http://127.0.0.1@10.9.9.9/", false},
        {"http://localhost:x@10.9.9.9:18200", false},
        {"http://[::1]@10.9.9.9", false},
        {"http://10.9.9.9#@127.0.0.1", false},
        {"http://10.9.9.9?@127.0.0.1", false},
        // and no user information at all, on any host
        {"https://user:secret@api.coinbase.com", false},
        {"http://user@127.0.0.1:18200", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(AcceptableExchangeUrl(c.url, error), c.accepted) << c.url << ": " << error;
        EXPECT_EQ(error.empty(), c.accepted) << c.url;
    }
}

TEST(ExchangeHttp, AUserNameOrPasswordIsRefusedWithoutRepeatingIt) {
    std::string error;
    EXPECT_FALSE(AcceptableExchangeUrl("https://trader:hunter2@api.kraken.com", error));
    EXPECT_NE(error.find("user name or password"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_FALSE(AcceptableExchangeUrl("https://trader:hunter2@example.com/feed.rss", error, true));
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

// The proxy variables of the test's environment, replaced for one test.
class ProxyEnvironment {
  public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value == nullptr ? std::optional<std::string>()
                                                      : std::optional<std::string>(value));
            unsetenv(name);
        }
        setenv("http_proxy", proxy.c_str(), 1);
        setenv("all_proxy", proxy.c_str(), 1);
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "all_proxy",
                                             "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(ExchangeHttp, LoopbackIsReachedDirectlyWhateverProxyIsSet) {
    testing::ReplayExchange exchange;
    testing::ReplayExchange proxy;  // would answer 404 for anything it is asked
    exchange.Answer("/v2/ticker", {200, R"({"price":"1"})"});
    const ProxyEnvironment environment(proxy.Base());
    CurlExchangeHttp http;
    for (const std::string& host : {std::string("127.0.0.1"), std::string("localhost")}) {
        const std::string url =
            exchange.Base().replace(7, std::string("127.0.0.1").size(), host) + "/v2/ticker";
        const ExchangeReply reply = http.Get(url, 2000);
        EXPECT_EQ(reply.status, 200) << url << " " << reply.error;
        EXPECT_EQ(reply.body, R"({"price":"1"})") << url;
    }
    EXPECT_EQ(exchange.Requests("/v2/ticker"), 2);
    EXPECT_EQ(proxy.AllRequests(), 0);
}

TEST(ExchangeHttp, ARedirectIsAnAnswerNotAnotherFetch) {
    testing::ReplayExchange target;
    target.Answer("/v2/ticker", {200, R"({"price":"2"})"});
    httplib::Server moved;
    moved.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", target.Base() + "/v2/ticker");
    });
    const int port = moved.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { moved.listen_after_bind(); });
    while (!moved.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CurlExchangeHttp http;
    const ExchangeReply reply =
        http.Get("http://127.0.0.1:" + std::to_string(port) + "/v2/ticker", 2000);
    moved.stop();
    serving.join();
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(target.AllRequests(), 0);
}

TEST(ExchangeHttp, CurlGivesStatusBodyRetryAfterAndTimesOut) {
    testing::ReplayExchange exchange;
    exchange.Answer("/busy", {429, R"({"message":"slow down"})", "30", 0});
    exchange.Answer("/stuck", {200, "{}", "", 5000});
    CurlExchangeHttp http;

    const ExchangeReply busy = http.Get(exchange.Base() + "/busy", 2000);
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.body, R"({"message":"slow down"})");
    EXPECT_EQ(busy.retryAfter, "30");

    const auto started = std::chrono::steady_clock::now();
    const ExchangeReply stuck = http.Get(exchange.Base() + "/stuck", 300);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(stuck.status, 0);
    EXPECT_NE(stuck.error.find("timed out"), std::string::npos) << stuck.error;
    EXPECT_LT(waited, std::chrono::milliseconds(3000));

    const ExchangeReply refused = http.Get("http://127.0.0.1:1/", 2000);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

}  // namespace
}  // namespace pricelet::feed
