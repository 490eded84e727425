/*
 * Tests how a ticker address is matched to one of the three price services, and how each service's
 * JSON document yields a price and a quote time. RecogniseTicker compares the address with the
 * hosts in an Endpoints value. ReadTickerPrice and ReadTickerQuoteTime then take the service it
 * chose and a parsed picojson document, and give std::nullopt when the expected path or value kind
 * is absent. Documents come from fixture files or inline JSON, both wrapped in
 * testing::TestDocument.
 */
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdint>
#include <optional>

#include "market/ticker.h"
#include "support/test_document.h"

namespace pricelet {
namespace {

// Only the MtGox host carries a port, 81. This lets the cases check that a configured port must be
// matched, and that where none is configured the http default applies.
Endpoints Hosts() {
    Endpoints endpoints;
    endpoints.mtGoxHost = "gox.test:81";
    endpoints.btcChinaHost = "btcc.test";
    endpoints.coinDeskHost = "desk.test";
    return endpoints;
}

struct RecogniseCase {
    const char* url;
    TickerService service;
};

void PrintTo(const RecogniseCase& c, std::ostream* out) {
    *out << c.url;
}

class RecogniseTickerTest : public ::testing::TestWithParam<RecogniseCase> {};

TEST_P(RecogniseTickerTest, ByHostAndPath) {
    EXPECT_EQ(RecogniseTicker(GetParam().url, Hosts()), GetParam().service) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecogniseTickerTest,
    ::testing::Values(
        RecogniseCase{"http://gox.test:81/api/2/BTCUSD/money/ticker", TickerService::kMtGox},
        RecogniseCase{"http://btcc.test/data/ticker?market=btccny", TickerService::kBtcChina},
        RecogniseCase{"http://desk.test/v1/bpi/currentprice/EUR.json", TickerService::kCoinDesk},
        // The address's own host decides, not a service's name elsewhere in it.
        RecogniseCase{"http://desk.test/v1/bpi/currentprice/?via=http://gox.test:81/api/",
                      TickerService::kCoinDesk},
        RecogniseCase{"http://elsewhere.test:81/?via=http://gox.test:81/api/",
                      TickerService::kNone},
        RecogniseCase{"http://10.0.0.1:6379/x#http://btcc.test/data/", TickerService::kNone},
        RecogniseCase{"http://gox.test:81@10.0.0.1/api/x", TickerService::kNone},
        RecogniseCase{"http://user@gox.test:81/api/x", TickerService::kNone},
        RecogniseCase{"http://gox.test:81.elsewhere.test/api/x", TickerService::kNone},
        // Only the configured scheme and port.
        RecogniseCase{"https://btcc.test/data/ticker?market=btccny", TickerService::kNone},
        RecogniseCase{"ftp://gox.test:81/api/x", TickerService::kNone},
        RecogniseCase{"http://btcc.test:8080/data/ticker", TickerService::kNone},
        RecogniseCase{"http://gox.test:82/api/x", TickerService::kNone},
        RecogniseCase{"http://btcc.test:80/data/ticker", TickerService::kBtcChina},
        RecogniseCase{"http://gox.test/api/2/BTCUSD/money/ticker", TickerService::kNone},
        RecogniseCase{"http://GOX.test:81/api/x", TickerService::kNone},
        RecogniseCase{"gox.test:81/api/x", TickerService::kNone},
        RecogniseCase{"http://btcc.test/api/ticker", TickerService::kNone},
        RecogniseCase{"http://elsewhere.test/v1/bpi/currentprice/", TickerService::kNone},
        RecogniseCase{"", TickerService::kNone}));

// An expected price of std::nullopt means the reader must refuse the document.
struct PriceCase {
    const char* name;
    TickerService service;
    testing::TestDocument document;
    std::optional<double> price;
};

class ReadTickerPriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ReadTickerPriceTest, ReadsThePriceOnlyFromTheRightKindOfValue) {
    const PriceCase& c = GetParam();
    picojson::value document;
    // picojson::parse returns an error message that is empty on success, so a document that fails
    // to parse stops the case before the reader is judged.
    ASSERT_TRUE(picojson::parse(document, c.document.Text()).empty()) << c.document.Label();
    EXPECT_EQ(ReadTickerPrice(c.service, document), c.price);
}

constexpr TickerService kGox = TickerService::kMtGox;
constexpr TickerService kBtcc = TickerService::kBtcChina;
constexpr TickerService kDesk = TickerService::kCoinDesk;
using testing::FixtureFile;

// Each service reads one path and one value kind only. MtGox needs result to be exactly "success"
// and data.last.value to be a string. BtcChina parses ticker.last from its leading number, so
// blanks before it and a currency after it are allowed; text with no number gives 0, and a
// non-finite result is refused. CoinDesk needs bpi.USD.rate_float as a number. The last argument
// turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTickerPriceTest,
    ::testing::Values(
        PriceCase{"GoxSuccess", kGox, FixtureFile("ticker_mtgox/success.json"), 156.7},
        PriceCase{"GoxNotSuccess", kGox, FixtureFile("ticker_mtgox/error.json"), std::nullopt},
        PriceCase{"GoxSuccessInOtherCase", kGox,
                  R"({"result":"Success","data":{"last":{"value":"156.7"}}})", std::nullopt},
        PriceCase{"GoxResultMissing", kGox, R"({"data":{"last":{"value":"156.7"}}})", std::nullopt},
        PriceCase{"GoxValueIsANumber", kGox, FixtureFile("ticker_mtgox/number_value.json"),
                  std::nullopt},
        PriceCase{"GoxLastIsAString", kGox, R"({"result":"success","data":{"last":"156.7"}})",
                  std::nullopt},
        PriceCase{"BtccWithCurrencyAfterNumber", kBtcc,
                  FixtureFile("ticker_btcchina/with_currency.json"), 345.10},
        PriceCase{"BtccLeadingBlanks", kBtcc, FixtureFile("ticker_btcchina/leading_blanks.json"),
                  123.5},
        // Text with no number is read as 0, like the C library does.
        PriceCase{"BtccNoNumber", kBtcc, R"({"ticker":{"last":"n/a"}})", 0.0},
        PriceCase{"BtccNotFinite", kBtcc, FixtureFile("ticker_btcchina/not_finite.json"),
                  std::nullopt},
        PriceCase{"BtccTickerMissing", kBtcc, R"({"last":"345.1"})", std::nullopt},
        PriceCase{"BtccArrayTopLevel", kBtcc, R"([{"ticker":{"last":"345.1"}}])", std::nullopt},
        PriceCase{"DeskUsdWhateverElse", kDesk, FixtureFile("ticker_coindesk/usd_and_eur.json"),
                  99009.2596},
        PriceCase{"DeskEuroOnly", kDesk, R"({"bpi":{"EUR":{"rate_float":1.5}}})", std::nullopt},
        PriceCase{"DeskRateIsAString", kDesk, FixtureFile("ticker_coindesk/rate_string.json"),
                  std::nullopt},
        PriceCase{"DeskRateIsNull", kDesk, R"({"bpi":{"USD":{"rate_float":null}}})", std::nullopt},
        PriceCase{"NoService", TickerService::kNone, R"({"ticker":{"last":"1"}})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuoteTimeCase {
    const char* name;
    TickerService service;
    testing::TestDocument document;
    std::optional<std::int64_t> quotedAt;
};

class ReadTickerQuoteTimeTest : public ::testing::TestWithParam<QuoteTimeCase> {};

TEST_P(ReadTickerQuoteTimeTest, ReadsEachServicesOwnTimeOrNone) {
    const QuoteTimeCase& c = GetParam();
    picojson::value document;
    ASSERT_TRUE(picojson::parse(document, c.document.Text()).empty()) << c.document.Label();
    EXPECT_EQ(ReadTickerQuoteTime(c.service, document), c.quotedAt) << c.document.Label();
}

// Every time comes out in whole seconds. MtGox's data.now is a digit string of microseconds, so
// 1366876063016195 becomes 1366876063; a number, a sign or a string too long is refused.
// BtcChina's ticker.date must be a number other than 0 and not enormous. CoinDesk is read only
// from time.updatedISO, and an unreadable or too early value is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTickerQuoteTimeTest,
    ::testing::Values(
        // 2013-04-25 07:47:43.016195 UTC, in microseconds.
        QuoteTimeCase{"GoxNow", kGox, FixtureFile("ticker_mtgox/quoted_now.json"), 1366876063},
        QuoteTimeCase{"GoxWithoutNow", kGox, FixtureFile("ticker_mtgox/success.json"),
                      std::nullopt},
        QuoteTimeCase{"GoxNowIsANumber", kGox,
                      R"({"result":"success","data":{"now":1366876063016195}})", std::nullopt},
        QuoteTimeCase{"GoxNowNotDigits", kGox,
                      R"({"result":"success","data":{"now":"-1366876063016195"}})", std::nullopt},
        QuoteTimeCase{"GoxNowTooLong", kGox,
                      R"({"result":"success","data":{"now":"99999999999999999999999"}})",
                      std::nullopt},
        QuoteTimeCase{"BtccDate", kBtcc, FixtureFile("ticker_btcchina/dated.json"), 1396412995},
        QuoteTimeCase{"BtccWithoutDate", kBtcc, FixtureFile("ticker_btcchina/with_currency.json"),
                      std::nullopt},
        QuoteTimeCase{"BtccDateIsAString", kBtcc, R"({"ticker":{"date":"1396412995"}})",
                      std::nullopt},
        QuoteTimeCase{"BtccDateZero", kBtcc, R"({"ticker":{"date":0}})", std::nullopt},
        QuoteTimeCase{"BtccDateHuge", kBtcc, R"({"ticker":{"date":1e300}})", std::nullopt},
        QuoteTimeCase{"DeskUpdatedIso", kDesk, FixtureFile("ticker_coindesk/updated_iso.json"),
                      1736169485},
        QuoteTimeCase{"DeskWithoutTime", kDesk, FixtureFile("ticker_coindesk/usd_and_eur.json"),
                      std::nullopt},
        QuoteTimeCase{"DeskOnlyTheEnglishTime", kDesk,
                      R"({"time":{"updated":"Jan 6, 2025 13:18:05 UTC"}})", std::nullopt},
        QuoteTimeCase{"DeskIsoUnreadable", kDesk, R"({"time":{"updatedISO":"yesterday"}})",
                      std::nullopt},
        QuoteTimeCase{"DeskBeforeBitcoin", kDesk,
                      R"({"time":{"updatedISO":"2008-12-31T00:00:00+00:00"}})", std::nullopt},
        QuoteTimeCase{"NoService", TickerService::kNone, R"({"ticker":{"date":1396412995}})",
                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pricelet
