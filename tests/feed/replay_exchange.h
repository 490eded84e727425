/*
 * Stands in for an exchange on a loopback HTTP server: a test registers a Recorded reply for each
 * path and query with Answer, points the feed at Base(), and afterwards reads Requests,
 * AllRequests and MostInFlight to see what the feed asked and how many requests overlapped. Serve
 * runs on the server's thread pool, counts the request under the mutex, takes the recorded reply
 * or a 404, and may hold it back for its delay. The destructor wakes any held reply before
 * stopping the server. The recorded namespace builds ticker and candle bodies, and ManualClock
 * gives a time that only the test moves.
 */
#pragma once

// A stand-in for one exchange on loopback: it answers each ticker request with
// the recorded answer set for it, counts the requests and notes how many were
// in flight at once.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "prices/feed_clock.h"

namespace pricelet::feed::testing {

struct Recorded {
    // Lets a test give just a status and body, with no Retry-After header and no delay.
    Recorded(int status, std::string body, std::string retryAfter = "", int delayMs = 0)
        : status(status),
          body(std::move(body)),
          retryAfter(std::move(retryAfter)),
          delayMs(delayMs) {}
    int status = 200;
    std::string body;
    // Sent as the Retry-After header only when not empty.
    std::string retryAfter;
    int delayMs = 0;  // held back this long, as a stuck exchange would
};

class ReplayExchange {
  public:
    ReplayExchange() {
        // Eight worker threads, so up to eight requests can be held by delays at once and
        // MostInFlight can rise above one.
        server.new_task_queue = [] { return new httplib::ThreadPool(8); };
        server.Get(
            ".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
        // Binding before listening lets Base() be known as soon as the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits for the listener thread, so a request sent right after construction is not
        // refused.
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // stopping is set under the mutex and `released` notified before server.stop(), so a Serve
    // held in its delay wakes at once instead of waiting out the full delay while stop and join
    // wait on it.
    ~ReplayExchange() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        released.notify_all();
        server.stop();
        thread.join();
    }

    ReplayExchange(const ReplayExchange&) = delete;
    ReplayExchange& operator=(const ReplayExchange&) = delete;

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }

    // From now on `target` (path and query) answers with `answer`.
    void Answer(const std::string& target, Recorded answer) {
        std::lock_guard lock(mutex);
        // Replaces any earlier answer for the same target; requests already in Serve keep the copy
        // they took.
        answers.insert_or_assign(target, std::move(answer));
    }

    int Requests(const std::string& target) const {
        std::lock_guard lock(mutex);
        const auto found = requests.find(target);
        return found == requests.end() ? 0 : found->second;
    }

    int AllRequests() const {
        std::lock_guard lock(mutex);
        int total = 0;
        for (const auto& [target, count] : requests) {
            total += count;
        }
        return total;
    }

    // The highest number of Serve calls that were running at the same time since construction.
    int MostInFlight() const { return mostInFlight.load(); }

  private:
    void Serve(const httplib::Request& req, httplib::Response& res) {
        // The loop raises mostInFlight to `now` only when `now` is higher; a failed exchange
        // reloads `seen` with the current value, so a larger value set by another thread ends the
        // loop.
        const int now = ++inFlight;
        int seen = mostInFlight.load();
        while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
        }
        // The target is the path followed by the parameters in the order req.params holds them,
        // the first after ? and the rest after &; e.g. /0/public/Ticker with pair=XBTUSD gives
        // /0/public/Ticker?pair=XBTUSD, and Answer must use the same form.
        std::string target = req.path;
        for (const auto& [name, value] : req.params) {
            target += (target == req.path ? "?" : "&") + name + "=" + value;
        }
        // Unrecorded targets are still counted and receive this 404 body.
        Recorded answer{404, "{\"error\":\"not recorded\"}", {}, 0};
        {
            std::unique_lock lock(mutex);
            ++requests[target];
            if (const auto found = answers.find(target); found != answers.end()) {
                answer = found->second;
            }
            // Holds the reply for delayMs with the lock released while waiting, ending early once
            // stopping is set; a delay of 0 returns at once.
            released.wait_for(lock, std::chrono::milliseconds(answer.delayMs),
                              [this] { return stopping; });
        }
        res.status = answer.status;
        if (!answer.retryAfter.empty()) {
            res.set_header("Retry-After", answer.retryAfter);
        }
        res.set_content(answer.body, "application/json");
        // Decremented when the handler returns, so MostInFlight counts running handlers, not open
        // connections.
        --inFlight;
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::string, Recorded> answers;
    std::map<std::string, int> requests;
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
};

// Answers written from the documented shapes of each exchange's ticker.
namespace recorded {

// `amount` and `code` are pasted into the JSON text as given, so both must already be JSON-safe.
inline std::string CoinbaseSpot(const std::string& code, const std::string& amount) {
    return R"({"data":{"amount":")" + amount + R"(","base":"BTC","currency":")" + code + R"("}})";
}

// Only the pair key and the first entry of "c", the last trade price, vary; every other field is
// fixed.
inline std::string KrakenTicker(const std::string& pairKey, const std::string& last) {
    return R"({"error":[],"result":{")" + pairKey +
           R"(":{"a":["101250.00000","1","1.000"],)"
           R"("b":["101249.90000","2","2.000"],"c":[")" +
           last +
           R"(","0.00150000"],"v":["1234.5","2345.6"],"p":["101000.1","100900.2"],)"
           R"("t":[12345,23456],"l":["99800.0","99500.0"],"h":["102000.0","102500.0"],)"
           R"("o":"100500.0"}}})";
}

// `ltp` goes in as a bare JSON number and `timestamp` as a string.
inline std::string BitflyerTicker(const std::string& ltp, const std::string& timestamp) {
    return R"({"product_code":"BTC_JPY","state":"RUNNING","timestamp":")" + timestamp +
           R"(","tick_id":3579246,"best_bid":15800000.0,"best_ask":15801000.0,)"
           R"("best_bid_size":0.1,"best_ask_size":0.2,"total_bid_depth":100.0,)"
           R"("total_ask_depth":120.0,"market_bid_size":0.0,"market_ask_size":0.0,"ltp":)" +
           ltp + R"(,"volume":12345.6,"volume_by_product":2345.6})";
}

// Kraken's five-minute candles as its OHLC endpoint gives them: `count` rows
// from `firstStart` (seconds), closing at `firstClose` + one per candle.
inline std::string KrakenCandles(const std::string& pairKey, std::int64_t firstStart, int count,
                                 double firstClose) {
    // Row i starts at firstStart + 300·i and uses firstClose + i for all five price fields; e.g.
    // firstStart 1000, count 2, firstClose 50 gives rows at 1000 and 1300 with "50.000000" and
    // "51.000000", and "last" 1300.
    std::string rows;
    for (int i = 0; i < count; ++i) {
        const std::string close = std::to_string(firstClose + i);
        rows += (i == 0 ? "" : ",") + std::string("[") + std::to_string(firstStart + i * 300) +
                ",\"" + close + "\",\"" + close + "\",\"" + close + "\",\"" + close + "\",\"" +
                close + "\",\"1.25000000\",17]";
    }
    return R"({"error":[],"result":{")" + pairKey + R"(":[)" + rows + R"(],"last":)" +
           std::to_string(firstStart + (count - 1) * 300) + "}}";
}

}  // namespace recorded

// A clock that moves only when the test moves it.
class ManualClock final : public FeedClock {
  public:
    explicit ManualClock(std::int64_t micros) : micros(micros) {}
    // Atomic, so feed threads can read the time while the test thread sets or advances it.
    std::int64_t NowMicros() const override { return micros.load(); }
    void Set(std::int64_t micros) { this->micros.store(micros); }
    void Advance(std::int64_t micros) { this->micros += micros; }

  private:
    std::atomic<std::int64_t> micros;
};

}  // namespace pricelet::feed::testing
