#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "market/fetch_budget.h"
#include "support/engine_fixture.h"
#include "support/raw_socket_server.h"

namespace pricelet {
namespace {

using testing::EngineFixture;

// Every download the engine makes blocks the user-interface thread. Here each
// one takes the longest a single download may take, on the test's clock, and
// then gets the server's answer (a 404 for the rate documents).
class SlowServerTest : public EngineFixture {
  protected:
    SlowServerTest() {
        http.before = [this](const std::string&) {
            ++fetches;
            clock.Advance(kHttpTransferTimeoutMs);
        };
    }
    std::uint32_t Elapsed(std::uint32_t since) const { return clock.tick - since; }

    int fetches = 0;
};

// A page completion used to chain twenty-one downloads (ten rate documents, the
// ticker, ten again): over five minutes of a frozen tray.
TEST_F(SlowServerTest, PageCompletionHoldsTheUserInterfaceNoLongerThanItsBudget) {
    UseBtcChinaTicker();
    ServeLast("42");
    const std::uint32_t start = clock.tick;
    dialog->OnDocumentComplete(MainPage());
    // The last download may start just before the budget is spent.
    EXPECT_LE(Elapsed(start), kHandlerFetchBudgetMs + kHttpTransferTimeoutMs)
        << fetches << " downloads";
}

TEST_F(SlowServerTest, NewsCheckHoldsTheUserInterfaceNoLongerThanItsBudget) {
    const std::uint32_t start = clock.tick;
    watch().CheckNews();
    EXPECT_LE(Elapsed(start), kHandlerFetchBudgetMs + kHttpTransferTimeoutMs)
        << fetches << " downloads";
}

TEST_F(SlowServerTest, EachHandlerHasABudgetOfItsOwn) {
    UseBtcChinaTicker();
    ServeLast("42");
    dialog->OnDocumentComplete(MainPage());
    // The next handler starts afresh: the ticker is asked again.
    server.ClearLog();
    EXPECT_TRUE(watch().Update());
    EXPECT_EQ(server.Requests(kTickerPath), 1);
}

// Servers that never answer: each download runs into its time limit, which is
// never more than what is left of the handler's budget.
TEST_F(EngineFixture, DownloadsThatTimeOutEndWithTheBudget) {
    http.answer = [this](const std::string&, long timeLimitMs) {
        clock.Advance(static_cast<std::uint32_t>(timeLimitMs));
        return FetchResult{{}, FetchOutcome::kUnreachable};
    };
    UseBtcChinaTicker();
    const std::uint32_t start = clock.tick;
    dialog->OnDocumentComplete(MainPage());
    EXPECT_EQ(clock.tick - start, kHandlerFetchBudgetMs);
    // The first rate document times out, which ends that search; the ticker gets
    // what is left.
    EXPECT_EQ(http.timeLimits,
              (std::vector<long>{kHttpTransferTimeoutMs, static_cast<long>(kHandlerFetchBudgetMs) -
                                                             kHttpTransferTimeoutMs}));
}

// A news server that refuses connections will refuse the older minutes too.
TEST_F(EngineFixture, MinuteSearchEndsAtTheFirstRefusedConnection) {
    int closedPort = 0;
    {
        const testing::RawSocketServer gone;
        closedPort = gone.Port();
    }
    int newsFetches = 0;
    const std::string refusing = "http://127.0.0.1:" + std::to_string(closedPort);
    http.before = [&](const std::string& url) { newsFetches += url.starts_with(refusing) ? 1 : 0; };
    Endpoints refusingNews = endpoints;
    refusingNews.newsBase = refusing;
    dialog = std::make_unique<MainDialog>(
        MainDialogPorts{page, tray, window, clock, http, browser, desktop}, refusingNews);
    EXPECT_FALSE(watch().RefreshCurrencyRates(true));
    EXPECT_EQ(newsFetches, 1);
    newsFetches = 0;
    EXPECT_FALSE(watch().CheckNews());
    EXPECT_EQ(newsFetches, 1);
}

}  // namespace
}  // namespace pricelet
