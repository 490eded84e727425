/*
 * Implements DesktopServices with Qt. Window geometry and screen scale come from what the remote
 * window process last reported, falling back to the primary screen before any report arrives. Page
 * size comes from DeferredWebPage and is missing while its document is held. Popup menus run a
 * nested QMenu loop. The tooltip window is made once and kept, and the alert dialog is shown
 * without a modal loop.
 */
#include "window/qt/desktop_services_qt.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "desktop/install_location.h"
#include "desktop/process_launcher.h"
#include "window/qt/alert_dialog.h"
#include "window/qt/deferred_web_page.h"
#include "window/qt/licence_tip_window.h"
#include "window/qt/popup_menu_qt.h"
#include "window/qt/remote_window.h"
#include "window/startup_command.h"

namespace pricelet {

namespace {

// Builds right/bottom from width and height, not from QRect::right(), which is one less. For
// example, a rect at (10,20) of 100×50 becomes {10, 20, 110, 70}.
Rect ToRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

QtDesktopServices::QtDesktopServices(RemoteWindow& window, DeferredWebPage& page)
    : window(window), page(page) {}

// If the dialog has already deleted itself, the QPointer is null and this delete does nothing.
QtDesktopServices::~QtDesktopServices() {
    delete alertDialog;
}

int QtDesktopServices::Show(const PopupMenu& menu, int x, int y) {
    // An empty menu returns 0 without showing anything, the same result as a dismissed menu.
    if (menu.Menus().empty()) {
        return 0;
    }
    QMenu root;
    SyncQMenu(root, menu);
    // exec blocks in its own event loop until the user chooses or dismisses. The choice is
    // returned as the chosen action's data read as an int.
    const QAction* chosen = root.exec(QPoint(x, y));
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

bool QtDesktopServices::CursorPosition(int& x, int& y) {
    const QPoint point = QCursor::pos();
    x = point.x();
    y = point.y();
    return true;
}

bool QtDesktopServices::MonitorOfWindow(MonitorRecord& monitor) {
    // Before a window process has told of its screen, the window will open on
    // the primary one.
    const auto& view = window.View();
    if (view && view->screen.isValid()) {
        monitor.monitor = ToRect(view->screen);
        monitor.workArea = ToRect(view->workArea);
        monitor.deviceName = view->screenName.toStdString();
        return true;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return false;
    }
    monitor.monitor = ToRect(screen->geometry());
    monitor.workArea = ToRect(screen->availableGeometry());
    monitor.deviceName = screen->name().toStdString();
    return true;
}

bool QtDesktopServices::WindowRect(Rect& frame, int& clientWidth, int& clientHeight) {
    const auto& view = window.View();
    if (!view) {
        return false;
    }
    frame = ToRect(view->frame);
    clientWidth = view->client.width();
    clientHeight = view->client.height();
    return true;
}

bool QtDesktopServices::SetWindowRect(const Rect& frame) {
    window.SetFrame(frame);
    return true;
}

// 96 dpi counts as scale 1, so a screen at 144 dpi gives 1.5. With no screen at all, a
// default-built DpiScale is returned.
DpiScale QtDesktopServices::ScreenScale() {
    const auto& view = window.View();
    if (view) {
        return {view->dpiX / 96.0, view->dpiY / 96.0};
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return {screen->logicalDotsPerInchX() / 96.0, screen->logicalDotsPerInchY() / 96.0};
}

bool QtDesktopServices::PageBodySize(int& width, int& height) {
    // False while the page is held, because HasDocument needs a shown engine page.
    if (!page.HasDocument()) {
        return false;
    }
    width = page.ScrollWidth();
    height = page.ScrollHeight();
    return true;
}

// Only the first call's title is used; later calls return the same window.
TipWindow* QtDesktopServices::CreateTipWindow(const std::string& title) {
    if (!tip) {
        tip = std::make_unique<LicenceTipWindow>(QString::fromStdString(title), kTooltipMaxWidth);
    }
    return tip.get();
}

bool QtDesktopServices::TipWindowVisible() {
    return tip && tip->isVisible();
}

bool QtDesktopServices::TipWindowRect(Rect& rect) {
    if (!tip) {
        return false;
    }
    rect = ToRect(tip->frameGeometry());
    return true;
}

std::string QtDesktopServices::LicenceText() {
    // Read from the compiled-in Qt resources; an unreadable resource gives an empty string.
    QFile file(QStringLiteral(":/pricelet/licence.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

bool QtDesktopServices::StartupRegistered() {
    // A registration counts only when the running copy is the installed one.
    return IsStartupRegistered() && IsRunningInstalledCopy();
}

void QtDesktopServices::ToggleStartupRegistration() {
    PosixProcessLauncher launcher;
    pricelet::ToggleStartupRegistration(window, launcher, InstallPathsFor());
}

void QtDesktopServices::EditAlert(const AlertDialogContent& content,
                                  std::function<void(const AlertSettings&)> save) {
    // Once the dialog closes, the QPointer becomes null and the next call builds a new dialog.
    // While one is open, the content and callback of later calls are dropped and the open dialog
    // is only brought forward.
    if (!alertDialog) {
        // No exec(): a modal loop here would hold the tray menu's handler, and
        // with it every later tray event, until the dialog closed.
        alertDialog = new AlertDialog(content, std::move(save));
        alertDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    alertDialog->show();
    alertDialog->raise();
    alertDialog->activateWindow();
}

}  // namespace pricelet
