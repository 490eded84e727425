#include "window/qt/desktop_services_qt.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include "desktop/install_location.h"
#include "desktop/process_launcher.h"
#include "window/qt/deferred_web_page.h"
#include "window/qt/licence_tip_window.h"
#include "window/qt/popup_menu_qt.h"
#include "window/startup_command.h"

namespace pricelet {

namespace {

Rect ToRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

QtDesktopServices::QtDesktopServices(QWidget& window, WindowHost& host, DeferredWebPage& page)
    : window(window), host(host), page(page) {}

QtDesktopServices::~QtDesktopServices() = default;

int QtDesktopServices::Show(const PopupMenu& menu, int x, int y) {
    if (menu.Menus().empty()) {
        return 0;
    }
    QMenu root;
    SyncQMenu(root, menu);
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
    QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return false;
    }
    monitor.monitor = ToRect(screen->geometry());
    monitor.workArea = ToRect(screen->availableGeometry());
    monitor.deviceName = screen->name().toStdString();
    return true;
}

bool QtDesktopServices::WindowRect(Rect& frame, int& clientWidth, int& clientHeight) {
    frame = ToRect(window.frameGeometry());
    clientWidth = window.width();
    clientHeight = window.height();
    return true;
}

bool QtDesktopServices::SetWindowRect(const Rect& frame) {
    // The frame's share is whatever the window manager adds around the client.
    const QRect outer = window.frameGeometry();
    const int extraWidth = outer.width() - window.width();
    const int extraHeight = outer.height() - window.height();
    window.move(frame.left, frame.top);
    // The user cannot resize the window; only the program does.
    window.setFixedSize(frame.Width() - extraWidth, frame.Height() - extraHeight);
    return true;
}

DpiScale QtDesktopServices::ScreenScale() {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return {};
    }
    return {screen->logicalDotsPerInchX() / 96.0, screen->logicalDotsPerInchY() / 96.0};
}

bool QtDesktopServices::PageBodySize(int& width, int& height) {
    if (!page.HasDocument()) {
        return false;
    }
    width = page.ScrollWidth();
    height = page.ScrollHeight();
    return true;
}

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
    QFile file(QStringLiteral(":/pricelet/licence.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

bool QtDesktopServices::StartupRegistered() {
    return IsStartupRegistered() && IsRunningInstalledCopy();
}

void QtDesktopServices::ToggleStartupRegistration() {
    PosixProcessLauncher launcher;
    pricelet::ToggleStartupRegistration(host, launcher, InstallPathsFor());
}

}  // namespace pricelet
