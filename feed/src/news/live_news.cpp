/*
 * Polls a list of feed URLs, each on its own PollSchedule, and merges the last good headlines of
 * all of them into numbered items. Start runs a thread that calls PollDue about once a second
 * until Stop, and pollMutex keeps a direct PollDue call from overlapping it. mutex guards the
 * sources that PollDue writes and Latest reads, but it is released for each HTTP request, so
 * readers never wait on a slow feed.
 */
#include "news/live_news.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include "text/time_text.h"

namespace pricelet::feed {

// Uses this->settings because the parameter has been moved from. Each source gets its own schedule
// from the shared policy and uniform.
LiveNews::LiveNews(LiveNewsSettings settings, ExchangeHttp& http, const FeedClock& clock,
                   std::function<double()> uniform)
    : settings(std::move(settings)), http(http), clock(clock) {
    for (const std::string& url : this->settings.urls) {
        sources.push_back(Source{url, PollSchedule(this->settings.policy, uniform), {}});
    }
}

LiveNews::~LiveNews() {
    Stop();
}

void LiveNews::PollDue() {
    std::lock_guard polling(pollMutex);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::string url;
        {
            std::lock_guard lock(mutex);
            // Checks the schedule and copies the URL under the lock, so the request itself runs
            // without it.
            if (!sources[i].schedule.Due(clock.NowMicros())) {
                continue;
            }
            url = sources[i].url;
        }
        const ExchangeReply reply = http.Get(url, settings.timeoutMs);
        std::optional<std::vector<FeedHeadline>> headlines;
        // Only a 200 answer is parsed, and a body that fails to parse counts as a failure, just
        // like a bad status.
        if (reply.status == 200) {
            std::string error;
            headlines = ReadNewsFeed(reply.body, error);
        }
        const std::int64_t now = clock.NowMicros();
        std::lock_guard lock(mutex);
        if (headlines) {
            sources[i].headlines = std::move(*headlines);
            sources[i].schedule.Succeeded(now);
        } else {
            // A feed that fails keeps its last good items.
            sources[i].schedule.Failed(now, reply.status,
                                       RetryAfterSeconds(reply.retryAfter, now / 1000000));
        }
    }
}

// Copies the headlines under the lock and sorts outside it. The stable sort keeps feed order among
// equal times, so the first copy of a title wins. Fewer than count come back when the feeds hold
// fewer.
std::vector<NewsItem> LiveNews::Latest(std::int64_t unixSeconds, int count) const {
    std::vector<FeedHeadline> merged;
    {
        std::lock_guard lock(mutex);
        for (const Source& source : sources) {
            for (const FeedHeadline& headline : source.headlines) {
                if (headline.published <= unixSeconds) {
                    merged.push_back(headline);
                }
            }
        }
    }
    std::ranges::stable_sort(merged, [](const FeedHeadline& a, const FeedHeadline& b) {
        return a.published > b.published;
    });
    std::vector<NewsItem> items;
    std::set<std::string> seen;  // one story carried by two feeds is told once
    for (const FeedHeadline& headline : merged) {
        if (static_cast<int>(items.size()) >= count) {
            break;
        }
        if (!seen.insert(headline.title).second) {
            continue;
        }
        NewsItem item;
        // Numbers name items in the list page's anchors: the publication time
        // and a digest of the title keep them stable from one answer to the next.
        item.number = headline.published * 100 +
                      static_cast<std::int64_t>(std::hash<std::string>{}(headline.title) % 100);
        item.published = headline.published;
        item.title = headline.title;
        item.date = JapanMinuteText(headline.published);
        items.push_back(std::move(item));
    }
    return items;
}

void LiveNews::Start() {
    // Stop comes first, so a second Start joins the old thread before the std::thread is
    // reassigned; assigning to a joinable thread would terminate the program.
    Stop();
    {
        std::lock_guard lock(wakeMutex);
        stopping = false;
    }
    thread = std::thread([this] {
        std::unique_lock wakeLock(wakeMutex);
        while (!stopping) {
            // wakeMutex is released during the poll so Stop can set the flag. The timed wait
            // returns early once Stop notifies.
            wakeLock.unlock();
            PollDue();
            wakeLock.lock();
            wake.wait_for(wakeLock, std::chrono::seconds(1), [this] { return stopping; });
        }
    });
}

void LiveNews::Stop() {
    {
        std::lock_guard lock(wakeMutex);
        stopping = true;
    }
    wake.notify_all();
    // join runs only on a joinable thread, so calling Stop before Start, or twice, only sets the
    // flag.
    if (thread.joinable()) {
        thread.join();
    }
}

}  // namespace pricelet::feed
