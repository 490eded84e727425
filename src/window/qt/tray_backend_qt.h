// The tray port over QSystemTrayIcon. Balloons go to Qt's own balloon on an
// XEmbed tray, and to the desktop's notification service where a
// StatusNotifierItem host owns the tray (Qt could not report their clicks there).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "window/tray_backend.h"

namespace pricelet {

class DesktopNotifications;

class QtTrayBackend final : public QObject, public TrayBackend {
    Q_OBJECT
  public:
    explicit QtTrayBackend(QObject* parent = nullptr);

    bool Add(int iconId, const std::string& tip) override;
    bool SetTip(const std::string& tip) override;
    bool SetIcon(int iconId) override;
    bool ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                     int iconId) override;
    bool Remove() override;

    // Whether balloons go through the notification service.
    bool UsesNotificationService() const { return notificationService; }

  signals:
    void leftClicked();
    void rightClicked();
    void balloonClicked();

  private:
    void OnMessageClicked();

    QSystemTrayIcon* tray;
    DesktopNotifications* notifications;
    // Qt's own balloon reports a click on the tray icon as a click on the balloon
    // as well; a balloon click that comes with an icon click is the icon's.
    QTimer* balloonClickDelay;
    QElapsedTimer sinceIconClick;
    bool notificationService = false;
};

// True when a StatusNotifierItem host is registered on the session bus, which is
// when Qt puts its tray icon there.
bool StatusNotifierHostRegistered();

}  // namespace pricelet
