#include "prices/live_market.h"
#include "text/ascii_case.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace pricelet::feed {
namespace {

constexpr std::int64_t kHistoryMicros = 25 * 3600 * 1000000LL;  // the chart shows a day
constexpr int kBackfillRounds = 3;
constexpr const char* kHistoryFile = "history.json";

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
    : settings(std::move(settings)), http(http), clock(clock) {
    for (const auto& [api, base] : this->settings.baseUrls) {
        std::vector<std::string> currencies;
        for (const auto& [currency, apis] : this->settings.order) {
            if (std::ranges::find(apis, api) != apis.end() && TickerPathFor(api, currency)) {
                currencies.push_back(currency);
            }
        }
        if (currencies.empty()) {
            continue;  // named for nothing it trades: never asked
        }
        auto poller = std::make_unique<Poller>(api, base, std::move(currencies),
                                               PollSchedule(this->settings.policy, uniform));
        poller->status.name = std::string(ExchangeApiName(api));
        poller->status.baseUrl = base;
        if (this->settings.backfill && api == ExchangeApi::kKraken) {
            for (const std::string& currency : poller->currencies) {
                if (KrakenCandlesPathFor(currency)) {
                    poller->unfilled.push_back(currency);
                }
            }
        }
        pollers.push_back(std::move(poller));
    }
    if (!this->settings.stateDir.empty()) {
        std::string error;
        state = StateFolder::Open(this->settings.stateDir, error);
        if (!state) {
            std::fprintf(stderr, "pricelet-feed: %s; the price history is not kept\n",
                         error.c_str());
        }
    }
    LoadHistory();
}

LiveMarket::~LiveMarket() {
    Stop();
}

std::int64_t LiveMarket::StaleAfterMicros() const {
    return settings.policy.periodMicros * settings.staleAfterPeriods;
}

void LiveMarket::LoadHistory() {
    if (!state) {
        return;
    }
    const StateRead read = state->Read(kHistoryFile, kLargestHistoryText);
    if (read.kind == StateRead::Kind::kAbsent) {
        return;  // the first start: nothing kept yet
    }
    if (read.kind == StateRead::Kind::kRefused) {
        std::fprintf(stderr, "pricelet-feed: %s; starting without it\n", read.error.c_str());
        return;
    }
    std::string error;
    const std::int64_t now = clock.NowMicros();
    auto kept = ReadHistoryText(read.text, now, error);
    if (!kept) {
        std::fprintf(stderr, "pricelet-feed: %s/%s: %s; starting without it\n",
                     state->Path().c_str(), kHistoryFile, error.c_str());
        return;
    }
    std::lock_guard lock(mutex);
    for (auto& [currency, points] : *kept) {
        if (!settings.order.contains(currency)) {
            continue;
        }
        std::erase_if(points, [&](const PricePoint& p) { return p.first < now - kHistoryMicros; });
        MergePoints(history[currency], points);
    }
}

void LiveMarket::SaveHistory(bool now) {
    if (!state) {
        return;
    }
    // One writer of the state files at a time: the partial file is made
    // afresh by each.
    std::lock_guard savingLock(saving);
    std::string text;
    {
        std::lock_guard lock(mutex);
        const std::int64_t at = clock.NowMicros();
        if (!now && at - savedMicros < 60 * 1000000LL) {
            return;
        }
        savedMicros = at;
        text = HistoryText(history);
    }
    // Written beside and renamed over, so that a crash never leaves half a file.
    std::string notice;
    std::string error;
    const bool replaced = state->Replace(kHistoryFile, text, notice, error);
    if (!notice.empty()) {
        std::fprintf(stderr, "pricelet-feed: %s\n", notice.c_str());
    }
    if (!replaced) {
        std::fprintf(stderr, "pricelet-feed: %s\n", error.c_str());
    }
}

void LiveMarket::Backfill(Poller& poller) {
    std::vector<std::string> still;
    for (std::size_t i = 0; i < poller.unfilled.size(); ++i) {
        const std::string& currency = poller.unfilled[i];
        const ExchangeReply reply =
            http.Get(poller.baseUrl + *KrakenCandlesPathFor(currency), settings.timeoutMs);
        const std::int64_t received = clock.NowMicros();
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
        std::lock_guard lock(mutex);
        MergePoints(history[currency], *points);
    }
    poller.unfilled = std::move(still);
    if (++poller.backfillRounds >= kBackfillRounds) {
        poller.unfilled.clear();  // the chart fills as the feed runs instead
    }
}

void LiveMarket::PollDue() {
    for (const auto& poller : pollers) {
        PollIfDue(*poller);
    }
}

bool LiveMarket::PollIfDue(Poller& poller) {
    std::unique_lock polling(poller.polling, std::try_to_lock);
    if (!polling.owns_lock()) {
        return false;  // another thread is asking this exchange right now
    }
    {
        std::lock_guard lock(mutex);
        if (!poller.schedule.Due(clock.NowMicros())) {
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
        const ExchangeReply reply = http.Get(url, settings.timeoutMs);
        const std::int64_t received = clock.NowMicros();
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
        std::lock_guard lock(mutex);
        Pair& pair = pairs[{poller.api, currency}];
        if (quote) {
            // A quote time ahead of the moment it arrived is a clock that runs
            // fast: the arrival is the honest upper bound.
            const std::int64_t quoted = std::min(quote->quotedMicros.value_or(received), received);
            pair.last = Sample{quote->price, quoted, received, round};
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
                pairs[{poller.api, other}].lastOk = false;
            }
            break;
        }
    }
    // The day before the first poll, once the exchange has answered at all.
    if (!poller.unfilled.empty() && anyOk && refusal == 0) {
        Backfill(poller);
    }
    const std::int64_t now = clock.NowMicros();
    std::unique_lock lock(mutex);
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
    for (const auto& [currency, apis] : settings.order) {
        const auto served = Served(currency, nowMicros);
        if (!served) {
            continue;
        }
        // Each quote once, at the moment it reached the feed, so that the
        // chart never shows it earlier; one already stale when it came (a
        // ticker that stood still) not at all.
        const Sample& sample = served->second;
        std::int64_t& recorded = recordedQuotes[currency];
        auto& points = history[currency];
        if (sample.quotedMicros > recorded &&
            sample.arrivedMicros - sample.quotedMicros <= StaleAfterMicros() &&
            (points.empty() || sample.arrivedMicros > points.back().first)) {
            points.emplace_back(sample.arrivedMicros, sample.price);
            recorded = sample.quotedMicros;
        }
        std::erase_if(points,
                      [&](const PricePoint& p) { return p.first < nowMicros - kHistoryMicros; });
    }
}

const LiveMarket::Pair* LiveMarket::PairOf(ExchangeApi api, std::string_view currency) const {
    const auto found = pairs.find(std::pair<ExchangeApi, std::string>(api, currency));
    return found == pairs.end() ? nullptr : &found->second;
}

std::optional<std::pair<ExchangeApi, LiveMarket::Sample>> LiveMarket::Served(
    std::string_view currency, std::int64_t nowMicros) const {
    const auto order = settings.order.find(currency);
    if (order == settings.order.end()) {
        return std::nullopt;
    }
    // An exchange can answer every poll with a ticker that stood still (one
    // in maintenance does): answering is not enough, its quote must be fresh.
    std::optional<std::pair<ExchangeApi, Sample>> freshest;
    for (const ExchangeApi api : order->second) {
        const Pair* pair = PairOf(api, currency);
        if (pair == nullptr || !pair->last) {
            continue;
        }
        if (pair->lastOk && nowMicros - pair->last->quotedMicros <= StaleAfterMicros()) {
            return std::pair(api, *pair->last);
        }
        if (!freshest || pair->last->quotedMicros > freshest->second.quotedMicros) {
            freshest = std::pair(api, *pair->last);
        }
    }
    return freshest;
}

std::optional<double> LiveMarket::Observed(std::string_view currency,
                                           std::int64_t secondMicros) const {
    const auto found = history.find(currency);
    if (found == history.end()) {
        return std::nullopt;
    }
    // What had come in by the end of that second, unless it was stale by then.
    const auto& points = found->second;
    const auto after = std::ranges::upper_bound(points, secondMicros + 999999, {},
                                                [](const auto& p) { return p.first; });
    if (after == points.begin() || secondMicros - std::prev(after)->first > StaleAfterMicros()) {
        return std::nullopt;
    }
    return std::prev(after)->second;
}

std::optional<double> LiveMarket::BtcPrice(Exchange, std::string_view currency,
                                           double unixSeconds) const {
    const std::string code = Lower(currency);
    // Documents ask for whole seconds: the price of a second is what was known
    // by its end, so a quote that came in during the second asked for counts.
    const auto second = static_cast<std::int64_t>(std::floor(unixSeconds)) * 1000000;
    std::lock_guard lock(mutex);
    const std::int64_t now = clock.NowMicros();
    if (second + 999999 < now) {
        return Observed(code, second);
    }
    // The present is the served quote, however old: the documents carry its
    // time, and the status document says it is stale.
    const auto served = Served(code, now);
    if (!served) {
        return std::nullopt;
    }
    return served->second.price;
}

std::optional<double> LiveMarket::ObservedPrice(Exchange, std::string_view currency,
                                                double unixSeconds) const {
    const auto second = static_cast<std::int64_t>(std::floor(unixSeconds)) * 1000000;
    std::lock_guard lock(mutex);
    return Observed(Lower(currency), second);
}

std::optional<double> LiveMarket::UnitsPerYen(std::string_view currency, double) const {
    const std::string code = Lower(currency);
    if (code == "jpy") {
        return 1.0;
    }
    const auto order = settings.order.find(code);
    if (order == settings.order.end()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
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
    if (!settings.order.contains(code)) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
    const auto served = Served(code, nowMicros);
    if (!served) {
        return QuoteInfo{false, {}, 0, true};
    }
    return QuoteInfo{true, std::string(ExchangeApiName(served->first)), served->second.quotedMicros,
                     nowMicros - served->second.quotedMicros > StaleAfterMicros()};
}

std::vector<ProviderStatus> LiveMarket::Providers() const {
    std::lock_guard lock(mutex);
    std::vector<ProviderStatus> out;
    for (const auto& poller : pollers) {
        out.push_back(poller->status);
    }
    return out;
}

std::optional<bool> LiveMarket::AnyExchangeAnswered() const {
    std::lock_guard lock(mutex);
    bool allAsked = true;
    for (const auto& poller : pollers) {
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
        std::lock_guard lock(wakeMutex);
        stopping = false;
    }
    for (const auto& poller : pollers) {
        threads.emplace_back([this, p = poller.get()] {
            std::unique_lock wakeLock(wakeMutex);
            while (!stopping) {
                wakeLock.unlock();
                PollIfDue(*p);
                std::int64_t next = 0;
                {
                    std::lock_guard lock(mutex);
                    next = p->schedule.NextMicros();
                }
                // Wake at least once a second, so that a clock set forward is
                // noticed soon.
                const std::int64_t wait =
                    std::clamp<std::int64_t>(next - clock.NowMicros(), 1000, 1000000);
                wakeLock.lock();
                wake.wait_for(wakeLock, std::chrono::microseconds(wait),
                              [this] { return stopping; });
            }
        });
    }
}

void LiveMarket::Stop() {
    {
        std::lock_guard lock(wakeMutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& thread : threads) {
        thread.join();
    }
    const bool polled = !threads.empty();
    threads.clear();
    if (polled) {
        SaveHistory(true);
    }
}

}  // namespace pricelet::feed
