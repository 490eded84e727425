// The yen rates and the news flash: both read the newest per-minute document of
// the news server.
#include <algorithm>

#include "app/guarded_call.h"
#include "market/minute_document_search.h"
#include "market/news_document.h"
#include "market/news_flash.h"
#include "market/rate_document.h"
#include "market/server_paths.h"
#include "window/price_watch.h"

namespace pricelet {

namespace {
// Least time between two unforced rate refreshes.
constexpr std::uint32_t kRateSpacingMs = 5000;
constexpr const char* kNewsBalloonTitle = "ビットコイン速報(クリックでブラウザ一覧表示)";
constexpr int kNewsBalloonTimeoutMs = 30000;
}  // namespace

FetchResult PriceWatch::Download(const std::string& url) {
    // Outside a running handler's scope, a single download gets the whole handler budget.
    const std::uint32_t left = fetchBudget ? fetchBudget->RemainingMs() : kHandlerFetchBudgetMs;
    if (left == 0) {
        // A spent budget answers unreachable with no body and asks no server.
        return {{}, FetchOutcome::kUnreachable};
    }
    // The timeout is the smaller of what is left and the transfer limit.
    return http.Fetch(url, std::min<long>(left, kHttpTransferTimeoutMs));
}

std::string PriceWatch::FetchNewestMinuteDocument(const std::string& pathPrefix) {
    // Every probe of the search goes through Download, so all of them share one budget.
    return NewestMinuteDocument([this](const std::string& url) { return Download(url); },
                                endpoints.newsBase, pathPrefix, clock.NowSeconds());
}

bool PriceWatch::RefreshCurrencyRates(bool force) {
    const FetchBudgetScope budget(fetchBudget, clock);
    const std::uint32_t tick = clock.TickMs();
    if (!lastRateRefreshTick) {
        lastRateRefreshTick = tick;
    }
    // The unsigned difference survives tick wrap; last 10000 and tick 13000 give 3000, under 5000,
    // so no refresh.
    if (!force && static_cast<std::uint32_t>(tick - *lastRateRefreshTick) < kRateSpacingMs) {
        return false;
    }
    // Stamped before the download, so a failed one also waits out the spacing.
    lastRateRefreshTick = tick;
    // Cleared first: a failed refresh leaves no rates rather than the old ones.
    currencyRates.clear();
    const std::string text =
        FetchNewestMinuteDocument(std::string(server_paths::kRateDocumentPrefix));
    if (text.empty()) {
        return false;
    }
    RateTable rates;
    if (!ParseRateDocument(text, rates)) {
        return false;
    }
    currencyRates = std::move(rates);
    return true;
}

bool PriceWatch::CheckNews() {
    const FetchBudgetScope budget(fetchBudget, clock);
    return RunGuarded([this] { return CheckNewsUnguarded(); },
                      [this](const std::string& failure) {
                          ReportError(failure);
                          // Stamping after a failure makes the next check wait a full period.
                          jobs.news.Stamp();
                          return false;
                      });
}

bool PriceWatch::CheckNewsUnguarded() {
    const std::string body =
        FetchNewestMinuteDocument(std::string(server_paths::kNewsDocumentPrefix));
    const std::optional<std::vector<NewsItem>> items = ParseNewsDocument(body);
    // An unreadable document counts as failure but still restarts the period.
    if (!items) {
        jobs.news.Stamp();
        return false;
    }

    std::optional<NewsFlash> flash = NewsFlashOf(*items, knownNews);
    if (!flash) {
        jobs.news.Stamp();
        return true;
    }
    if (switches.balloonForNews) {
        balloonAction = kBalloonOpenNewsList;
        trayIcon.ShowBalloon(kNewsBalloonTitle, flash->text, kNewsBalloonTimeoutMs,
                             kIconBalloonNews);
    }
    // Replaced whether or not the balloon was shown.
    knownNews = std::move(flash->known);
    jobs.news.Stamp();
    return true;
}

}  // namespace pricelet
