// The window side wired to fakes: the price watch's (watch_fixture.h) plus a
// page that navigates, a window, the desktop's services and the settings file
// in a folder of the test's own.
#pragma once

#include <memory>
#include <string>

#include "settings/setting_store.h"
#include "support/fake_desktop_services.h"
#include "support/fake_window_host.h"
#include "support/main_dialog_probe.h"
#include "support/temp_dir.h"
#include "support/watch_fixture.h"
#include "window/main_dialog.h"

namespace pricelet::testing {

class EngineFixture : public MarketServerFixture {
  protected:
    EngineFixture() {
        SettingStore::Instance().SetFilePath(settingsFile);
        dialog = std::make_unique<MainDialog>(
            MainDialogPorts{page, tray, window, clock, http, browser, desktop}, endpoints);
    }
    ~EngineFixture() override {
        dialog.reset();
        SettingStore::Instance().SetFilePath("");
    }

    PriceWatch& watch() override { return dialog->Watch(); }
    // The window side's state that only a download or the pointer would set.
    MainDialogProbe dialogState() { return MainDialogProbe(*dialog); }

    TempDir folder;
    std::string settingsFile = folder.File("Pricelet.ini");
    FakeWindowHost window;
    FakeDesktopServices desktop;
    std::unique_ptr<MainDialog> dialog;
};

}  // namespace pricelet::testing
