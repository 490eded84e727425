// A MainDialog wired to fakes: a page of elements, a recording tray, a window, a
// clock the test drives, a capturing browser, and downloads answered by a server
// in memory that plays the vendor server, the news server and the three ticker
// services (the download itself is tested against real servers on its own).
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
#include "settings/setting_store.h"
#include "support/capturing_browser_opener.h"
#include "support/fake_clock.h"
#include "support/fake_desktop_services.h"
#include "support/fake_page.h"
#include "support/fake_tray_backend.h"
#include "support/fake_window_host.h"
#include "support/in_memory_server.h"
#include "support/main_dialog_probe.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "window/main_dialog.h"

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

class EngineFixture : public ::testing::Test {
  protected:
    EngineFixture() {
        endpoints.vendorBase = server.Base();
        endpoints.newsBase = server.Base();
        endpoints.mtGoxHost = server.Host();
        endpoints.btcChinaHost = server.Host();
        endpoints.coinDeskHost = server.Host();
        SettingStore::Instance().SetFilePath(settingsFile);
        dialog = std::make_unique<MainDialog>(
            MainDialogPorts{page, tray, window, clock, http, browser, desktop}, endpoints);
    }
    ~EngineFixture() override {
        dialog.reset();
        SettingStore::Instance().SetFilePath("");
    }

    // The dialog's private state, for setting up and checking an operation.
    MainDialogProbe state() { return MainDialogProbe(*dialog); }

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
        state().currentMarket.apiUrl = server.Base() + kTickerPath + "?market=btccny";
    }
    void ServeLast(const std::string& last) {
        server.Serve(kTickerPath, R"({"ticker":{"high":"1","last":")" + last + R"("}})");
    }

    // Minute times and update stamps are local time: a fixed zone keeps them known.
    ScopedEnv zone{"TZ", "JST-9"};
    InMemoryServer server;
    TempDir folder;
    std::string settingsFile = folder.File("Pricelet.ini");
    Endpoints endpoints;
    FakePage page;
    FakeTrayBackend tray;
    FakeWindowHost window;
    FakeClock clock;
    CapturingBrowserOpener browser;
    ProbeHttpClient http{server};
    FakeDesktopServices desktop;
    std::unique_ptr<MainDialog> dialog;
};

}  // namespace pricelet::testing
