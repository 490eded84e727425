#include "news/live_news.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include "text/time_text.h"

namespace pricelet::feed {

LiveNews::LiveNews(LiveNewsSettings settings, ExchangeHttp& http, const FeedClock& clock,
                   std::function<double()> uniform)
    : settings_(std::move(settings)), http_(http), clock_(clock) {
    for (const std::string& url : settings_.urls) {
        sources_.push_back(Source{url, PollSchedule(settings_.policy, uniform), {}});
    }
}

LiveNews::~LiveNews() {
    Stop();
}

void LiveNews::PollDue() {
    std::lock_guard polling(pollMutex_);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        std::string url;
        {
            std::lock_guard lock(mutex_);
            if (!sources_[i].schedule.Due(clock_.NowMicros())) {
                continue;
            }
            url = sources_[i].url;
        }
        const ExchangeReply reply = http_.Get(url, settings_.timeoutMs);
        std::optional<std::vector<FeedHeadline>> headlines;
        if (reply.status == 200) {
            std::string error;
            headlines = ReadNewsFeed(reply.body, error);
        }
        const std::int64_t now = clock_.NowMicros();
        std::lock_guard lock(mutex_);
        if (headlines) {
            sources_[i].headlines = std::move(*headlines);
            sources_[i].schedule.Succeeded(now);
        } else {
            // A feed that fails keeps its last good items.
            sources_[i].schedule.Failed(now, reply.status,
                                        RetryAfterSeconds(reply.retryAfter, now / 1000000));
        }
    }
}

std::vector<NewsItem> LiveNews::Latest(std::int64_t unixSeconds, int count) const {
    std::vector<FeedHeadline> merged;
    {
        std::lock_guard lock(mutex_);
        for (const Source& source : sources_) {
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
    Stop();
    {
        std::lock_guard lock(wakeMutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] {
        std::unique_lock wakeLock(wakeMutex_);
        while (!stopping_) {
            wakeLock.unlock();
            PollDue();
            wakeLock.lock();
            wake_.wait_for(wakeLock, std::chrono::seconds(1), [this] { return stopping_; });
        }
    });
}

void LiveNews::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace pricelet::feed
