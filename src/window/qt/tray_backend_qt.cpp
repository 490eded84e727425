#include "window/qt/tray_backend_qt.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

#include "window/qt/desktop_notifications.h"
#include "window/qt/icon_library.h"

namespace pricelet {

namespace {
// The large balloon icon is drawn at the largest size it is made for.
constexpr int kBalloonImageSize = 48;
// Qt reports both of one click within the same round of events; this is ample.
constexpr int kSameClickMs = 150;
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

QtTrayBackend::QtTrayBackend(QObject* parent)
    : QObject(parent),
      tray(new QSystemTrayIcon(this)),
      notifications(new DesktopNotifications(this)),
      balloonClickDelay(new QTimer(this)) {
    balloonClickDelay->setSingleShot(true);
    balloonClickDelay->setInterval(kSameClickMs);
    connect(balloonClickDelay, &QTimer::timeout, this, &QtTrayBackend::balloonClicked);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger) {
            balloonClickDelay->stop();
            sinceIconClick.start();
            emit leftClicked();
        } else if (why == QSystemTrayIcon::Context) {
            emit rightClicked();
        }
    });
    connect(tray, &QSystemTrayIcon::messageClicked, this, &QtTrayBackend::OnMessageClicked);
    connect(notifications, &DesktopNotifications::clicked, this, &QtTrayBackend::balloonClicked);
}

void QtTrayBackend::OnMessageClicked() {
    if (sinceIconClick.isValid() && sinceIconClick.elapsed() < kSameClickMs) {
        return;
    }
    balloonClickDelay->start();
}

bool QtTrayBackend::Add(int iconId, const std::string& tip) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    notificationService = StatusNotifierHostRegistered();
    tray->setIcon(LoadIcon(iconId));
    tray->setToolTip(QString::fromStdString(tip));
    tray->show();
    return tray->isVisible();
}

bool QtTrayBackend::SetTip(const std::string& tip) {
    if (!tray->isVisible()) {
        return false;
    }
    tray->setToolTip(QString::fromStdString(tip));
    return true;
}

bool QtTrayBackend::SetIcon(int iconId) {
    const QIcon icon = LoadIcon(iconId);
    if (icon.isNull() || !tray->isVisible()) {
        return false;
    }
    tray->setIcon(icon);
    return true;
}

bool QtTrayBackend::ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                                int iconId) {
    if (!tray->isVisible()) {
        return false;
    }
    const QString qtTitle = QString::fromStdString(title);
    const QString qtText = QString::fromStdString(text);
    if (notificationService) {
        const QImage image = iconId < 0 ? QImage() : RenderIcon(iconId, kBalloonImageSize);
        return notifications->Show(qtTitle, qtText, image, timeoutMs);
    }
    // Qt's own balloon replaces the one still showing by itself.
    if (iconId < 0) {
        tray->showMessage(qtTitle, qtText, QSystemTrayIcon::Information, timeoutMs);
    } else {
        tray->showMessage(qtTitle, qtText, LoadIcon(iconId), timeoutMs);
    }
    return true;
}

bool QtTrayBackend::Remove() {
    if (!tray->isVisible()) {
        return false;
    }
    tray->hide();
    return true;
}

}  // namespace pricelet
