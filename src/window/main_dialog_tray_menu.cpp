// The tray menu: built from the present state at every right click, and the
// command behind each of its items.
#include "desktop/version_info.h"
#include "market/server_paths.h"
#include "window/desktop_services.h"
#include "window/main_dialog.h"
#include "window/tray_menu.h"

namespace pricelet {

void MainDialog::OnTrayMenu() {
    int x = 0;
    int y = 0;
    desktop.CursorPosition(x, y);
    PopupMenu menu;
    BuildCurrentTrayMenu(menu);
    // The menu runs its own event loop: timer ticks go on while it is open, and
    // the command acts on the state at the moment it closes.
    RunTrayMenuCommand(menu.Track(desktop, x, y));
}

void MainDialog::BuildCurrentTrayMenu(PopupMenu& menu) {
    BuildTrayMenu(menu, {switches, desktop.StartupRegistered()});
}

void MainDialog::RunTrayMenuCommand(int position) {
    const TrayCommand command = TrayCommandAt(position);
    switch (command.kind) {
        case TrayCommand::Kind::kSetInterval:
            SetIntervalSeconds(command.seconds);
            break;
        case TrayCommand::Kind::kToggleBalloonForPrice:
            switches.balloonForPrice = !switches.balloonForPrice;
            break;
        case TrayCommand::Kind::kToggleBalloonForNews:
            switches.balloonForNews = !switches.balloonForNews;
            break;
        case TrayCommand::Kind::kToggleStartup:
            desktop.ToggleStartupRegistration();
            break;
        case TrayCommand::Kind::kOpenSoftwarePage:
            OpenPage(endpoints.MainPagePrefix());
            break;
        case TrayCommand::Kind::kOpenNewsPage:
            OpenPage(endpoints.newsBase + std::string(server_paths::kHotNewsPage));
            break;
        case TrayCommand::Kind::kOpenReleaseNotes: {
            const VersionInfo version = VersionInfo::OfThisProgram();
            OpenPage(endpoints.vendorBase + std::string(server_paths::kPressReleasePage) +
                     "?file_name=" + std::string(server_paths::kReleaseFilePrefix) +
                     version.VersionLabelText("build"));
            break;
        }
        case TrayCommand::Kind::kExit:
            window.EndProgram();
            break;
        case TrayCommand::Kind::kNone:
            break;
    }
}

}  // namespace pricelet
