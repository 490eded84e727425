// The arithmetic that keeps the window and the licence tooltip on their monitor:
// the window sized to its page, never below a minimum nor past the work area; the tooltip lifted
// out of the area below the work area.
#pragma once

#include <optional>
#include <string>

namespace pricelet {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Intersects(const Rect& other) const;
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

struct MonitorRecord {
    Rect monitor;            // the whole display area
    Rect workArea;           // without panels and docks
    std::string deviceName;  // the monitor's identity; empty for "not found"
};

// Logical pixels per inch of the screen, divided by 96.
struct DpiScale {
    double x = 1.0;
    double y = 1.0;
};

inline constexpr int kMinContentWidth = 480;
inline constexpr int kMinContentHeight = 320;
inline constexpr int kTooltipOffsetX = 20;
inline constexpr int kTooltipMaxWidth = 800;

// The window's new rectangle, relative to the monitor's top-left corner, for a
// window whose rectangle (frame included, monitor-relative) is `window`, whose
// client area is `clientWidth` × `clientHeight` and whose page body scrolls over
// `scrollWidth` × `scrollHeight` CSS pixels. The window never passes the work
// area: no larger than it, and its left edge moves only to keep its right edge
// inside.
Rect FitWindowRect(const Rect& window, int clientWidth, int clientHeight, int scrollWidth,
                   int scrollHeight, DpiScale scale, const MonitorRecord& monitor);

// The rectangle in screen terms, or nothing when it would not touch the monitor
// (then the window is left where it is).
std::optional<Rect> ToScreen(const Rect& relative, const MonitorRecord& monitor);

// The top edge for a tooltip at `tip` (screen terms) so that its bottom edge does
// not pass the work area's bottom.
int LiftedTooltipTop(const Rect& tip, const Rect& workArea);

}  // namespace pricelet
