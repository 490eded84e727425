// The tray menu's items and the command behind each position. Built fresh at
// every right click, so the marks always show the present state.
#pragma once

#include <array>

#include "window/popup_menu.h"

namespace pricelet {

// The update intervals the menu offers, in the order of its first seven items.
inline constexpr std::array<double, 7> kMenuIntervals = {15, 30, 60, 300, 600, 1800, 3600};

struct TrayMenuState {
    double intervalSeconds = 60.0;
    bool balloonForPrice = true;
    bool balloonForNews = true;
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
