// The tray menu's items and the command behind each position, both read from
// one table. Built fresh at every right click, so the marks always show the
// present state.
#pragma once

#include "settings/user_switches.h"
#include "window/popup_menu.h"

namespace pricelet {

struct TrayMenuState {
    UserSwitches switches;
    bool startupRegistered = false;  // registered and running the installed copy
};

void BuildTrayMenu(PopupMenu& menu, const TrayMenuState& state);

struct TrayCommand {
    enum class Kind {
        kNone,
        kSetInterval,  // `seconds` holds the interval
        kToggleBalloonForPrice,
        kToggleBalloonForNews,
        kToggleStartup,
        kEditAlert,
        kOpenSoftwarePage,
        kOpenNewsPage,
        kOpenReleaseNotes,
        kExit,
    };
    Kind kind = Kind::kNone;
    double seconds = 0;
};

// The command of the item at `position` (what PopupMenu::Track returned); -1 and
// every unknown position give kNone.
TrayCommand TrayCommandAt(int position);

}  // namespace pricelet
