// The tooltip says how old the price is once it has grown old: by the time the
// ticker quoted it, or by the last answer when the ticker stops answering.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/watch_fixture.h"

namespace pricelet {
namespace {

using testing::TrayRequest;
using testing::WatchFixture;

constexpr const char* kPriceLines = "Pricelet\n101.25$\n(10,125.00円)";

struct AgeCase {
    const char* name;
    double intervalSeconds;
    // How long before the answer the ticker says it quoted; none: it says nothing.
    std::optional<std::int64_t> quotedBefore;
    const char* afterAnswer;  // the age line right after the answer, "" for none
    std::uint32_t failsAfterMs;
    const char* afterFailure;  // the age line after a failed update then
};

class KeptPriceAgeTest : public WatchFixture, public ::testing::WithParamInterface<AgeCase> {
  protected:
    // A dollar market with its yen figure: the tooltip's three price lines.
    void DollarMarketWithYen() {
        watch().AddTrayIcon();
        EditMarket([&](MarketDescription& m) {
            m.format.currencyUnit = "$";
            m.format.priceDecimals = 2;
            m.currency = "usd";
            m.homeCurrency = "jpy";
        });
        ServeRates();
        ASSERT_TRUE(watch().RefreshCurrencyRates(true));
        UseBtcChinaTicker();
    }
    // The rates of the present minute, which a successful update reads.
    void ServeRates() { server.Serve(RatePath(0), R"({"usd":0.01,"cny":0.05})"); }
    void ServeQuote(const std::string& last, std::optional<std::int64_t> quotedAt) {
        const std::string date =
            quotedAt ? R"(,"date":)" + std::to_string(*quotedAt) : std::string();
        server.Serve(kTickerPath, R"({"ticker":{"last":")" + last + "\"" + date + "}}");
    }
    static std::string Tip(const std::string& lines, const std::string& age) {
        return age.empty() ? lines : lines + "\n" + age;
    }
};

TEST_P(KeptPriceAgeTest, AFailedUpdateShowsTheAgeAndAFreshAnswerClearsIt) {
    const AgeCase& c = GetParam();
    DollarMarketWithYen();
    ASSERT_TRUE(watch().SetIntervalSeconds(c.intervalSeconds));
    ServeQuote("101.25", c.quotedBefore
                             ? std::optional<std::int64_t>(clock.NowSeconds() - *c.quotedBefore)
                             : std::nullopt);
    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.ShownTip(), Tip(kPriceLines, c.afterAnswer));
    EXPECT_EQ(watch().PriceAgeText(), c.afterAnswer);

    // The ticker stops answering: the price stays, and only the age line moves.
    server.Remove(kTickerPath);
    clock.Advance(c.failsAfterMs);
    const int picturesBefore = static_cast<int>(tray.Of(TrayRequest::kSetIcon).size());
    EXPECT_FALSE(watch().Update());
    EXPECT_EQ(watch().Price(), 101.25);
    EXPECT_EQ(tray.ShownTip(), Tip(kPriceLines, c.afterFailure));
    EXPECT_EQ(watch().PriceAgeText(), c.afterFailure);
    EXPECT_EQ(static_cast<int>(tray.Of(TrayRequest::kSetIcon).size()), picturesBefore);
    EXPECT_TRUE(tray.Of(TrayRequest::kBalloon).empty());

    // A fresh answer is a fresh price again.
    ServeRates();
    ServeQuote("101.25", clock.NowSeconds());
    ASSERT_TRUE(watch().Update());
    EXPECT_EQ(tray.ShownTip(), kPriceLines);
    EXPECT_EQ(watch().PriceAgeText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptPriceAgeTest,
    ::testing::Values(
        AgeCase{"WithinFiveMinutesNothing", 60, 2, "", 298000, ""},
        AgeCase{"PastFiveMinutesTheAge", 60, 2, "", 360000, "(6分前の価格)"},
        // The quote's own time is older than the answer: it counts.
        AgeCase{"FromTheQuoteTimeWhenOlder", 60, 100, "", 250000, "(5分前の価格)"},
        AgeCase{"WithoutAQuoteTimeFromTheAnswer", 60, std::nullopt, "", 360000, "(6分前の価格)"},
        // A quote time ahead of the machine's clock: the answer counts.
        AgeCase{"QuoteTimeInTheFuture", 60, -3600, "", 360000, "(6分前の価格)"},
        AgeCase{"LongIntervalsWaitThreeOfThem", 600, 2, "", 1700000, ""},
        AgeCase{"LongIntervalsThenTheAge", 600, 2, "", 1900000, "(31分前の価格)"},
        // A quote that stopped long ago says so at once, and grows older.
        AgeCase{"AnOldQuoteAtOnce", 60, 7200, "(2時間前の価格)", 3600000, "(3時間前の価格)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchFixture, NoAgeBeforeTheFirstPriceOfTheRun) {
    watch().AddTrayIcon();
    watch().RestoreSaved(100.0, {});
    UseBtcChinaTicker();  // nothing served: 404
    clock.Advance(3600000);
    EXPECT_FALSE(watch().Update());
    EXPECT_TRUE(tray.Of(TrayRequest::kSetTip).empty());
    EXPECT_EQ(watch().PriceAgeText(), "");
}

}  // namespace
}  // namespace pricelet
