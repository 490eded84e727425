// The desktop around the window, for the window's own logic: pointer, screens,
// the window's rectangle, the page's size, the popup menu, the licence tooltip
// and the start-at-login state.
#pragma once

#include <QPointer>
#include <memory>

#include "window/desktop_services.h"

namespace pricelet {

class AlertDialog;
class LicenceTipWindow;
class DeferredWebPage;
class RemoteWindow;

class QtDesktopServices final : public DesktopServices {
  public:
    // `window` is the main window as its process last told of it, also the host
    // that asks the user.
    QtDesktopServices(RemoteWindow& window, DeferredWebPage& page);
    ~QtDesktopServices() override;

    int Show(const PopupMenu& menu, int x, int y) override;
    bool CursorPosition(int& x, int& y) override;
    bool MonitorOfWindow(MonitorRecord& monitor) override;
    bool WindowRect(Rect& frame, int& clientWidth, int& clientHeight) override;
    bool SetWindowRect(const Rect& frame) override;
    DpiScale ScreenScale() override;
    bool PageBodySize(int& width, int& height) override;
    TipWindow* CreateTipWindow(const std::string& title) override;
    bool TipWindowVisible() override;
    bool TipWindowRect(Rect& rect) override;
    std::string LicenceText() override;
    bool StartupRegistered() override;
    void ToggleStartupRegistration() override;
    void EditAlert(const AlertDialogContent& content,
                   std::function<void(const AlertSettings&)> save) override;

  private:
    RemoteWindow& window;
    DeferredWebPage& page;
    std::unique_ptr<LicenceTipWindow> tip;
    // The alert dialog while it is open; it deletes itself when closed.
    QPointer<AlertDialog> alertDialog;
};

}  // namespace pricelet
