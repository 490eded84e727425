/*
 * Holds the fixed table of markets that pages are published for, and maps each market's ticker
 * service to its exchange and to the request path of its ticker. The table is built once, on first
 * use, through a local static, so concurrent first callers share a single initialization and every
 * caller reads the same vector. Currency codes are stored lower-case; the path builder upper-cases
 * them for two services and keeps them as stored for the third.
 */
#include "prices/markets.h"
#include "text/ascii_case.h"

namespace pricelet::feed {
namespace {

// Fields follow MarketSpec's declaration order; every row shares one set of BTC presets, and the
// first row is the default page.
std::vector<MarketSpec> BuildMarkets() {
    // Five amounts, so a kCalculatorRows below five would not compile, and a larger one leaves the
    // trailing entries empty.
    const std::array<std::string, page_ids::kCalculatorRows> btc{"0.001", "0.01", "0.1", "0.5",
                                                                 "1"};
    return {
        {"cdbpi_btcusd",
         "cdbpi_btcusd_1501.php",
         TickerService::kCoinDesk,
         "usd",
         "jpy",
         "ドル",
         2,
         "ビットコイン価格指数 BTC/USD",
         "CoinDesk BPI",
         {"10", "50", "100", "500", "1000"},
         btc,
         "100",
         "0.05"},
        {"mtgox_btcusd",
         "mtgox_btcusd_1501.php",
         TickerService::kMtGox,
         "usd",
         "jpy",
         "ドル",
         2,
         "Mt.Gox BTC/USD",
         "Mt.Gox",
         {"10", "50", "100", "500", "1000"},
         btc,
         "100",
         "0.05"},
        {"btcchina_btccny",
         "btcchina_btccny_1501.php",
         TickerService::kBtcChina,
         "cny",
         "jpy",
         "元",
         2,
         "BTC China BTC/CNY",
         "BTC China",
         {"100", "500", "1000", "5000", "10000"},
         btc,
         "1000",
         "0.05"},
        {"mtgox_btcjpy",
         "mtgox_btcjpy_1501.php",
         TickerService::kMtGox,
         "jpy",
         "jpy",
         "円",
         0,
         "Mt.Gox BTC/JPY",
         "Mt.Gox",
         {"1000", "5000", "10000", "50000", "100000"},
         btc,
         "10000",
         "0.05"},
    };
}

}  // namespace

const std::vector<MarketSpec>& Markets() {
    static const std::vector<MarketSpec> markets = BuildMarkets();
    return markets;
}

Exchange ExchangeOf(TickerService service) {
    switch (service) {
        case TickerService::kMtGox:
            return Exchange::kMtGox;
        case TickerService::kBtcChina:
            return Exchange::kBtcChina;
        case TickerService::kCoinDesk:
            return Exchange::kCoinDesk;
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return Exchange::kIndex;
}

std::string TickerPathOf(const MarketSpec& market) {
    switch (market.service) {
        case TickerService::kMtGox:
            // For a market quoting "usd" this gives /api/2/BTCUSD/money/ticker.
            return "/api/2/BTC" + Upper(market.currency) + "/money/ticker";
        case TickerService::kBtcChina:
            return "/data/ticker?market=btc" + market.currency;
        case TickerService::kCoinDesk:
            return "/v1/bpi/currentprice/" + Upper(market.currency) + ".json";
    }
    // Reached only for a service value outside the enumerators.
    return "/";
}

}  // namespace pricelet::feed
