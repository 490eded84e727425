#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "news/news_documents.h"
#include "news/news_feed_reader.h"
#include "prices/exchange_http.h"
#include "prices/feed_clock.h"
#include "prices/poll_schedule.h"

namespace pricelet::feed {

struct LiveNewsSettings {
    std::vector<std::string> urls;  // RSS or Atom documents
    PollPolicy policy{300'000'000, 6 * 3600'000'000LL, 0.25};
    long timeoutMs = 10000;
};

// The news flash from RSS or Atom feeds, each polled on its own schedule; the
// items of all of them merged, newest first.
class LiveNews final : public NewsSource {
  public:
    LiveNews(LiveNewsSettings settings, ExchangeHttp& http, const FeedClock& clock,
             std::function<double()> uniform);
    ~LiveNews() override;
    LiveNews(const LiveNews&) = delete;
    LiveNews& operator=(const LiveNews&) = delete;

    // Polls, in this thread, each feed whose time has come.
    void PollDue();
    void Start();
    void Stop();

    std::vector<NewsItem> Latest(std::int64_t unixSeconds, int count) const override;

  private:
    struct Source {
        std::string url;
        PollSchedule schedule;
        std::vector<FeedHeadline> headlines;  // its last good answer
    };

    std::vector<Source> sources;
    LiveNewsSettings settings;
    ExchangeHttp& http;
    const FeedClock& clock;
    mutable std::mutex mutex;  // guards the sources
    std::mutex pollMutex;      // one poll at a time
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

}  // namespace pricelet::feed
