// Which of Qt's window-system connections the program opens. The program places
// its window and its licence tooltip itself and reads the pointer for its menu;
// a native Wayland connection allows none of that, so where a Wayland session
// also offers XWayland the program goes through X. The user's own
// QT_QPA_PLATFORM always wins. Without any usable display the program says why
// instead of letting Qt abort.
#pragma once

#include <string>

namespace pricelet {

struct DisplayEnvironment {
    std::string userPlatform;             // QT_QPA_PLATFORM
    std::string x11Display;               // DISPLAY
    std::string waylandDisplay;           // WAYLAND_DISPLAY
    bool x11Reachable = false;            // an X server answers on x11Display
    bool waylandReachable = false;        // a compositor listens on waylandDisplay
    bool waylandPluginInstalled = false;  // Qt's "wayland" platform plugin
};

struct PlatformChoice {
    // The platform to ask Qt for; empty leaves Qt's own choice (the user's).
    std::string platform;
    // Why the program cannot open a window; empty when it can.
    std::string error;
};

PlatformChoice ChoosePlatform(const DisplayEnvironment& environment);

}  // namespace pricelet
