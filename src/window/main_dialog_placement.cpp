// The window sized to its page and the licence tooltip kept inside the work area.
#include "window/desktop_services.h"
#include "window/main_dialog.h"
#include "window/window_placement.h"

namespace pricelet {

namespace {
constexpr const char* kLicenceTipTitle = "picojsonの著作権について";
}

// Sizes the window to the page's scroll size on the window's own monitor. `force` lets a hidden
// window be fitted too, as OnShowWindow does. When any figure can't be had, it returns false and
// the window stays where it was.
bool MainDialog::FitWindowToPage(bool force) {
    if (!force && !window.IsVisible()) {
        return false;
    }
    if (page.CurrentUrl().empty()) {
        return false;
    }
    int scrollWidth = 0;
    int scrollHeight = 0;
    if (!desktop.PageBodySize(scrollWidth, scrollHeight)) {
        return false;
    }
    MonitorRecord monitor;
    if (!desktop.MonitorOfWindow(monitor) || monitor.monitor.IsEmpty()) {
        return false;
    }
    Rect frame;
    int clientWidth = 0;
    int clientHeight = 0;
    if (!desktop.WindowRect(frame, clientWidth, clientHeight)) {
        return false;
    }
    // FitWindowRect works in coordinates relative to the monitor's top-left corner, and ToScreen
    // turns its result back. When ToScreen yields nothing, the window isn't moved, but the call
    // still counts as done.
    const Rect relative = frame.Offset(-monitor.monitor.left, -monitor.monitor.top);
    const Rect fitted = FitWindowRect(relative, clientWidth, clientHeight, scrollWidth,
                                      scrollHeight, desktop.ScreenScale(), monitor);
    if (const auto onScreen = ToScreen(fitted, monitor)) {
        desktop.SetWindowRect(*onScreen);
    }
    return true;
}

bool MainDialog::ShowLicenceTip() {
    if (licenceTip.HasWindow() && desktop.TipWindowVisible()) {
        // Already showing: it stays where it is.
        return true;
    }
    // The tip window is created once and kept; later calls only move it and set its text.
    if (!licenceTip.HasWindow()) {
        licenceTip.Attach(desktop.CreateTipWindow(kLicenceTipTitle));
    }
    int x = 0;
    int y = 0;
    desktop.CursorPosition(x, y);
    // The tip is first placed at the pointer so its size can be read. It is then moved again, with
    // its top lifted to fit the work area.
    licenceTip.TrackPosition(x + kTooltipOffsetX, y);
    licenceTip.SetText(desktop.LicenceText());
    Rect tip;
    desktop.TipWindowRect(tip);
    // The main window's monitor decides, not the pointer's.
    MonitorRecord monitor;
    if (!desktop.MonitorOfWindow(monitor) || monitor.monitor.IsEmpty()) {
        return false;
    }
    licenceTip.TrackPosition(x + kTooltipOffsetX, LiftedTooltipTop(tip, monitor.workArea));
    return true;
}

}  // namespace pricelet
