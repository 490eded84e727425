// What the program and its window process tell each other, one JSON object a
// line over a private socket pair: "op" names the message, the other members
// carry its values. Written once for both ends.
#pragma once

#include <QLatin1StringView>

namespace pricelet::window_messages {

inline constexpr QLatin1StringView kOp{"op"};

// Program to window process. "begin" comes first, before the window is made:
// "place", when given, is where it stands (as "place" below, with "client":
// left and top are then the client area's).
inline constexpr QLatin1StringView kBegin{"begin"};
inline constexpr QLatin1StringView kLoad{"load"};    // url
inline constexpr QLatin1StringView kRun{"run"};      // script
inline constexpr QLatin1StringView kPlace{"place"};  // left, top, width, height (client)
inline constexpr QLatin1StringView kShow{"show"};    // the window appears
inline constexpr QLatin1StringView kHide{"hide"};
inline constexpr QLatin1StringView kFront{"front"};  // raised and activated
inline constexpr QLatin1StringView kQuit{"quit"};

// Window process to program.
inline constexpr QLatin1StringView kNavigation{"navigation"};  // url, main
inline constexpr QLatin1StringView kLoaded{"loaded"};          // ok, url
inline constexpr QLatin1StringView kReport{"report"};          // message
// The window as the desktop shows it: visible, minimized, exposed, frame and
// client [left, top, width, height], screen and work area
// [left, top, width, height], screenName, dpiX, dpiY.
inline constexpr QLatin1StringView kState{"state"};
inline constexpr QLatin1StringView kClose{"close"};      // the user's close button
inline constexpr QLatin1StringView kForeign{"foreign"};  // port, address, uid of another
                                                         // user's listener, refused

}  // namespace pricelet::window_messages
