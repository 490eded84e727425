#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "prices/exchange_http.h"
#include "prices/exchange_quotes.h"
#include "prices/feed_clock.h"
#include "prices/poll_schedule.h"
#include "prices/price_history.h"
#include "prices/price_source.h"
#include "prices/state_folder.h"

namespace pricelet::feed {

struct LiveSettings {
    // Where each exchange is asked; an exchange absent here is not polled.
    std::map<ExchangeApi, std::string> baseUrls;
    // Per currency, the exchanges that may serve it, the preferred first.
    std::map<std::string, std::vector<ExchangeApi>, std::less<>> order;
    PollPolicy policy;
    long timeoutMs = 10000;
    int staleAfterPeriods = 5;
    // Fill the chart's day at the start from Kraken's five-minute candles of
    // the currencies it trades, so that a feed started just now has a day.
    bool backfill = true;
    // Where the price history is kept across restarts; empty: nowhere. A
    // folder others may write is refused, and the history then not kept.
    std::string stateDir;
};

// Coinbase, Kraken and bitFlyer at their internet addresses; yen from bitFlyer
// first, every other currency from Coinbase first.
LiveSettings DefaultLiveSettings();

// Prices of exchanges alive today. Each exchange is polled on its own schedule
// by one poller, never by the clients that read the prices, so however many
// clients ask, an exchange sees one poll per period and one request at a time.
class LiveMarket final : public PriceSource {
  public:
    // `uniform` gives numbers in [0, 1) for the backoff jitter.
    LiveMarket(LiveSettings settings, ExchangeHttp& http, const FeedClock& clock,
               std::function<double()> uniform);
    ~LiveMarket() override;
    LiveMarket(const LiveMarket&) = delete;
    LiveMarket& operator=(const LiveMarket&) = delete;

    // Polls, in this thread, each exchange whose time has come and that no
    // other thread is polling at the moment.
    void PollDue();

    // One thread per exchange, polling as its schedule says until `Stop`.
    void Start();
    void Stop();

    std::optional<double> BtcPrice(Exchange exchange, std::string_view currency,
                                   double unixSeconds) const override;
    std::optional<double> ObservedPrice(Exchange exchange, std::string_view currency,
                                        double unixSeconds) const override;
    std::optional<double> UnitsPerYen(std::string_view currency, double unixSeconds) const override;
    std::optional<QuoteInfo> Quote(std::string_view currency,
                                   std::int64_t nowMicros) const override;
    std::vector<ProviderStatus> Providers() const override;

    // Whether any exchange has given a price yet, or, while none has, every
    // exchange has been asked at least once; nothing while some are still at
    // their first poll.
    std::optional<bool> AnyExchangeAnswered() const;
    std::int64_t PeriodMicros() const override { return settings.policy.periodMicros; }

  private:
    struct Sample {
        double price = 0;
        std::int64_t quotedMicros = 0;   // when the exchange quoted it
        std::int64_t arrivedMicros = 0;  // when its answer reached the feed
        std::uint64_t round = 0;         // which poll of its exchange brought it
    };
    struct Pair {
        std::optional<Sample> last;
        bool lastOk = false;
    };
    struct Poller {
        Poller(ExchangeApi api, std::string baseUrl, std::vector<std::string> currencies,
               PollSchedule schedule)
            : api(api),
              baseUrl(std::move(baseUrl)),
              currencies(std::move(currencies)),
              schedule(std::move(schedule)) {}
        ExchangeApi api;
        std::string baseUrl;
        std::vector<std::string> currencies;
        PollSchedule schedule;
        std::mutex polling;  // held for the whole poll: one request in flight
        std::uint64_t rounds = 0;
        ProviderStatus status;
        std::vector<std::string> unfilled;  // currencies the backfill still owes
        int backfillRounds = 0;
    };

    bool PollIfDue(Poller& poller);
    void RecordHistory(std::int64_t nowMicros);
    // Asks `poller`'s exchange for the candles of each currency not filled yet.
    void Backfill(Poller& poller);
    void LoadHistory();
    // Writes the history when a minute has passed since it last did, or `now`.
    void SaveHistory(bool now);
    // How old a quote may be and still count as the price of the moment.
    std::int64_t StaleAfterMicros() const;
    // The sample served for `currency` at `nowMicros`: of the exchanges whose
    // last answer was good, the first in its order whose quote is not stale;
    // else the freshest quote any of them gave.
    std::optional<std::pair<ExchangeApi, Sample>> Served(std::string_view currency,
                                                         std::int64_t nowMicros) const;
    // The price the history holds for the second starting at `secondMicros`.
    std::optional<double> Observed(std::string_view currency, std::int64_t secondMicros) const;
    const Pair* PairOf(ExchangeApi api, std::string_view currency) const;
    static std::string BtcPairText(std::string_view currency);

    LiveSettings settings;
    ExchangeHttp& http;
    const FeedClock& clock;
    std::vector<std::unique_ptr<Poller>> pollers;

    mutable std::mutex mutex;  // guards everything below and each poller's status
    std::map<std::pair<ExchangeApi, std::string>, Pair, std::less<>> pairs;
    PriceHistory history;
    // By currency, the quote time of the newest served quote in the history.
    std::map<std::string, std::int64_t, std::less<>> recordedQuotes;
    std::int64_t savedMicros = 0;  // when the history was last written
    std::optional<StateFolder> state;
    std::mutex saving;

    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace pricelet::feed
