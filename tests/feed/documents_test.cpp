// The documents the program reads, parsed the way the program parses them.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdlib>
#include <set>
#include <string>

#include "content/feed_content.h"
#include "market/server_paths.h"
#include "running_feed.h"
#include "served_paths.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

using testing::MarketListPath;
using testing::ReleaseNotesPath;
using testing::RunningFeed;
using testing::SoftwareFolderPath;

picojson::value Parse(const std::string& body) {
    picojson::value value;
    const std::string error = picojson::parse(value, body);
    EXPECT_EQ(error, "") << body.substr(0, 200);
    return value;
}

// Walks members by name; fails the test at the first one that is missing or of
// the wrong kind.
const picojson::value& At(const picojson::value& value, const std::string& name) {
    static const picojson::value kNull;
    if (!value.is<picojson::object>()) {
        ADD_FAILURE() << "not an object where '" << name << "' was expected";
        return kNull;
    }
    const auto& object = value.get<picojson::object>();
    const auto found = object.find(name);
    if (found == object.end()) {
        ADD_FAILURE() << "no member '" << name << "'";
        return kNull;
    }
    return found->second;
}

class DocumentsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(feed.Started()) << feed.Error(); }
    std::int64_t CurrentMinute() const { return MinuteStart(feed.Clock().NowMicros() / 1000000); }

    RunningFeed feed;
};

TEST_F(DocumentsTest, MarketListNamesEveryPageAndTheDefault) {
    const auto reply = feed.Get(Role::kVendor, MarketListPath());
    ASSERT_EQ(reply.status, 200);
    const picojson::value list = Parse(reply.body);
    ASSERT_TRUE(list.is<picojson::object>());
    const auto& members = list.get<picojson::object>();
    EXPECT_GE(members.size(), 4u);
    bool hasDefault = false;
    for (const auto& [key, page] : members) {
        ASSERT_TRUE(page.is<std::string>()) << key;
        hasDefault |= page.get<std::string>() == "cdbpi_btcusd_1501.php";
        EXPECT_EQ(feed.Get(Role::kVendor, SoftwareFolderPath(page.get<std::string>())).status, 200)
            << page.get<std::string>();
    }
    EXPECT_TRUE(hasDefault);
}

struct TickerCase {
    Role role;
    std::string path;
    std::vector<std::string> pricePath;  // members down to the price
    bool priceIsString;
};

class TickerTest : public DocumentsTest, public ::testing::WithParamInterface<TickerCase> {};

TEST_P(TickerTest, PriceSitsWhereTheProgramLooks) {
    const TickerCase& c = GetParam();
    const auto reply = feed.Get(c.role, c.path);
    ASSERT_EQ(reply.status, 200) << c.path;
    const picojson::value doc = Parse(reply.body);
    if (c.role == Role::kMtGox) {
        ASSERT_TRUE(At(doc, "result").is<std::string>());
        EXPECT_EQ(At(doc, "result").get<std::string>(), "success");
    }
    const picojson::value* at = &doc;
    for (const std::string& name : c.pricePath) {
        at = &At(*at, name);
    }
    double price = 0;
    if (c.priceIsString) {
        ASSERT_TRUE(at->is<std::string>());
        char* end = nullptr;
        price = std::strtod(at->get<std::string>().c_str(), &end);
        EXPECT_EQ(*end, '\0') << "the whole text is the number: " << at->get<std::string>();
    } else {
        ASSERT_TRUE(at->is<double>());
        price = at->get<double>();
    }
    EXPECT_GT(price, 1000.0);
    EXPECT_LT(price, 100'000'000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Services, TickerTest,
    ::testing::Values(
        TickerCase{Role::kMtGox, "/api/2/BTCUSD/money/ticker", {"data", "last", "value"}, true},
        TickerCase{Role::kMtGox, "/api/2/BTCJPY/money/ticker", {"data", "last", "value"}, true},
        TickerCase{Role::kBtcChina, "/data/ticker?market=btccny", {"ticker", "last"}, true},
        TickerCase{
            Role::kCoinDesk, "/v1/bpi/currentprice/USD.json", {"bpi", "USD", "rate_float"}, false},
        // The program reads USD whatever currency the address asks for.
        TickerCase{
            Role::kCoinDesk, "/v1/bpi/currentprice/EUR.json", {"bpi", "USD", "rate_float"}, false},
        TickerCase{
            Role::kCoinDesk, "/v1/bpi/currentprice.json", {"bpi", "GBP", "rate_float"}, false}));

TEST_F(DocumentsTest, TickersKeepTheirHistoricalMembers) {
    const picojson::value gox = Parse(feed.Get(Role::kMtGox, "/api/2/BTCUSD/money/ticker").body);
    for (const char* name : {"high", "low", "avg", "vwap", "vol", "last_local", "last_orig",
                             "last_all", "last", "buy", "sell"}) {
        const picojson::value& money = At(At(gox, "data"), name);
        for (const char* field : {"value", "value_int", "display", "display_short", "currency"}) {
            EXPECT_TRUE(At(money, field).is<std::string>()) << name << "." << field;
        }
    }
    EXPECT_EQ(At(At(At(gox, "data"), "vol"), "currency").get<std::string>(), "BTC");
    EXPECT_TRUE(At(At(gox, "data"), "now").is<std::string>());

    const picojson::value china =
        Parse(feed.Get(Role::kBtcChina, "/data/ticker?market=btccny").body);
    for (const char* name : {"high", "low", "buy", "sell", "last", "vol"}) {
        EXPECT_TRUE(At(At(china, "ticker"), name).is<std::string>()) << name;
    }
    EXPECT_TRUE(At(At(china, "ticker"), "date").is<double>());

    const picojson::value index =
        Parse(feed.Get(Role::kCoinDesk, "/v1/bpi/currentprice/USD.json").body);
    for (const char* name : {"updated", "updatedISO", "updateduk"}) {
        EXPECT_TRUE(At(At(index, "time"), name).is<std::string>()) << name;
    }
    const picojson::value& usd = At(At(index, "bpi"), "USD");
    EXPECT_EQ(At(usd, "code").get<std::string>(), "USD");
    // "rate" is the grouped display form of "rate_float".
    std::string rate = At(usd, "rate").get<std::string>();
    std::erase(rate, ',');
    EXPECT_NEAR(std::strtod(rate.c_str(), nullptr), At(usd, "rate_float").get<double>(), 0.01);
}

TEST_F(DocumentsTest, UnknownPairsAndPathsAnswerNotFound) {
    const std::vector<std::pair<Role, std::string>> cases{
        {Role::kMtGox, "/api/2/BTCXYZ/money/ticker"},
        {Role::kMtGox, "/api/2/BTCusd/money/ticker"},
        {Role::kBtcChina, "/data/ticker?market=ltcbtc"},
        {Role::kCoinDesk, "/v1/bpi/currentprice/XYZ.json"},
        {Role::kVendor, SoftwareFolderPath("no_such_market.php")},
        {Role::kVendor, ReleaseNotesPath("9.99 build 9")},
        {Role::kNews, std::string(server_paths::kRateDocumentPrefix) + ".js"},
        {Role::kNews, "/chart/json/price_history_nothing.json"},
        {Role::kVendor, "/../../etc/passwd"},
    };
    for (const auto& [role, path] : cases) {
        EXPECT_EQ(feed.Get(role, path).status, 404) << path;
    }
}

TEST_F(DocumentsTest, MinuteDocumentsExistForTheLastTenMinutesOnly) {
    const std::int64_t now = CurrentMinute();
    for (const std::string_view prefix : {FeedContent::kRatePrefix, FeedContent::kNewsPrefix}) {
        for (int i = 0; i <= 9; ++i) {
            const std::string path = std::string(prefix) + std::to_string(now - 60 * i) + ".js";
            EXPECT_EQ(feed.Get(Role::kNews, path).status, 200) << path;
        }
        // Not yet published, before the feed began, or not a minute's name.
        for (const std::string& name :
             {std::to_string(now + 60), std::to_string(now - 60 * 11), std::to_string(now + 1),
              "0" + std::to_string(now), std::to_string(now) + "x"}) {
            const std::string path = std::string(prefix) + name + ".js";
            EXPECT_EQ(feed.Get(Role::kNews, path).status, 404) << path;
        }
    }
}

TEST_F(DocumentsTest, RateDocumentHoldsUnitsPerYen) {
    const std::string path =
        std::string(FeedContent::kRatePrefix) + std::to_string(CurrentMinute()) + ".js";
    const auto reply = feed.Get(Role::kNews, path);
    ASSERT_EQ(reply.status, 200);
    const picojson::value rates = Parse(reply.body);
    ASSERT_TRUE(rates.is<picojson::object>());
    for (const auto& [code, rate] : rates.get<picojson::object>()) {
        ASSERT_TRUE(rate.is<double>()) << code;
        EXPECT_GT(rate.get<double>(), 0.0) << code;
    }
    // A dollar costs between 50 and 500 yen, a yuan between 5 and 50.
    EXPECT_GT(At(rates, "usd").get<double>(), 1.0 / 500);
    EXPECT_LT(At(rates, "usd").get<double>(), 1.0 / 50);
    EXPECT_GT(At(rates, "cny").get<double>(), 1.0 / 50);
    EXPECT_LT(At(rates, "cny").get<double>(), 1.0 / 5);
    EXPECT_TRUE(At(rates, "eur").is<double>());
}

TEST_F(DocumentsTest, NewsDocumentHasTenDatedItemsInAscii) {
    const std::string path =
        std::string(FeedContent::kNewsPrefix) + std::to_string(CurrentMinute()) + ".js";
    const auto reply = feed.Get(Role::kNews, path);
    ASSERT_EQ(reply.status, 200);
    for (const char c : reply.body) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "non-ASCII byte in the news document";
    }
    const picojson::value news = Parse(reply.body);
    ASSERT_TRUE(news.is<picojson::object>());
    std::set<std::string> dates;
    int items = 0, others = 0;
    bool japanese = false;
    for (const auto& [name, item] : news.get<picojson::object>()) {
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            ++others;
            continue;
        }
        ++items;
        ASSERT_TRUE(At(item, "Title").is<std::string>());
        ASSERT_TRUE(At(item, "Date").is<std::string>());
        dates.insert(At(item, "Date").get<std::string>());
        // The \u escapes decode to UTF-8 text with Japanese in it.
        japanese |= At(item, "Title").get<std::string>().find("\xE3") != std::string::npos;
    }
    EXPECT_EQ(items, 10);
    EXPECT_EQ(dates.size(), 10u) << "a Date is an item's identity";
    EXPECT_GE(others, 1) << "real documents carry members that are not items";
    EXPECT_TRUE(japanese);
}

TEST_F(DocumentsTest, NewItemsAppearOverTime) {
    // Items of a document an hour older are partly replaced by newer ones.
    const std::int64_t now = CurrentMinute();
    const auto datesAt = [&](std::int64_t minute) {
        std::set<std::string> dates;
        const picojson::value doc = Parse(NewsDocument(NewsDesk(feed.Prices(), 7), minute));
        for (const auto& [name, item] : doc.get<picojson::object>()) {
            if (name.find_first_not_of("0123456789") == std::string::npos) {
                dates.insert(At(item, "Date").get<std::string>());
            }
        }
        return dates;
    };
    const auto older = datesAt(now - 1800);
    const auto newer = datesAt(now);
    std::size_t fresh = 0;
    for (const auto& date : newer) {
        fresh += older.count(date) == 0;
    }
    EXPECT_GE(fresh, 3u);
    EXPECT_EQ(datesAt(now), newer) << "a minute's document does not change";
}

TEST_F(DocumentsTest, HomePriceFromRatesMatchesTheYenMarket) {
    // What the program shows as the yen figure of the dollar market (price
    // divided by the usd rate) lands near the yen market's own price.
    const std::int64_t minute = CurrentMinute();
    const picojson::value rates = Parse(RateDocument(feed.Prices(), minute));
    const double usdPrice = *feed.Prices().BtcPrice(Exchange::kCoinDesk, "usd", minute);
    const double jpyPrice = *feed.Prices().BtcPrice(Exchange::kMtGox, "jpy", minute);
    const double home = usdPrice / At(rates, "usd").get<double>();
    EXPECT_NEAR(home / jpyPrice, 1.0, 0.05);
}

TEST_F(DocumentsTest, ChartHistoryCoversTheLastDay) {
    const auto reply = feed.Get(Role::kNews, "/chart/json/price_history_cdbpi_btcusd.json");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers.find("Access-Control-Allow-Origin")->second, "*")
        << "the page reads it from the vendor server's origin";
    const picojson::value doc = Parse(reply.body);
    const auto& points = At(doc, "points").get<picojson::array>();
    ASSERT_GE(points.size(), 200u);
    const double first = points.front().get<picojson::array>()[0].get<double>();
    const double last = points.back().get<picojson::array>()[0].get<double>();
    EXPECT_NEAR((last - first) / 3600000.0, 24.0, 0.1);
    const double nowMs = static_cast<double>(feed.Clock().NowMicros() / 1000);
    EXPECT_LE(last, nowMs);
    EXPECT_GT(last, nowMs - 600000);
}

}  // namespace
}  // namespace pricelet::feed
