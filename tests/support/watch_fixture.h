// A price watch wired to fakes: the page's cells, a recording tray, a clock the
// test drives, a capturing browser, a window that counts its calls, and
// downloads answered by a server in memory that plays the vendor server, the
// news server and the three ticker services (the download itself is tested
// against real servers on its own). The window's tests build on the same server
// (engine_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "market/endpoints.h"
#include "market/http_fetch.h"
#include "market/minute_time.h"
#include "market/server_paths.h"
#include "support/capturing_browser_opener.h"
#include "support/fake_clock.h"
#include "support/fake_page.h"
#include "support/fake_tray_backend.h"
#include "support/fake_watch_host.h"
#include "support/in_memory_server.h"
#include "support/price_watch_probe.h"
#include "support/scoped_env.h"
#include "window/price_watch.h"

namespace pricelet::testing {

// Downloads from the server in memory, with a hook that runs first: a test can
// make a download fail in ways no server can (a processor fault, an exception).
// `answer`, when set, answers instead of the server, given the download's time
// limit.
class ProbeHttpClient final : public HttpClient {
  public:
    explicit ProbeHttpClient(InMemoryServer& server) : server(server) {}

    std::function<void(const std::string&)> before;
    std::function<FetchResult(const std::string& url, long timeLimitMs)> answer;
    std::vector<long> timeLimits;  // of every download, in order

    FetchResult Fetch(const std::string& url, long timeLimitMs) override {
        timeLimits.push_back(timeLimitMs);
        if (before) {
            before(url);
        }
        if (answer) {
            return answer(url, timeLimitMs);
        }
        return server.Get(url, timeLimitMs);
    }
    FetchedPage FetchPage(const std::string& url, long timeLimitMs) override {
        return server.GetPage(url, timeLimitMs);
    }

  private:
    InMemoryServer& server;
};

// The servers, the fakes both sides share, and the ticker and document paths.
class MarketServerFixture : public ::testing::Test {
  protected:
    MarketServerFixture() {
        endpoints.vendorBase = server.Base();
        endpoints.newsBase = server.Base();
        endpoints.mtGoxHost = server.Host();
        endpoints.btcChinaHost = server.Host();
        endpoints.coinDeskHost = server.Host();
    }

    // The watch under test, whoever owns it.
    virtual PriceWatch& watch() = 0;
    // Its state that no operation sets directly.
    PriceWatchProbe state() { return PriceWatchProbe(watch()); }
    // Changes the market the watch is handed, as a completed page would.
    void EditMarket(const std::function<void(MarketDescription&)>& edit) {
        MarketDescription market = watch().Market();
        edit(market);
        watch().SetMarket(std::move(market));
    }

    std::string MainPage(const std::string& file = "cdbpi_btcusd_1501.php") const {
        return endpoints.MainPagePrefix() + file;
    }
    static std::string MarketListPath() {
        return std::string(server_paths::kSoftwareFolder) +
               std::string(server_paths::kMarketListFile);
    }
    // Where the news server keeps the rate and news documents of the minute
    // `minutesBack` before the clock's current one.
    std::string RatePath(int minutesBack) {
        return std::string(server_paths::kRateDocumentPrefix) +
               std::to_string(MinuteTime(clock.NowSeconds(), minutesBack)) + ".js";
    }
    std::string NewsPath(int minutesBack) {
        return std::string(server_paths::kNewsDocumentPrefix) +
               std::to_string(MinuteTime(clock.NowSeconds(), minutesBack)) + ".js";
    }

    // The market reads the BTC China ticker of the loopback server.
    static constexpr const char* kTickerPath = "/data/ticker";
    void UseBtcChinaTicker() {
        EditMarket([this](MarketDescription& market) {
            market.apiUrl = server.Base() + kTickerPath + "?market=btccny";
        });
    }
    void ServeLast(const std::string& last) {
        server.Serve(kTickerPath, R"({"ticker":{"high":"1","last":")" + last + R"("}})");
    }

    // Minute times and update stamps are local time: a fixed zone keeps them known.
    ScopedEnv zone{"TZ", "JST-9"};
    InMemoryServer server;
    Endpoints endpoints;
    FakePage page;
    FakeTrayBackend tray;
    FakeClock clock;
    CapturingBrowserOpener browser;
    ProbeHttpClient http{server};
};

// The price watch on its own, with only its own ports.
class WatchFixture : public MarketServerFixture {
  protected:
    WatchFixture() { Rebuild(endpoints); }

    PriceWatch& watch() override { return *priceWatch; }
    // A fresh watch over the same fakes, for other servers.
    void Rebuild(const Endpoints& servers) {
        priceWatch.reset();
        priceWatch = std::make_unique<PriceWatch>(
            PriceWatchPorts{page, tray, clock, http, browser, host}, servers);
    }

    FakeWatchHost host;
    std::unique_ptr<PriceWatch> priceWatch;
};

}  // namespace pricelet::testing
