#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "prices/markets.h"
#include "prices/price_source.h"

namespace pricelet::feed {

// One item of the news flash. Items are a function of time and seed like the
// prices: item k appears some seconds into the k-th five-minute slot, so new
// items keep arriving and every feed with one seed tells the same story.
struct NewsItem {
    std::int64_t number = 0;     // slot number, unique
    std::int64_t published = 0;  // Unix seconds
    std::string title;           // UTF-8
    std::string date;            // display text, Japanese time, minute precision
    int views = 0;               // how often it was read, for the "hot" list
};

// Where the news flash comes from.
class NewsSource {
  public:
    virtual ~NewsSource() = default;
    // At most `count` newest items published at or before `unixSeconds`, newest first.
    virtual std::vector<NewsItem> Latest(std::int64_t unixSeconds, int count) const = 0;
};

class NewsDesk final : public NewsSource {
  public:
    NewsDesk(const PriceSource& prices, std::uint64_t seed) : prices(prices), seed(seed) {}

    // Always exactly `count` items: the desk has news for every slot.
    std::vector<NewsItem> Latest(std::int64_t unixSeconds, int count) const override;

    NewsItem Item(std::int64_t number) const;

  private:
    double Uniform(std::int64_t number, std::uint64_t salt) const;

    const PriceSource& prices;
    std::uint64_t seed;
};

constexpr std::int64_t kNewsSlotSeconds = 300;

// Yen rates of `minuteTime`: units of each currency per yen.
std::string RateDocument(const PriceSource& prices, std::int64_t minuteTime);

// The ten newest items at `minuteTime` as digit-named members, with a count and
// the update time beside them as the real documents had.
std::string NewsDocument(const NewsSource& news, std::int64_t minuteTime);

// The market's prices of the last day in five-minute steps up to `nowSeconds`,
// for the page's chart; steps before the source's first price are left out.
std::optional<std::string> HistoryDocument(const PriceSource& prices, const MarketSpec& market,
                                           std::int64_t nowSeconds);

}  // namespace pricelet::feed
