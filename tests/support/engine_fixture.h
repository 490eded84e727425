// A MainDialog wired to fakes: a page of elements, a recording tray, a window, a
// clock the test drives, a capturing browser, and real HTTP to a loopback server
// that plays the vendor server, the news server and the three ticker services.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "market/endpoints.h"
#include "market/http_fetch.h"
#include "settings/setting_store.h"
#include "support/capturing_browser_opener.h"
#include "support/fake_clock.h"
#include "support/fake_page.h"
#include "support/fake_tray_backend.h"
#include "support/fake_window_host.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "window/main_dialog.h"

namespace pricelet::testing {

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
            MainDialogPorts{page, tray, window, clock, http, browser}, endpoints);
    }
    ~EngineFixture() override {
        dialog.reset();
        SettingStore::Instance().SetFilePath("");
    }

    std::string MainPage(const std::string& file = "cdbpi_btcusd_1501.php") const {
        return endpoints.MainPagePrefix() + file;
    }
    // The path the news server serves a per-minute document under.
    static std::string MinutePath(const std::string& prefix, std::int64_t minuteTime) {
        return prefix + std::to_string(minuteTime) + ".js";
    }

    LoopbackServer server;
    TempDir folder;
    std::string settingsFile = folder.File("Pricelet.ini");
    Endpoints endpoints;
    FakePage page;
    FakeTrayBackend tray;
    FakeWindowHost window;
    FakeClock clock;
    CapturingBrowserOpener browser;
    CurlHttpClient http;
    std::unique_ptr<MainDialog> dialog;
};

}  // namespace pricelet::testing
