/*
 * Picks Qt's window-system connection: the user's QT_QPA_PLATFORM leaves Qt's own choice, an
 * answering X server comes before Wayland, and Wayland needs both an answering compositor and the
 * plugin. Otherwise the error names each display that was set and why it failed.
 */
#include "app/platform_choice.h"

namespace pricelet {

PlatformChoice ChoosePlatform(const DisplayEnvironment& environment) {
    if (!environment.userPlatform.empty()) {
        return {};
    }
    const bool x11 = !environment.x11Display.empty();
    const bool wayland = !environment.waylandDisplay.empty();
    if (!x11 && !wayland) {
        return {"",
                "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
    }
    if (x11 && environment.x11Reachable) {
        return {"xcb", ""};
    }
    if (wayland && environment.waylandReachable && environment.waylandPluginInstalled) {
        return {"wayland", ""};
    }
    // With DISPLAY :0 silent and WAYLAND_DISPLAY wayland-0 answering but no plugin, the text reads
    // "cannot open the X display :0, and the Wayland display wayland-0 needs ...".
    std::string why;
    if (x11) {
        why = "cannot open the X display " + environment.x11Display;
    }
    if (wayland) {
        if (!why.empty()) {
            why += ", and ";
        }
        if (!environment.waylandReachable) {
            why += "no Wayland compositor answers at " + environment.waylandDisplay;
        } else {
            why += "the Wayland display " + environment.waylandDisplay +
                   " needs Qt's Wayland platform plugin (Debian package qt6-wayland), which "
                   "is not installed";
        }
    }
    return {"", why};
}

}  // namespace pricelet
