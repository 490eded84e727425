#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/asset_store.h"
#include "content/roles.h"
#include "market/server_paths.h"
#include "news/news_documents.h"
#include "prices/feed_clock.h"
#include "prices/price_source.h"

namespace pricelet::feed {

// The addresses the pages and documents point at: scheme, host and port of each
// service, no trailing "/".
struct FeedAddresses {
    std::string vendor, news, mtgox, btcchina, coindesk;
};

struct ContentSettings {
    FeedAddresses addresses;
    std::uint64_t seed = 1;
    std::string newestVersion = "1.601";  // announced by every market page
    std::int64_t startedAt = 0;           // Unix seconds; minute documents begin here
    const NewsSource* news = nullptr;     // nothing: the simulated news desk
};

// One answer of one service, whatever carries it (a socket or an exported file).
struct Answer {
    int status = 404;
    std::string contentType;
    std::string body;
    // Documents the market pages read from another port need a CORS header.
    bool shared = false;
};

using QueryParams = std::multimap<std::string, std::string>;

// A file of a static export: the request it answers and where it goes.
struct ExportItem {
    Role role;
    std::string path;
    QueryParams query;
    std::string file;  // relative to the role's folder
};

// Everything the five services answer, as a function of request and clock.
// Pages that do not change with time are rendered once, at construction.
class FeedContent {
  public:
    // Throws TemplateError when a template does not fit the values.
    FeedContent(ContentSettings settings, const PriceSource& prices, const FeedClock& clock,
                const AssetStore& assets);

    // `quoteBehindMicros` stamps the tickers' quotes that far behind the
    // present at the latest, as a service whose quote has stopped (a fault
    // plan's "stale-quote"); 0 stamps them as they were quoted.
    Answer Serve(Role role, std::string_view path, const QueryParams& query,
                 std::int64_t quoteBehindMicros = 0) const;

    // The requests whose answers make up a static copy of the feed, with the
    // minute documents of the newest `minutes` minutes.
    std::vector<ExportItem> ExportItems(int minutes) const;

    // First and last minute time with documents at this moment.
    std::int64_t FirstMinute() const;
    std::int64_t LastMinute() const;

    // The page every unknown path gets.
    Answer NotFound() const;

    static constexpr std::string_view kRatePrefix = server_paths::kRateDocumentPrefix;
    static constexpr std::string_view kNewsPrefix = server_paths::kNewsDocumentPrefix;
    static constexpr std::string_view kHistoryPrefix = "/chart/json/price_history_";
    // Per market, who quoted the price and how long ago; read by the market pages.
    static constexpr std::string_view kStatusPath = "/software/pricelet/feed_status.json";

  private:
    Answer ServeVendor(std::string_view path, const QueryParams& query) const;
    Answer ServeNews(std::string_view path) const;
    Answer ServeMtGox(std::string_view path, std::int64_t quoteBehindMicros) const;
    Answer ServeBtcChina(std::string_view path, const QueryParams& query,
                         std::int64_t quoteBehindMicros) const;
    Answer ServeCoinDesk(std::string_view path, std::int64_t quoteBehindMicros) const;
    Answer QuickNewsPage(bool hot) const;
    Answer StatusDocument() const;
    // The ticker document `make` writes for these currencies, stamped with the
    // time of the oldest of their quotes, `quoteBehindMicros` before now at the
    // latest; 503 while one of them has no price.
    template <typename Make>
    Answer Ticker(std::initializer_list<std::string> currencies, std::int64_t quoteBehindMicros,
                  Make make) const;
    std::string MarketPage(const MarketSpec& market) const;
    std::string SoftwarePage() const;

    ContentSettings settings;
    const PriceSource& prices;
    const FeedClock& clock;
    const AssetStore& assets;
    NewsDesk desk;
    const NewsSource& news;
    std::map<std::string, Answer, std::less<>> vendorPages;
    std::map<std::string, Answer, std::less<>> pressReleases;  // by file_name
    std::string notFound;
};

// The minute time named by `path` after `prefix` and before ".js"; nothing when
// the path is not of that form or the number is not written plainly.
std::optional<std::int64_t> MinuteTimeIn(std::string_view path, std::string_view prefix);

}  // namespace pricelet::feed
