#include "prices/live_market.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pricelet::feed {
namespace {

constexpr std::int64_t kHistoryMicros = 25 * 3600 * 1000000LL;  // the chart shows a day
constexpr int kBackfillRounds = 3;

}  // namespace

LiveSettings DefaultLiveSettings() {
    LiveSettings settings;
    for (const ExchangeApi api :
         {ExchangeApi::kCoinbase, ExchangeApi::kKraken, ExchangeApi::kBitflyer}) {
        settings.baseUrls[api] = std::string(DefaultBaseUrl(api));
    }
    using enum ExchangeApi;
    settings.order = {
        {"usd", {kCoinbase, kKraken}}, {"jpy", {kBitflyer, kCoinbase, kKraken}},
        {"eur", {kCoinbase, kKraken}}, {"gbp", {kCoinbase, kKraken}},
        {"cny", {kCoinbase}},          {"krw", {kCoinbase}},
    };
    return settings;
}

LiveMarket::LiveMarket(LiveSettings settings, ExchangeHttp& http, const FeedClock& clock,
                       std::function<double()> uniform)
    : settings_(std::move(settings)), http_(http), clock_(clock) {
    for (const auto& [api, base] : settings_.baseUrls) {
        std::vector<std::string> currencies;
        for (const auto& [currency, apis] : settings_.order) {
            if (std::ranges::find(apis, api) != apis.end() && TickerPathFor(api, currency)) {
                currencies.push_back(currency);
            }
        }
        if (currencies.empty()) {
            continue;  // named for nothing it trades: never asked
        }
        auto poller = std::make_unique<Poller>(api, base, std::move(currencies),
                                               PollSchedule(settings_.policy, uniform));
        poller->status.name = std::string(ExchangeApiName(api));
        poller->status.baseUrl = base;
        if (settings_.backfill && api == ExchangeApi::kKraken) {
            for (const std::string& currency : poller->currencies) {
                if (KrakenCandlesPathFor(currency)) {
                    poller->unfilled.push_back(currency);
                }
            }
        }
        pollers_.push_back(std::move(poller));
    }
    LoadHistory();
}

LiveMarket::~LiveMarket() {
    Stop();
}

std::string LiveMarket::HistoryFile() const {
    return settings_.stateDir.empty()
               ? std::string()
               : (std::filesystem::path(settings_.stateDir) / "history.json").string();
}

void LiveMarket::LoadHistory() {
    const std::string file = HistoryFile();
    if (file.empty()) {
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return;  // the first start: nothing kept yet
    }
    std::string text;
    std::array<char, 65536> chunk;
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > 8 * 1024 * 1024) {
            break;  // no history of ours; the reader refuses it
        }
    }
    std::string error;
    const std::int64_t now = clock_.NowMicros();
    auto kept = ReadHistoryText(text, now, error);
    if (!kept) {
        std::fprintf(stderr, "pricelet-feed: %s: %s; starting without it\n", file.c_str(),
                     error.c_str());
        return;
    }
    std::lock_guard lock(mutex_);
    for (auto& [currency, points] : *kept) {
        if (!settings_.order.contains(currency)) {
            continue;
        }
        std::erase_if(points, [&](const PricePoint& p) { return p.first < now - kHistoryMicros; });
        MergePoints(history_[currency], points);
    }
}

void LiveMarket::SaveHistory(bool now) {
    const std::string file = HistoryFile();
    if (file.empty()) {
        return;
    }
    std::string text;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t at = clock_.NowMicros();
        if (!now && at - savedMicros_ < 60 * 1000000LL) {
            return;
        }
        savedMicros_ = at;
        text = HistoryText(history_);
    }
    // Written beside and renamed over, so that a crash never leaves half a file.
    const std::string partial = file + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "pricelet-feed: cannot write %s\n", partial.c_str());
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::fprintf(stderr, "pricelet-feed: cannot replace %s: %s\n", file.c_str(),
                     error.message().c_str());
    }
}

void LiveMarket::Backfill(Poller& poller) {
    std::vector<std::string> still;
    for (std::size_t i = 0; i < poller.unfilled.size(); ++i) {
        const std::string& currency = poller.unfilled[i];
        const ExchangeReply reply =
            http_.Get(poller.baseUrl + *KrakenCandlesPathFor(currency), settings_.timeoutMs);
        const std::int64_t received = clock_.NowMicros();
        std::string error;
        auto points =
            reply.status == 200 ? ReadKrakenCandles(currency, reply.body, error) : std::nullopt;
        if (reply.status == 0 || PollSchedule::CallsForBackoff(reply.status)) {
            // The exchange is not answering now: the rest wait for the next round.
            still.insert(still.end(), poller.unfilled.begin() + static_cast<std::ptrdiff_t>(i),
                         poller.unfilled.end());
            break;
        }
        if (!points) {
            // An answer, but no candles in it: asked again a few rounds at most.
            still.push_back(currency);
            continue;
        }
        // The newest candle is still open: its close is the last trade so far.
        for (PricePoint& point : *points) {
            point.first = std::min(point.first, received);
        }
        std::erase_if(*points,
                      [&](const PricePoint& p) { return p.first < received - kHistoryMicros; });
        std::lock_guard lock(mutex_);
        MergePoints(history_[currency], *points);
    }
    poller.unfilled = std::move(still);
    if (++poller.backfillRounds >= kBackfillRounds) {
        poller.unfilled.clear();  // the chart fills as the feed runs instead
    }
}

void LiveMarket::PollDue() {
    for (const auto& poller : pollers_) {
        PollIfDue(*poller);
    }
}

bool LiveMarket::PollIfDue(Poller& poller) {
    std::unique_lock polling(poller.polling, std::try_to_lock);
    if (!polling.owns_lock()) {
        return false;  // another thread is asking this exchange right now
    }
    {
        std::lock_guard lock(mutex_);
        if (!poller.schedule.Due(clock_.NowMicros())) {
            return false;
        }
    }
    const std::uint64_t round = ++poller.rounds;
    bool anyOk = false;
    std::vector<std::string> failing;
    int refusal = 0;
    std::optional<std::int64_t> retryAfter;
    std::string error;
    for (const std::string& currency : poller.currencies) {
        const std::string url = poller.baseUrl + *TickerPathFor(poller.api, currency);
        const ExchangeReply reply = http_.Get(url, settings_.timeoutMs);
        const std::int64_t received = clock_.NowMicros();
        std::optional<ExchangeQuote> quote;
        std::string why;
        bool slowDown = false;
        if (reply.status == 200) {
            quote = ReadExchangeQuote(poller.api, currency, reply.body, why, slowDown);
        } else if (reply.status == 0) {
            why = reply.error.empty() ? "no answer" : reply.error;
        } else {
            why = "HTTP " + std::to_string(reply.status);
        }
        std::lock_guard lock(mutex_);
        Pair& pair = pairs_[{poller.api, currency}];
        if (quote) {
            // A quote time ahead of the moment it arrived is a clock that runs
            // fast: the arrival is the honest upper bound.
            const std::int64_t quoted = std::min(quote->quotedMicros.value_or(received), received);
            pair.last = Sample{quote->price, quoted, round};
            pair.lastOk = true;
            anyOk = true;
            continue;
        }
        pair.lastOk = false;
        failing.push_back(BtcPairText(currency));
        error = BtcPairText(currency) + ": " + why;
        if (PollSchedule::CallsForBackoff(reply.status) || slowDown) {
            // An exchange saying "not this often" in a 200 answer is refusing
            // as surely as one answering 429.
            refusal = PollSchedule::CallsForBackoff(reply.status) ? reply.status : 429;
            retryAfter = RetryAfterSeconds(reply.retryAfter, received / 1000000);
            // The rest of this round would be refused too, and what this
            // exchange said before no longer counts as its last good word.
            for (const std::string& other : poller.currencies) {
                pairs_[{poller.api, other}].lastOk = false;
            }
            break;
        }
    }
    // The day before the first poll, once the exchange has answered at all.
    if (!poller.unfilled.empty() && anyOk && refusal == 0) {
        Backfill(poller);
    }
    const std::int64_t now = clock_.NowMicros();
    std::unique_lock lock(mutex_);
    ProviderStatus& status = poller.status;
    // An exchange that gave some of its pairs is answering: one pair it no
    // longer lists must neither slow down the others nor mark it as down,
    // though the status names the pair.
    if (anyOk && refusal == 0) {
        poller.schedule.Succeeded(now);
        status.lastPollOk = true;
        status.failedPolls = 0;
        status.lastSuccessMicros = now;
    } else {
        poller.schedule.Failed(now, refusal, retryAfter);
        status.lastPollOk = false;
        ++status.failedPolls;
    }
    status.lastError = error;
    status.failingPairs = std::move(failing);
    status.nextPollMicros = poller.schedule.NextMicros();
    RecordHistory(now);
    lock.unlock();
    SaveHistory(false);
    return true;
}

std::string LiveMarket::BtcPairText(std::string_view currency) {
    std::string text = "BTC/";
    for (const char c : currency) {
        text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

void LiveMarket::RecordHistory(std::int64_t nowMicros) {
    for (const auto& [currency, apis] : settings_.order) {
        const auto served = Served(currency);
        if (!served) {
            continue;
        }
        auto& points = history_[currency];
        if (points.empty() || served->second.quotedMicros > points.back().first) {
            points.emplace_back(served->second.quotedMicros, served->second.price);
        }
        std::erase_if(points,
                      [&](const PricePoint& p) { return p.first < nowMicros - kHistoryMicros; });
    }
}

const LiveMarket::Pair* LiveMarket::PairOf(ExchangeApi api, std::string_view currency) const {
    const auto found = pairs_.find(std::pair<ExchangeApi, std::string>(api, currency));
    return found == pairs_.end() ? nullptr : &found->second;
}

std::optional<std::pair<ExchangeApi, LiveMarket::Sample>> LiveMarket::Served(
    std::string_view currency) const {
    const auto order = settings_.order.find(currency);
    if (order == settings_.order.end()) {
        return std::nullopt;
    }
    std::optional<std::pair<ExchangeApi, Sample>> newest;
    for (const ExchangeApi api : order->second) {
        const Pair* pair = PairOf(api, currency);
        if (pair == nullptr || !pair->last) {
            continue;
        }
        if (pair->lastOk) {
            return std::pair(api, *pair->last);
        }
        if (!newest || pair->last->quotedMicros > newest->second.quotedMicros) {
            newest = std::pair(api, *pair->last);
        }
    }
    return newest;
}

std::optional<double> LiveMarket::BtcPrice(Exchange, std::string_view currency,
                                           double unixSeconds) const {
    const std::string code = Lower(currency);
    // Documents ask for whole seconds: the price of a second is what was known
    // by its end, so a quote that came in during the second asked for counts.
    const auto at = static_cast<std::int64_t>(std::floor(unixSeconds)) * 1000000 + 999999;
    std::lock_guard lock(mutex_);
    const auto served = Served(code);
    if (!served) {
        return std::nullopt;
    }
    if (at >= served->second.quotedMicros) {
        return served->second.price;
    }
    // Earlier moments from what was served then; before the first quote there
    // is no price to give.
    const auto history = history_.find(code);
    if (history == history_.end()) {
        return std::nullopt;
    }
    const auto& points = history->second;
    const auto after =
        std::ranges::upper_bound(points, at, {}, [](const auto& p) { return p.first; });
    if (after == points.begin()) {
        return std::nullopt;
    }
    return std::prev(after)->second;
}

std::optional<double> LiveMarket::UnitsPerYen(std::string_view currency, double) const {
    const std::string code = Lower(currency);
    if (code == "jpy") {
        return 1.0;
    }
    const auto order = settings_.order.find(code);
    if (order == settings_.order.end()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    // Both prices from one exchange and one poll, so that the yen figure is
    // what that exchange showed at that moment; a good last answer first.
    std::optional<double> fallback;
    for (const ExchangeApi api : order->second) {
        const Pair* yen = PairOf(api, "jpy");
        const Pair* other = PairOf(api, code);
        if (yen == nullptr || other == nullptr || !yen->last || !other->last ||
            yen->last->round != other->last->round) {
            continue;
        }
        const double rate = other->last->price / yen->last->price;
        if (yen->lastOk && other->lastOk) {
            return rate;
        }
        if (!fallback) {
            fallback = rate;
        }
    }
    return fallback;
}

std::optional<QuoteInfo> LiveMarket::Quote(std::string_view currency,
                                           std::int64_t nowMicros) const {
    const std::string code = Lower(currency);
    if (!settings_.order.contains(code)) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    const auto served = Served(code);
    if (!served) {
        return QuoteInfo{false, {}, 0, true};
    }
    const std::int64_t staleAfter = settings_.policy.periodMicros * settings_.staleAfterPeriods;
    return QuoteInfo{true, std::string(ExchangeApiName(served->first)), served->second.quotedMicros,
                     nowMicros - served->second.quotedMicros > staleAfter};
}

std::vector<ProviderStatus> LiveMarket::Providers() const {
    std::lock_guard lock(mutex_);
    std::vector<ProviderStatus> out;
    for (const auto& poller : pollers_) {
        out.push_back(poller->status);
    }
    return out;
}

std::optional<bool> LiveMarket::AnyExchangeAnswered() const {
    std::lock_guard lock(mutex_);
    bool allAsked = true;
    for (const auto& poller : pollers_) {
        if (poller->status.lastSuccessMicros > 0) {
            return true;
        }
        allAsked = allAsked && poller->status.failedPolls > 0;
    }
    if (allAsked) {
        return false;
    }
    return std::nullopt;
}

void LiveMarket::Start() {
    Stop();
    {
        std::lock_guard lock(wakeMutex_);
        stopping_ = false;
    }
    for (const auto& poller : pollers_) {
        threads_.emplace_back([this, p = poller.get()] {
            std::unique_lock wakeLock(wakeMutex_);
            while (!stopping_) {
                wakeLock.unlock();
                PollIfDue(*p);
                std::int64_t next = 0;
                {
                    std::lock_guard lock(mutex_);
                    next = p->schedule.NextMicros();
                }
                // Wake at least once a second, so that a clock set forward is
                // noticed soon.
                const std::int64_t wait =
                    std::clamp<std::int64_t>(next - clock_.NowMicros(), 1000, 1000000);
                wakeLock.lock();
                wake_.wait_for(wakeLock, std::chrono::microseconds(wait),
                               [this] { return stopping_; });
            }
        });
    }
}

void LiveMarket::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
    const bool polled = !threads_.empty();
    threads_.clear();
    if (polled) {
        SaveHistory(true);
    }
}

}  // namespace pricelet::feed
