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
    // The frame's share (window minus client) stays as it is.
    const int width = static_cast<int>(std::trunc(
        window.Width() + ContentExtent(scrollWidth, kMinContentWidth, scale.x) - clientWidth));
    const int height = static_cast<int>(std::trunc(
        window.Height() + ContentExtent(scrollHeight, kMinContentHeight, scale.y) - clientHeight));
    const int limit = monitor.workArea.bottom - monitor.monitor.top;
    int top = window.top;
    if (top + height >= limit) {
        top = limit - height;
    }
    if (top < 0) {
        top = 0;
    }
    return {window.left, top, window.left + width, top + height};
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
