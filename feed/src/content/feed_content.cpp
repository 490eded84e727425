/*
 * Answers every request of the five services from the price source, the news source and the clock.
 * Serve first looks for a stored file in the AssetStore, then hands the request by role to one
 * handler per service. Pages that do not change are rendered once in the constructor into
 * vendorPages, pressReleases and notFound. Minute documents, news pages, tickers and the status
 * document are built on each request, and Ticker gives all ticker services one rule: a currency
 * that has no known quote yields 503. ExportItems lists the requests whose answers, obtained
 * through Serve, make up a static copy.
 */
#include "content/feed_content.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <charconv>

#include "content/contract_values.h"
#include "content/releases.h"
#include "content/ticker_documents.h"
#include "market/page_ids.h"
#include "prices/markets.h"
#include "text/json_writer.h"
#include "text/page_template.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

constexpr std::string_view kJsonType = "application/json; charset=UTF-8";
constexpr std::string_view kHtmlType = "text/html; charset=UTF-8";
// FirstMinute subtracts this from the start minute, so the start minute plus nine earlier ones
// make ten.
constexpr std::int64_t kBackfillMinutes = 9;  // a fresh feed already has ten minutes

// Every successful answer passes through here with status 200. Only callers that pass shared true
// (minute, history and ticker documents) are marked for the cross-port header.
Answer Ok(std::string_view type, std::string body, bool shared = false) {
    return Answer{200, std::string(type), std::move(body), shared};
}

// One key per market, in Markets() order, each mapped to the file name of its page in the software
// folder.
std::string MarketListDocument() {
    JsonWriter json;
    json.BeginObject();
    for (const MarketSpec& market : Markets()) {
        json.Key(market.key).String(market.pageFile);
    }
    json.EndObject();
    return json.Text();
}

// A missing parameter reads as empty, so callers cannot tell it apart from an empty one. For a
// repeated name, multimap::find returns one of its values, not necessarily the first.
std::string QueryValue(const QueryParams& query, const std::string& name) {
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

// Every page template may name the program's contract beside its own values.
std::string RenderPage(std::string_view text, TemplateValues values) {
    values.merge(ContractValues());
    return RenderTemplate(text, values);
}

// Builds kCalculatorRows table rows for one direction of the converter. fromCurrency picks the
// currency presets and currency-to-BTC ids; otherwise the BTC presets and BTC-to-currency ids are
// used. Each presets array must hold at least kCalculatorRows entries.
std::string CalculatorRows(const MarketSpec& market, bool fromCurrency) {
    std::string rows;
    using namespace page_ids;
    for (int n = 1; n <= kCalculatorRows; ++n) {
        // Row ids count from 1 while presets count from 0, so row 1 shows preset [0] and gets
        // RowId(..., 1).
        const std::string& amount =
            fromCurrency ? market.currencyPresets[n - 1] : market.btcPresets[n - 1];
        const std::string input =
            RowId(fromCurrency ? kCurrencyToBtcAmount : kBtcToCurrencyAmount, n);
        const std::string result =
            RowId(fromCurrency ? kCurrencyToBtcResult : kBtcToCurrencyResult, n);
        rows += "          <tr>\n            <td><input type=\"text\" id=\"" + input +
                "\" value=\"" + HtmlEscaped(amount) +
                "\"></td>\n            <td class=\"arrow\">=</td>\n            <td id=\"" + result +
                "\" class=\"result\"></td>\n          </tr>\n";
    }
    return rows;
}

}  // namespace

// Example: prefix + "120.js" gives 120, and prefix + "0.js" gives 0. Prefix + "0120.js", prefix +
// ".js" and prefix + "12a.js" give nothing.
std::optional<std::int64_t> MinuteTimeIn(std::string_view path, std::string_view prefix) {
    if (!path.starts_with(prefix) || !path.ends_with(".js")) {
        return std::nullopt;
    }
    // The subtraction of 3 drops the ".js" that was checked above.
    const std::string_view digits = path.substr(prefix.size(), path.size() - prefix.size() - 3);
    // Twelve digits at most keeps the value far below the int64 limit, so from_chars cannot
    // overflow. Refusing leading zeros gives each minute one path, so "0120" never stands for 120.
    if (digits.empty() || digits.size() > 12 || (digits.size() > 1 && digits[0] == '0') ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// settings is moved into the member first, so later initialisers read this->settings. news refers
// to desk when no NewsSource is given, which relies on desk being declared before news.
FeedContent::FeedContent(ContentSettings settings, const PriceSource& prices,
                         const FeedClock& clock, const AssetStore& assets)
    : settings(std::move(settings)),
      prices(prices),
      clock(clock),
      assets(assets),
      desk(prices, this->settings.seed),
      news(this->settings.news != nullptr ? *this->settings.news : desk) {
    // Every static page is rendered here, so a template that does not fit its values throws at
    // construction rather than on a request.
    notFound = RenderPage(this->assets.Template("not_found"), {});
    vendorPages[std::string(server_paths::kSoftwareFolder) +
                std::string(server_paths::kMarketListFile)] = Ok(kJsonType, MarketListDocument());
    for (const MarketSpec& market : Markets()) {
        vendorPages[std::string(server_paths::kSoftwareFolder) + market.pageFile] =
            Ok(kHtmlType, MarketPage(market));
    }
    // ExportItems writes any vendor path that ends in "/" as that folder's index.html.
    vendorPages[std::string(server_paths::kSoftwareFolder)] = Ok(kHtmlType, SoftwarePage());
    for (const Release& release : Releases()) {
        std::string notes;
        for (const std::string& note : release.notes) {
            notes += "    <li>" + HtmlEscaped(note) + "</li>\n";
        }
        const std::string label = ReleaseLabel(release.version);
        // The key is kReleaseFilePrefix plus the label, the same text the software page's links
        // pass as file_name, so ServeVendor looks it up directly from the query. If two versions
        // had the same label, the later would replace the earlier.
        pressReleases[std::string(server_paths::kReleaseFilePrefix) + label] =
            Ok(kHtmlType, RenderPage(this->assets.Template("press_release"),
                                     {{"label", label}, {"date", release.date}, {"notes", notes}}));
    }
}

// Chooses the address of the market's ticker service and appends TickerPathOf, so the page polls
// the role that serves that market.
std::string FeedContent::MarketPage(const MarketSpec& market) const {
    const FeedAddresses& at = settings.addresses;
    std::string tickerBase;
    switch (market.service) {
        case TickerService::kMtGox:
            tickerBase = at.mtgox;
            break;
        case TickerService::kBtcChina:
            tickerBase = at.btcchina;
            break;
        case TickerService::kCoinDesk:
            tickerBase = at.coindesk;
            break;
    }
    // history_url takes the form ServeNews parses: kHistoryPrefix, the market key, then ".json".
    return RenderPage(
        assets.Template("market"),
        {
            {"title", market.title},
            {"exchange", market.exchangeName},
            {"currency_code", Upper(market.currency)},
            {"unit", market.unit},
            {"decimals", std::to_string(market.decimals)},
            {"api_url", tickerBase + TickerPathOf(market)},
            {"ini_index", market.key},
            {"currency", market.currency},
            {"home_currency", market.homeCurrency},
            {"version", settings.newestVersion},
            {"vendor_base", at.vendor},
            {"news_base", at.news},
            {"history_url", at.news + std::string(kHistoryPrefix) + market.key + ".json"},
            {"currencybtc_rows", CalculatorRows(market, true)},
            {"btccurrency_rows", CalculatorRows(market, false)},
            {"free_currency", market.freeCurrency},
            {"free_btc", market.freeBtc},
        });
}

// Market links return false on click, so they appear in the page without navigating. Releases() is
// oldest first, so it is walked in reverse to list the newest first. Each row shows only a
// release's first note, so every release needs at least one note.
std::string FeedContent::SoftwarePage() const {
    std::string markets;
    for (const MarketSpec& market : Markets()) {
        markets += "    <li><a href=\"" + std::string(server_paths::kSoftwareFolder) +
                   HtmlEscaped(market.pageFile) + "\" onclick=\"return false;\">" +
                   HtmlEscaped(market.title) + "</a></li>\n";
    }
    std::string history;
    const auto& releases = Releases();
    for (auto release = releases.rbegin(); release != releases.rend(); ++release) {
        const std::string label = ReleaseLabel(release->version);
        history += "      <tr><td><a href=\"" + std::string(server_paths::kPressReleasePage) +
                   "?file_name=" + std::string(server_paths::kReleaseFilePrefix) +
                   HtmlEscaped(label) + "\" onclick=\"return false;\">" + HtmlEscaped(label) +
                   "</a></td><td>" + HtmlEscaped(release->date) + "</td><td>" +
                   HtmlEscaped(release->notes.front()) + "</td></tr>\n";
    }
    return RenderPage(assets.Template("software"), {{"market_items", markets},
                                                    {"history_rows", history},
                                                    {"version", settings.newestVersion}});
}

// The body was rendered once at construction. The page is not shared.
Answer FeedContent::NotFound() const {
    return Answer{404, std::string(kHtmlType), notFound, false};
}

// Start of the present minute in Unix seconds: NowMicros is cut to whole seconds, then passed to
// MinuteStart.
std::int64_t FeedContent::LastMinute() const {
    return MinuteStart(clock.NowMicros() / 1000000);
}

// Example: a start minute T gives T - 540, so the ten minute times T - 540, T - 480, up to T are
// available from the first moment.
std::int64_t FeedContent::FirstMinute() const {
    return MinuteStart(settings.startedAt) - kBackfillMinutes * 60;
}

// Stored assets take precedence: a file stored under the same role and path hides the handler's
// answer.
Answer FeedContent::Serve(Role role, std::string_view path, const QueryParams& query,
                          std::int64_t quoteBehindMicros) const {
    if (const Asset* asset = assets.Find(role, std::string(path))) {
        return Ok(asset->contentType, asset->bytes);
    }
    switch (role) {
        case Role::kVendor:
            return ServeVendor(path, query);
        case Role::kNews:
            return ServeNews(path);
        case Role::kMtGox:
            return ServeMtGox(path, quoteBehindMicros);
        case Role::kBtcChina:
            return ServeBtcChina(path, query, quoteBehindMicros);
        case Role::kCoinDesk:
            return ServeCoinDesk(path, quoteBehindMicros);
    }
    // Reached only for a Role value outside the five enumerators.
    return NotFound();
}

// The status document is checked first and is rebuilt on each request. The press-release page
// answers only a file_name that the constructor stored; any other value, or none, gets 404.
Answer FeedContent::ServeVendor(std::string_view path, const QueryParams& query) const {
    if (path == kStatusPath) {
        return StatusDocument();
    }
    if (const auto page = vendorPages.find(path); page != vendorPages.end()) {
        return page->second;
    }
    if (path == server_paths::kPressReleasePage) {
        const auto release = pressReleases.find(QueryValue(query, "file_name"));
        if (release != pressReleases.end()) {
            return release->second;
        }
    }
    return NotFound();
}

// The hot list takes the latest 288 items and keeps the ten with the most views; stable_sort keeps
// Latest's order among equal counts. The plain list shows the latest 30 in Latest's order.
Answer FeedContent::QuickNewsPage(bool hot) const {
    const std::int64_t now = clock.NowMicros() / 1000000;
    std::vector<NewsItem> items = news.Latest(now, hot ? 288 : 30);
    if (hot) {
        std::ranges::stable_sort(
            items, [](const NewsItem& a, const NewsItem& b) { return a.views > b.views; });
        // min keeps resize from padding a list that has fewer than ten items.
        items.resize(std::min<std::size_t>(items.size(), 10));
    }
    std::string list;
    for (const NewsItem& item : items) {
        list += "    <li id=\"n" + std::to_string(item.number) + "\"><span class=\"date\">" +
                HtmlEscaped(item.date) + "</span>" + HtmlEscaped(item.title);
        if (hot) {
            list += "<span class=\"views\">" + std::to_string(item.views) + " views</span>";
        }
        list += "</li>\n";
    }
    return Ok(kHtmlType, RenderPage(assets.Template("quicknews"),
                                    {{"heading", hot ? "注目の記事（24時間）" : "新着記事"},
                                     {"items", list},
                                     {"updated", JapanMinuteText(now)}}));
}

// published accepts only times divisible by 60 that lie between FirstMinute and LastMinute at the
// moment of the request. Example: with first 60 and last 600, prefix + "600.js" is served, while
// "630.js" (not on a minute) and "660.js" (not yet) get 404.
Answer FeedContent::ServeNews(std::string_view path) const {
    const auto published = [&](std::int64_t minute) {
        return minute % 60 == 0 && minute >= FirstMinute() && minute <= LastMinute();
    };
    if (const auto minute = MinuteTimeIn(path, kRatePrefix)) {
        return published(*minute) ? Ok(kJsonType, RateDocument(prices, *minute), true) : NotFound();
    }
    if (const auto minute = MinuteTimeIn(path, kNewsPrefix)) {
        return published(*minute) ? Ok(kJsonType, NewsDocument(news, *minute), true) : NotFound();
    }
    // key is the text between the prefix and ".json". An unknown key, or a market whose
    // HistoryDocument returns nothing, gets 404.
    if (path.starts_with(kHistoryPrefix) && path.ends_with(".json")) {
        const std::string_view key =
            path.substr(kHistoryPrefix.size(), path.size() - kHistoryPrefix.size() - 5);
        for (const MarketSpec& market : Markets()) {
            if (market.key == key) {
                if (auto doc = HistoryDocument(prices, market, clock.NowMicros() / 1000000)) {
                    return Ok(kJsonType, std::move(*doc), true);
                }
            }
        }
        return NotFound();
    }
    if (path == server_paths::kNewsListPage) {
        return QuickNewsPage(false);
    }
    if (path == server_paths::kHotNewsPage) {
        return QuickNewsPage(true);
    }
    return NotFound();
}

// quoted starts at now minus quoteBehindMicros, with a negative value taken as 0, and drops to the
// oldest quote among the currencies. Example in seconds: now 100, quotes at 90 and 60: behind 0 or
// 30 gives 60, and behind 50 gives 50.
template <typename Make>
Answer FeedContent::Ticker(std::initializer_list<std::string> currencies,
                           std::int64_t quoteBehindMicros, Make make) const {
    const std::int64_t now = clock.NowMicros();
    std::int64_t quoted = now - std::max<std::int64_t>(quoteBehindMicros, 0);
    for (const std::string& currency : currencies) {
        // A currency the source does not know at all gets 404. A known currency with no price yet
        // gets the 503 below.
        const auto quote = prices.Quote(currency, now);
        if (!quote) {
            return NotFound();
        }
        if (!quote->known) {
            // Serving no price beats serving an invented one: the program
            // keeps its last good price through a failed fetch.
            JsonWriter json;
            json.BeginObject();
            json.Key("error").String("no exchange has quoted BTC/" + Upper(currency) +
                                     " since the feed started");
            json.EndObject();
            // Marked shared so the market pages on another port can read the error.
            return Answer{503, std::string(kJsonType), json.Text(), true};
        }
        quoted = std::min(quoted, quote->quotedMicros);
    }
    // make receives both times; an empty result from make becomes 404.
    if (std::optional<std::string> doc = make(now, quoted)) {
        return Ok(kJsonType, std::move(*doc), true);
    }
    return NotFound();
}

// source reads "live" only when the price source lists providers. Every time is in whole Unix
// seconds. A market with no known quote reports null provider, quoted and age, and stale true. age
// is clamped to 0 when a quote is stamped after now.
Answer FeedContent::StatusDocument() const {
    const std::int64_t now = clock.NowMicros();
    const std::int64_t period = prices.PeriodMicros();
    const std::vector<ProviderStatus> providers = prices.Providers();
    JsonWriter json;
    json.BeginObject();
    json.Key("source").String(providers.empty() ? "simulated" : "live");
    json.Key("now").Integer(now / 1000000);
    json.Key("period").Integer(period / 1000000);
    json.Key("markets").BeginObject();
    for (const MarketSpec& market : Markets()) {
        json.Key(market.key).BeginObject();
        json.Key("currency").String(market.currency);
        const auto quote = prices.Quote(market.currency, now);
        if (quote && quote->known) {
            json.Key("provider").String(quote->provider);
            json.Key("quoted").Integer(quote->quotedMicros / 1000000);
            json.Key("age").Integer(std::max<std::int64_t>(0, now - quote->quotedMicros) / 1000000);
            json.Key("stale").Bool(quote->stale);
        } else {
            json.Key("provider").Null();
            json.Key("quoted").Null();
            json.Key("age").Null();
            json.Key("stale").Bool(true);
        }
        json.EndObject();
    }
    json.EndObject();
    json.Key("providers").BeginArray();
    for (const ProviderStatus& provider : providers) {
        json.BeginObject();
        json.Key("name").String(provider.name);
        json.Key("url").String(provider.baseUrl);
        json.Key("ok").Bool(provider.lastPollOk);
        json.Key("failed_polls").Integer(provider.failedPolls);
        json.Key("last_error").String(provider.lastError);
        json.Key("failing").BeginArray();
        for (const std::string& pair : provider.failingPairs) {
            json.String(pair);
        }
        json.EndArray();
        json.Key("last_success");
        // A success time of zero or less is written as null.
        if (provider.lastSuccessMicros > 0) {
            json.Integer(provider.lastSuccessMicros / 1000000);
        } else {
            json.Null();
        }
        json.Key("next_poll").Integer(provider.nextPollMicros / 1000000);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return Ok(kJsonType, json.Text());
}

// Accepts exactly the prefix, three upper-case letters and the suffix. Example:
// "/api/2/BTCUSD/money/ticker" asks the price source for "usd" and passes "USD" as written to
// MtGoxTicker. "BTCusd" gets 404.
Answer FeedContent::ServeMtGox(std::string_view path, std::int64_t quoteBehindMicros) const {
    constexpr std::string_view kPrefix = "/api/2/BTC";
    constexpr std::string_view kSuffix = "/money/ticker";
    if (path.size() == kPrefix.size() + 3 + kSuffix.size() && path.starts_with(kPrefix) &&
        path.ends_with(kSuffix)) {
        const std::string_view code = path.substr(kPrefix.size(), 3);
        if (std::ranges::all_of(code, [](char c) { return c >= 'A' && c <= 'Z'; })) {
            std::string lower(code);
            std::ranges::transform(lower, lower.begin(),
                                   [](char c) { return static_cast<char>(c - 'A' + 'a'); });
            // The lambda captures code by reference; Ticker calls it before returning, while code
            // is still valid.
            return Ticker({lower}, quoteBehindMicros, [&](std::int64_t now, std::int64_t quoted) {
                return MtGoxTicker(prices, code, now, quoted);
            });
        }
    }
    return NotFound();
}

// Only "/data/ticker" is served, and only for the btccny market, named or implied; any other
// market gets 404.
Answer FeedContent::ServeBtcChina(std::string_view path, const QueryParams& query,
                                  std::int64_t quoteBehindMicros) const {
    if (path != "/data/ticker") {
        return NotFound();
    }
    // The service answered for its main market when none was named.
    std::string market = QueryValue(query, "market");
    if (market.empty()) {
        market = "btccny";
    }
    if (market != "btccny") {
        return NotFound();
    }
    return Ticker({"cny"}, quoteBehindMicros, [&](std::int64_t now, std::int64_t quoted) {
        return BtcChinaTicker(prices, market, now, quoted);
    });
}

// The all-currencies path needs usd, gbp and eur to be quoted. The single-currency path takes
// three letters in either case: "/v1/bpi/currentprice/Eur.json" checks usd and eur and passes
// "Eur" as written to CoinDeskTicker.
Answer FeedContent::ServeCoinDesk(std::string_view path, std::int64_t quoteBehindMicros) const {
    constexpr std::string_view kAll = "/v1/bpi/currentprice.json";
    constexpr std::string_view kPrefix = "/v1/bpi/currentprice/";
    if (path == kAll) {
        return Ticker({"usd", "gbp", "eur"}, quoteBehindMicros,
                      [&](std::int64_t now, std::int64_t quoted) {
                          return CoinDeskTicker(prices, "", now, quoted);
                      });
    }
    if (path.starts_with(kPrefix) && path.ends_with(".json") &&
        path.size() == kPrefix.size() + 3 + 5) {
        const std::string_view code = path.substr(kPrefix.size(), 3);
        if (std::ranges::all_of(
                code, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
            std::string lower(code);
            std::ranges::transform(lower, lower.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            return Ticker({"usd", lower}, quoteBehindMicros,
                          [&](std::int64_t now, std::int64_t quoted) {
                              return CoinDeskTicker(prices, code, now, quoted);
                          });
        }
    }
    return NotFound();
}

// Each file is its path without the leading "/", relative to the role's folder. Stored assets and
// prebuilt vendor pages come first, then the status document, release notes, minute documents,
// news pages, histories and tickers.
std::vector<ExportItem> FeedContent::ExportItems(int minutes) const {
    std::vector<ExportItem> items;
    const auto add = [&](Role role, std::string path, QueryParams query, std::string file) {
        items.push_back({role, std::move(path), std::move(query), std::move(file)});
    };
    const auto same = [&](Role role, const std::string& path) {
        add(role, path, {}, path.substr(1));
    };

    for (const auto& [key, asset] : assets.All()) {
        same(key.first, key.second);
    }
    for (const auto& [path, page] : vendorPages) {
        if (path.ends_with("/")) {
            add(Role::kVendor, path, {}, path.substr(1) + "index.html");
        } else {
            same(Role::kVendor, path);
        }
    }
    // What the market pages show beside the price: for an export, that its
    // prices are simulated.
    same(Role::kVendor, "/software/pricelet/feed_status.json");
    if (!Releases().empty()) {
        // A static server ignores the query: the newest notes stand for all.
        add(Role::kVendor, std::string(server_paths::kPressReleasePage),
            {{"file_name", std::string(server_paths::kReleaseFilePrefix) +
                               ReleaseLabel(Releases().back().version)}},
            "press_release.php");
    }

    const std::int64_t last = LastMinute();
    // first is the later of FirstMinute and the oldest of the newest `minutes` minute times.
    // Example: last 6000 and minutes 3 give 5880, 5940 and 6000, unless FirstMinute is later. A
    // minutes of zero or less exports no minute documents.
    const std::int64_t first = std::max(FirstMinute(), last - (minutes - 1) * 60);
    for (std::int64_t minute = first; minute <= last && minutes > 0; minute += 60) {
        same(Role::kNews, std::string(kRatePrefix) + std::to_string(minute) + ".js");
        same(Role::kNews, std::string(kNewsPrefix) + std::to_string(minute) + ".js");
    }
    same(Role::kNews, std::string(server_paths::kNewsListPage));
    same(Role::kNews, std::string(server_paths::kHotNewsPage));
    for (const MarketSpec& market : Markets()) {
        same(Role::kNews, std::string(kHistoryPrefix) + market.key + ".json");
    }

    // The currency codes are a fixed list; ExportStatic skips any ticker that does not answer 200.
    for (const char* code : {"USD", "JPY", "EUR", "GBP", "CNY"}) {
        same(Role::kMtGox, std::string("/api/2/BTC") + code + "/money/ticker");
        same(Role::kCoinDesk, std::string("/v1/bpi/currentprice/") + code + ".json");
    }
    same(Role::kCoinDesk, "/v1/bpi/currentprice.json");
    // The market is named explicitly, although Serve would assume btccny without it.
    add(Role::kBtcChina, "/data/ticker", {{"market", "btccny"}}, "data/ticker");
    return items;
}

}  // namespace pricelet::feed
