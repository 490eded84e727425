#include "news/news_documents.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "market/server_paths.h"
#include "prices/mix.h"
#include "text/json_writer.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

// Headlines in the style of a Japanese Bitcoin news flash; the placeholders are
// filled with the market as it stood when the item appeared.
constexpr std::array<std::string_view, 16> kHeadlines{
    "ビットコイン、{jpy}円付近で推移",
    "BTC/USD、{usd}ドル台で取引　前日比{pct}%",
    "Mt.Gox、BTC/JPYの出来高が増加",
    "BTC China、人民元建て価格が{cny}元に",
    "国内取引所、二段階認証を全口座に導入へ",
    "ビットコインATMの設置台数、国内で増加傾向",
    "マイニング難易度、次回調整で{pct}%上昇の見込み",
    "欧州でビットコイン決済に対応する店舗が拡大",
    "ビットコイン価格指数、{usd}ドルを記録",
    "海外大手取引所、新たな法定通貨ペアを追加",
    "ビットコイン、円建てで{jpy}円を突破",
    "仮想通貨の税制見直し、議論が本格化",
    "大手決済サービス、ビットコイン送金に対応",
    "ブロックチェーン技術の実証実験、金融機関で開始",
    "BTC/EUR、{eur}ユーロ前後で小動き",
    "取引所の準備金証明、月次公開へ",
};

// Nothing when the source has no price for a placeholder at `t`: a live source
// knows nothing from before its first quote, and a headline of 0 yen would be
// news nobody should read.
std::optional<std::string> Fill(std::string_view pattern, const PriceSource& prices, double t) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '{') {
            out += pattern[i++];
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        const std::string_view name = pattern.substr(i + 1, close - i - 1);
        if (name == "pct") {
            const auto now = prices.BtcPrice(Exchange::kIndex, "jpy", t);
            const auto before = prices.BtcPrice(Exchange::kIndex, "jpy", t - 86400);
            if (!now || !before) {
                return std::nullopt;
            }
            const double change = (*now / *before - 1.0) * 100.0;
            out += (change >= 0 ? "+" : "") + FixedText(change, 1);
        } else {
            const auto price = prices.BtcPrice(Exchange::kIndex, name, t);
            if (!price) {
                return std::nullopt;
            }
            out += GroupedText(*price, 0);
        }
        i = close + 1;
    }
    return out;
}

}  // namespace

double NewsDesk::Uniform(std::int64_t number, std::uint64_t salt) const {
    const std::uint64_t bits = Mix(seed ^ Mix(static_cast<std::uint64_t>(number) ^ Mix(salt)));
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

NewsItem NewsDesk::Item(std::int64_t number) const {
    NewsItem item;
    item.number = number;
    // Within the first four minutes of the slot: two items are never in one
    // minute, so their Date texts always differ.
    item.published =
        number * kNewsSlotSeconds + static_cast<std::int64_t>(Uniform(number, 1) * 240);
    const auto pick = static_cast<std::size_t>(Uniform(number, 2) * kHeadlines.size());
    // The next headline when a price is missing; some need none, so one fits.
    for (std::size_t step = 0; step < kHeadlines.size(); ++step) {
        if (auto title = Fill(kHeadlines[(pick + step) % kHeadlines.size()], prices,
                              static_cast<double>(item.published))) {
            item.title = std::move(*title);
            break;
        }
    }
    item.date = JapanMinuteText(item.published);
    item.views = 50 + static_cast<int>(Uniform(number, 3) * 5000);
    return item;
}

std::vector<NewsItem> NewsDesk::Latest(std::int64_t unixSeconds, int count) const {
    std::vector<NewsItem> items;
    std::int64_t slot = unixSeconds >= 0
                            ? unixSeconds / kNewsSlotSeconds
                            : -((-unixSeconds + kNewsSlotSeconds - 1) / kNewsSlotSeconds);
    while (static_cast<int>(items.size()) < count) {
        NewsItem item = Item(slot--);
        if (item.published <= unixSeconds) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::string RateDocument(const PriceSource& prices, std::int64_t minuteTime) {
    static constexpr std::array<std::string_view, 5> kCurrencies{"usd", "cny", "eur", "gbp", "krw"};
    JsonWriter json;
    json.BeginObject();
    for (const std::string_view code : kCurrencies) {
        const auto rate = prices.UnitsPerYen(code, static_cast<double>(minuteTime));
        if (rate) {
            // Twelve digits, so that a price divided by the rate gives back the
            // yen price of the exchange the rate came from to the yen.
            json.Key(code).Significant(*rate, 12);
        }
    }
    json.EndObject();
    return json.Text();
}

std::string NewsDocument(const NewsSource& news, std::int64_t minuteTime) {
    constexpr int kCount = 10;
    const std::vector<NewsItem> items = news.Latest(minuteTime, kCount);
    JsonWriter json;
    json.BeginObject();
    json.Key("count").Integer(static_cast<std::int64_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        json.Key(std::to_string(i)).BeginObject();
        json.Key("Id").String(std::to_string(items[i].number));
        json.Key("Title").String(items[i].title);
        json.Key("Date").String(items[i].date);
        json.Key("Url").String(std::string(server_paths::kNewsListPage) + "#n" +
                               std::to_string(items[i].number));
        json.EndObject();
    }
    json.Key("updated").String(JapanMinuteText(minuteTime));
    json.EndObject();
    return json.Text();
}

std::optional<std::string> HistoryDocument(const PriceSource& prices, const MarketSpec& market,
                                           std::int64_t nowSeconds) {
    constexpr std::int64_t kStep = 300;
    constexpr int kPoints = 24 * 3600 / kStep;
    const Exchange exchange = ExchangeOf(market.service);
    const std::int64_t end = nowSeconds - nowSeconds % kStep;
    JsonWriter json;
    json.BeginObject();
    json.Key("market").String(market.key);
    json.Key("currency").String(market.currency);
    json.Key("interval").Integer(kStep);
    json.Key("points").BeginArray();
    int written = 0;
    for (int i = kPoints; i >= 0; --i) {
        const std::int64_t t = end - i * kStep;
        const auto price = prices.ObservedPrice(exchange, market.currency, static_cast<double>(t));
        if (!price) {
            // A live source draws only what it had seen by then, while fresh.
            continue;
        }
        json.BeginArray().Integer(t * 1000).Fixed(*price, market.decimals).EndArray();
        ++written;
    }
    if (written == 0 && !prices.Quote(market.currency, nowSeconds * 1000000)) {
        return std::nullopt;
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

}  // namespace pricelet::feed
