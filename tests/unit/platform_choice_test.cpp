/*
 * Checks ChoosePlatform, which chooses a display platform name from a DisplayEnvironment or
 * explains why none can be opened. The cases require xcb wherever an X display answers, wayland
 * only when X does not and Wayland can be used, and an empty platform with no error when the
 * environment already names a platform.
 */
#include <gtest/gtest.h>

#include "app/platform_choice.h"

namespace pricelet {
namespace {

TEST(PlatformChoice, PrefersXWhereverItAnswersAndWaylandOnlyWithoutIt) {
    struct Case {
        const char* what;
        DisplayEnvironment environment;
        const char* platform;
    };
    // Three cases share ":0" and "wayland-0" and differ only in the flags, so the flags alone
    // decide between xcb and wayland.
    const Case cases[] = {
        {"X11 session", {"", ":0", "", true, false, false}, "xcb"},
        {"Wayland session with XWayland", {"", ":0", "wayland-0", true, true, true}, "xcb"},
        {"Wayland session without XWayland", {"", "", "wayland-0", false, true, true}, "wayland"},
        {"XWayland named but gone", {"", ":0", "wayland-0", false, true, true}, "wayland"},
        {"the user's choice", {"wayland", ":0", "wayland-0", true, true, true}, ""},
        {"the user's choice without display", {"offscreen", "", "", false, false, false}, ""},
    };
    for (const Case& c : cases) {
        const PlatformChoice choice = ChoosePlatform(c.environment);
        EXPECT_EQ(choice.platform, c.platform) << c.what;
        EXPECT_EQ(choice.error, "") << c.what;
    }
}

TEST(PlatformChoice, SaysWhyWhenNoDisplayCanBeOpened) {
    struct Case {
        const char* what;
        DisplayEnvironment environment;
        const char* saying;
    };
    const Case cases[] = {
        {"nothing set", {"", "", "", false, false, false}, "neither DISPLAY nor WAYLAND_DISPLAY"},
        {"X server gone", {"", ":7", "", false, false, false}, "cannot open the X display :7"},
        {"Wayland without the plugin", {"", "", "wayland-0", false, true, false}, "qt6-wayland"},
        {"compositor gone",
         {"", "", "wayland-1", false, false, true},
         "no Wayland compositor answers at wayland-1"},
        {"both gone",
         {"", ":7", "wayland-1", false, false, true},
         "cannot open the X display :7, and no Wayland"},
    };
    for (const Case& c : cases) {
        const PlatformChoice choice = ChoosePlatform(c.environment);
        EXPECT_EQ(choice.platform, "") << c.what;
        // Only a fragment of each message is required, so the wording around it can change; when
        // both displays are gone the X failure must come first in the text.
        EXPECT_NE(choice.error.find(c.saying), std::string::npos) << c.what << ": " << choice.error;
    }
}

}  // namespace
}  // namespace pricelet
