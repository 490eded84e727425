#include "window/window_placement.h"

#include <cmath>

namespace pricelet {

bool Rect::Intersects(const Rect& other) const {
    if (IsEmpty() || other.IsEmpty()) {
        return false;
    }
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

namespace {
// Scaled content size never below the scaled minimum.
double ContentExtent(int scrolled, int minimum, double scale) {
    const double content = scale * scrolled;
    const double least = scale * minimum;
    return content > least ? content : least;
}
}  // namespace

Rect FitWindowRect(const Rect& window, int clientWidth, int clientHeight, int scrollWidth,
                   int scrollHeight, DpiScale scale, const MonitorRecord& monitor) {
    // The page says how large it is, so a page may say anything: the window
    // never grows past the work area, however large the page says it is.
    const Rect work = monitor.workArea.Offset(-monitor.monitor.left, -monitor.monitor.top);
    const auto within = [](double extent, int most) {
        return static_cast<int>(std::trunc(extent < most ? extent : most));
    };
    // The frame's share (window minus client) stays as it is.
    const int width =
        within(window.Width() + ContentExtent(scrollWidth, kMinContentWidth, scale.x) - clientWidth,
               work.Width());
    const int height = within(
        window.Height() + ContentExtent(scrollHeight, kMinContentHeight, scale.y) - clientHeight,
        work.Height());
    // The left edge stays unless the window would pass the work area's right edge.
    int left = window.left;
    if (left + width > work.right) {
        left = work.right - width > work.left ? work.right - width : work.left;
    }
    const int limit = work.bottom;
    int top = window.top;
    if (top + height >= limit) {
        top = limit - height;
    }
    if (top < work.top) {
        top = work.top;
    }
    return {left, top, left + width, top + height};
}

std::optional<Rect> ToScreen(const Rect& relative, const MonitorRecord& monitor) {
    const Rect screen = relative.Offset(monitor.monitor.left, monitor.monitor.top);
    if (!screen.Intersects(monitor.monitor)) {
        return std::nullopt;
    }
    return screen;
}

int LiftedTooltipTop(const Rect& tip, const Rect& workArea) {
    if (tip.bottom >= workArea.bottom) {
        return tip.top - (tip.bottom - workArea.bottom);
    }
    return tip.top;
}

}  // namespace pricelet
