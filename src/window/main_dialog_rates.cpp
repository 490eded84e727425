// The yen rates and the news flash: both read the newest per-minute document of
// the news server.
#include <algorithm>

#include "app/guarded_call.h"
#include "common/text.h"
#include "market/minute_time.h"
#include "market/news_document.h"
#include "market/rate_document.h"
#include "window/main_dialog.h"

namespace pricelet {

namespace {
// Non-forced rate refreshes run at most once in this many milliseconds.
constexpr std::uint32_t kRateSpacingMs = 5000;
constexpr const char* kRateDocumentPath = "/json/currency_history_jpy_1m_";
constexpr const char* kNewsDocumentPath = "/json/recent_quicknews_new_10_ja_jpy_";
constexpr const char* kNewsBalloonTitle = "ビットコイン速報(クリックでブラウザ一覧表示)";
constexpr int kNewsBalloonTimeoutMs = 30000;
constexpr std::size_t kNewsItemMaxChars = 240;
}  // namespace

// Each download gets the time left in the open FetchBudgetScope, or the whole handler budget when
// none is open, capped per transfer by kHttpTransferTimeoutMs. A spent budget gives kUnreachable
// without sending any request.
FetchResult MainDialog::Download(const std::string& url) {
    const std::uint32_t left = fetchBudget ? fetchBudget->RemainingMs() : kHandlerFetchBudgetMs;
    if (left == 0) {
        return {{}, FetchOutcome::kUnreachable};
    }
    return http.Fetch(url, std::min<long>(left, kHttpTransferTimeoutMs));
}

// Walks back from the current minute, one minute at a time, over at most kMinuteDocumentsSearched
// documents and returns the first that exists. Any other outcome tries the minute before, but an
// unreachable server ends the search at once. An empty string means none was found.
std::string MainDialog::FetchNewestMinuteDocument(const std::string& pathPrefix) {
    const std::int64_t now = clock.NowSeconds();
    for (int back = 0; back < kMinuteDocumentsSearched; ++back) {
        const std::string url =
            endpoints.newsBase + pathPrefix + std::to_string(MinuteTime(now, back)) + ".js";
        FetchResult fetched = Download(url);
        if (fetched.outcome == FetchOutcome::kDocument) {
            return std::move(fetched.body);
        }
        if (fetched.outcome == FetchOutcome::kUnreachable) {
            break;
        }
    }
    return {};
}

bool MainDialog::RefreshCurrencyRates(bool force) {
    const FetchBudgetScope budget(fetchBudget, clock);
    const std::uint32_t tick = clock.TickMs();
    // The first call only sets the mark, so it too is held back by the spacing unless forced.
    if (!lastRateRefreshTick) {
        lastRateRefreshTick = tick;
    }
    // The unsigned difference stays right across the tick counter's wraparound. For example, a
    // mark of 0xFFFFF000 and a tick of 0x388 give 0x1388, which is 5000 ms: not below the spacing,
    // so the refresh runs.
    if (!force && static_cast<std::uint32_t>(tick - *lastRateRefreshTick) < kRateSpacingMs) {
        return false;
    }
    lastRateRefreshTick = tick;
    // The rates are cleared before the fetch, so a failed fetch or parse leaves them empty rather
    // than stale.
    currencyRates.clear();
    const std::string text = FetchNewestMinuteDocument(kRateDocumentPath);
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

bool MainDialog::CheckNews() {
    const FetchBudgetScope budget(fetchBudget, clock);
    // A failure inside the check is reported, and the job is stamped on every path, so its
    // schedule moves on.
    return RunGuarded([this] { return CheckNewsUnguarded(); },
                      [this](const std::string& failure) {
                          ReportError(failure);
                          newsJob.Stamp();
                          return false;
                      });
}

bool MainDialog::CheckNewsUnguarded() {
    const std::string body = FetchNewestMinuteDocument(kNewsDocumentPath);
    const std::optional<std::vector<NewsItem>> items = ParseNewsDocument(body);
    if (!items) {
        newsJob.Stamp();
        return false;
    }

    // Date to title; of two items with one date, the later in the document wins.
    std::unordered_map<std::string, std::string> found;
    // These pointers into the map's keys stay valid while more are inserted, because rehashing an
    // unordered_map does not move its elements.
    std::vector<const std::string*> order;  // each date once, in document order
    for (const NewsItem& item : *items) {
        const auto [at, inserted] = found.insert_or_assign(item.date, item.title);
        if (inserted) {
            order.push_back(&at->first);
        }
    }

    // The first new item of the document is shown in full, the others counted.
    std::string text;
    int others = 0;
    for (const std::string* date : order) {
        // Dates known from the last check are skipped. Only the first unknown date in document
        // order is shown; each further one adds to the count.
        if (knownNews.count(*date) != 0) {
            continue;
        }
        if (text.empty()) {
            text = *date + "\n" + found.at(*date) + "\r\n";
        } else {
            ++others;
        }
    }
    if (text.empty()) {
        newsJob.Stamp();
        return true;
    }
    if (Utf8Length(text) > kNewsItemMaxChars) {
        text = Utf8Prefix(text, kNewsItemMaxChars) + "...";
    }
    if (others > 0) {
        text += "その他 新着" + std::to_string(others) + "件";
    }
    // With news balloons off, nothing is shown, but the items still become known below.
    if (balloonForNews) {
        balloonAction = kBalloonOpenNewsList;
        trayIcon.ShowBalloon(kNewsBalloonTitle, text, kNewsBalloonTimeoutMs, kIconBalloonNews);
    }
    // The document's dates replace the known set, so a date that drops out and later comes back
    // counts as new again.
    knownNews = std::move(found);
    newsJob.Stamp();
    return true;
}

}  // namespace pricelet
