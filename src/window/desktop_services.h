// What the window's own logic needs from the desktop beyond the engine's ports:
// the pointer, the screens and the window's rectangle, the page's size, the popup
// menu, the licence tooltip's window and the start-at-login state. The desktop
// program implements it with Qt; tests with a fake.
#pragma once

#include <functional>
#include <string>

#include "window/alert_form.h"
#include "window/popup_menu.h"
#include "window/tip_window.h"
#include "window/window_placement.h"

namespace pricelet {

class DesktopServices : public MenuPresenter {
  public:
    // The pointer in screen coordinates.
    virtual bool CursorPosition(int& x, int& y) = 0;
    // The monitor the main window is on (the primary one when it is on none);
    // false when no monitor is known.
    virtual bool MonitorOfWindow(MonitorRecord& monitor) = 0;
    // The main window's rectangle, frame included, in screen coordinates, and the
    // size of its client area.
    virtual bool WindowRect(Rect& frame, int& clientWidth, int& clientHeight) = 0;
    // Moves and sizes the main window so that its frame covers `frame`.
    virtual bool SetWindowRect(const Rect& frame) = 0;
    // The screen's logical pixels per inch over 96.
    virtual DpiScale ScreenScale() = 0;
    // The shown document's body size in CSS pixels; false without a document.
    virtual bool PageBodySize(int& width, int& height) = 0;

    // The licence tooltip's window, made on first use (at most 800 pixels wide,
    // with `title` and the information icon); it lives as long as the desktop.
    virtual TipWindow* CreateTipWindow(const std::string& title) = 0;
    virtual bool TipWindowVisible() = 0;
    virtual bool TipWindowRect(Rect& rect) = 0;
    // The licence text of the JSON library the program was built with.
    virtual std::string LicenceText() = 0;

    // Registered to start at login, and this is the installed copy that starts.
    virtual bool StartupRegistered() = 0;
    // Unregisters when registered and running the installed copy, otherwise asks
    // and registers: the registration's files decide the way.
    virtual void ToggleStartupRegistration() = 0;

    // Opens the price alert's dialog with `content` and returns at once: the
    // price watch goes on while it is open. `save` gets what the user
    // confirmed; a cancel calls nothing. A dialog already open comes to the front.
    virtual void EditAlert(const AlertDialogContent& content,
                           std::function<void(const AlertSettings&)> save) = 0;
};

}  // namespace pricelet
