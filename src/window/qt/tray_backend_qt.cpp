#include "window/qt/tray_backend_qt.h"

#include <xcb/xcb.h>

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QMenu>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "window/qt/dbus_menu_exporter.h"
#include "window/qt/desktop_notifications.h"
#include "window/qt/icon_library.h"
#include "window/qt/popup_menu_qt.h"
#include "window/qt/status_notifier_item.h"
#include "window/status_menu_layout.h"

namespace pricelet {

namespace {
// Qt reports both of one click within the same round of events; this is ample.
constexpr int kSameClickMs = 150;
// How often the program looks for a tray while it has none to show its icon in.
constexpr int kTrayLookoutMs = 1000;
// Looks an XEmbed tray must have been there alone: a panel that also hosts
// StatusNotifierItems (xfce4-panel) takes the XEmbed selection first and
// registers as a host a moment later, seconds later on a busy login.
constexpr int kXEmbedSettleLooks = 3;

struct FreeDeleter {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeDeleter>;
}  // namespace

bool StatusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher)) {
        return false;
    }
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusReply<QDBusVariant> reply = properties.call(
        QStringLiteral("Get"), watcher, QStringLiteral("IsStatusNotifierHostRegistered"));
    return reply.isValid() && reply.value().variant().toBool();
}

bool XEmbedTrayPresent() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S0");
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

QtTrayBackend::QtTrayBackend(QObject* parent, int missingTrayWaitMs)
    : QObject(parent),
      menu(new QMenu),
      missingTrayWait(new QTimer(this)),
      trayLookout(new QTimer(this)),
      balloonClickDelay(new QTimer(this)) {
    missingTrayWait->setSingleShot(true);
    missingTrayWait->setInterval(missingTrayWaitMs);
    connect(missingTrayWait, &QTimer::timeout, this, &QtTrayBackend::OnMissingTrayWaitEnded);
    balloonClickDelay->setSingleShot(true);
    balloonClickDelay->setInterval(kSameClickMs);
    connect(balloonClickDelay, &QTimer::timeout, this, &QtTrayBackend::balloonClicked);
    trayLookout->setInterval(kTrayLookoutMs);
    connect(trayLookout, &QTimer::timeout, this, [this] { LookForTray(true); });
    connect(menu, &QMenu::aboutToShow, this, &QtTrayBackend::RefreshMenu);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (runMenu) {
            runMenu(shownMenu.PositionOf(action->data().toInt()));
        }
    });
}

QtTrayBackend::~QtTrayBackend() {
    delete tray;
    delete menu;
}

void QtTrayBackend::ExportMenu(std::function<void(PopupMenu&)> build,
                               std::function<void(int)> run) {
    buildMenu = std::move(build);
    runMenu = std::move(run);
}

void QtTrayBackend::RefreshMenu() {
    if (!buildMenu) {
        return;
    }
    shownMenu.Reset();
    buildMenu(shownMenu);
    SyncQMenu(*menu, shownMenu);
    if (statusMenu != nullptr) {
        statusMenu->SetLayout(StatusMenuLayout(shownMenu));
    }
}

DesktopNotifications& QtTrayBackend::Notifications() {
    if (notifications == nullptr) {
        notifications = new DesktopNotifications(this);
        connect(notifications, &DesktopNotifications::clicked, this,
                &QtTrayBackend::balloonClicked);
    }
    return *notifications;
}

void QtTrayBackend::OnMissingTrayWaitEnded() {
    if (!wanted || !missingTray.WaitEnded(HasIcon())) {
        return;
    }
    std::fputs(kMissingTrayStderr, stderr);
    // A notification of its own: a click on it shows the window, whatever the
    // last balloon's click does.
    missingTrayNotice = new DesktopNotifications(this);
    connect(missingTrayNotice, &DesktopNotifications::clicked, this,
            &QtTrayBackend::missingTrayNoticeClicked);
    missingTrayNotice->Show(kMissingTrayTitle, kMissingTrayText, kIconApp, 0);
}

void QtTrayBackend::LookForTray(bool awaitSettling) {
    if (!wanted || HasIcon()) {
        trayLookout->stop();
        return;
    }
    if (StatusNotifierHostRegistered()) {
        MakeIcon(TrayKind::kStatusNotifier);
        return;
    }
    const bool xembed = XEmbedTrayPresent();
    xembedLooks = xembed ? xembedLooks + 1 : 0;
    if (xembed && (!awaitSettling || xembedLooks >= kXEmbedSettleLooks)) {
        MakeIcon(TrayKind::kXEmbed);
        return;
    }
    trayLookout->start();
}

void QtTrayBackend::MakeIcon(TrayKind found) {
    trayLookout->stop();
    // Qt looks for a StatusNotifierItem host itself as it makes the icon; asked
    // again just before, so that the menu goes where Qt puts the icon.
    kind = StatusNotifierHostRegistered() ? TrayKind::kStatusNotifier : found;
    if (kind == TrayKind::kStatusNotifier) {
        MakeStatusItem();
        return;
    }
    tray = new QSystemTrayIcon(icon);
    tray->setToolTip(tip);
    connect(tray, &QSystemTrayIcon::messageClicked, this, &QtTrayBackend::OnMessageClicked);
    connect(tray, &QSystemTrayIcon::activated, this, &QtTrayBackend::OnActivated);
    tray->show();
}

void QtTrayBackend::MakeStatusItem() {
    statusMenu = new DBusMenuExporter([this] { RefreshMenu(); },
                                      [this](int id) {
                                          if (runMenu) {
                                              runMenu(shownMenu.PositionOf(id));
                                          }
                                      },
                                      this);
    statusItem = new StatusNotifierItem(*statusMenu, this);
    statusItem->SetIcon(icon);
    statusItem->SetToolTip(tip);
    statusItem->SetLabel(label, labelGuide);
    RefreshMenu();
    connect(statusItem, &StatusNotifierItem::activated, this, [this] { emit leftClicked(); });
    // A host that asks for the menu rather than reading it: the exported menu,
    // without a nested loop that would hold up the host's answer.
    connect(statusItem, &StatusNotifierItem::contextMenuAsked, this,
            [this] { menu->popup(QCursor::pos()); });
    Notifications();
    if (!statusItem->Export()) {
        std::fputs("pricelet: the session bus refused the tray item\n", stderr);
    }
}

void QtTrayBackend::OnActivated(QSystemTrayIcon::ActivationReason why) {
    // Whatever the button, a click on the icon is no click on the balloon above it.
    balloonClickDelay->stop();
    sinceIconClick.start();
    if (why == QSystemTrayIcon::Trigger) {
        emit leftClicked();
    } else if (why == QSystemTrayIcon::Context) {
        emit rightClicked();
    }
}

void QtTrayBackend::OnMessageClicked() {
    if (sinceIconClick.isValid() && sinceIconClick.elapsed() < kSameClickMs) {
        return;
    }
    balloonClickDelay->start();
}

const QIcon& QtTrayBackend::Picture(int iconId) {
    const auto found = pictures.find(iconId);
    if (found != pictures.end()) {
        return found->second;
    }
    return pictures.emplace(iconId, LoadIcon(iconId)).first->second;
}

bool QtTrayBackend::Add(int iconId, const std::string& text) {
    wanted = true;
    icon = Picture(iconId);
    tip = QString::fromStdString(text);
    if (tray != nullptr) {
        tray->setIcon(icon);
        tray->setToolTip(tip);
        tray->show();
        return true;
    }
    if (statusItem != nullptr) {
        statusItem->SetIcon(icon);
        statusItem->SetToolTip(tip);
        return true;
    }
    // A tray that is there already is taken at once (the first balloons follow
    // right away); one that comes later is watched until it has settled.
    xembedLooks = 0;
    LookForTray(false);
    if (!HasIcon() && !missingTrayWait->isActive()) {
        missingTrayWait->start();
    }
    return true;
}

bool QtTrayBackend::SetTip(const std::string& text) {
    if (!wanted) {
        return false;
    }
    tip = QString::fromStdString(text);
    if (tray != nullptr) {
        tray->setToolTip(tip);
    }
    if (statusItem != nullptr) {
        statusItem->SetToolTip(tip);
    }
    return true;
}

void QtTrayBackend::SetLabel(const std::string& text, const std::string& guide) {
    label = QString::fromStdString(text);
    labelGuide = QString::fromStdString(guide);
    if (statusItem != nullptr) {
        statusItem->SetLabel(label, labelGuide);
    }
}

bool QtTrayBackend::SetIcon(int iconId) {
    const QIcon picture = Picture(iconId);
    if (picture.isNull() || !wanted) {
        return false;
    }
    icon = picture;
    if (tray != nullptr) {
        tray->setIcon(icon);
    }
    if (statusItem != nullptr) {
        statusItem->SetIcon(icon);
    }
    return true;
}

bool QtTrayBackend::ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                                int iconId) {
    if (!wanted) {
        return false;
    }
    if (tray == nullptr) {
        // Without a tray, the desktop's notifications still show the balloon
        // where it has them; with neither, it is dropped.
        if (statusItem == nullptr && !DesktopNotifications::ServiceAvailable()) {
            return false;
        }
        return Notifications().Show(title, text, iconId, timeoutMs);
    }
    const QString qtTitle = QString::fromStdString(title);
    const QString qtText = QString::fromStdString(text);
    // Qt's own balloon replaces the one still showing by itself.
    if (iconId < 0) {
        tray->showMessage(qtTitle, qtText, QSystemTrayIcon::Information, timeoutMs);
    } else {
        tray->showMessage(qtTitle, qtText, Picture(iconId), timeoutMs);
    }
    return true;
}

bool QtTrayBackend::Remove() {
    if (!wanted) {
        return false;
    }
    wanted = false;
    trayLookout->stop();
    missingTrayWait->stop();
    if (tray != nullptr) {
        tray->hide();
    }
    // The item leaves the panel with its name and objects.
    delete statusItem;
    statusItem = nullptr;
    delete statusMenu;
    statusMenu = nullptr;
    kind = TrayKind::kNone;
    return true;
}

}  // namespace pricelet
