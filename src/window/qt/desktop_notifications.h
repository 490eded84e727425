// Balloons through the desktop's notification service (org.freedesktop.
// Notifications). Used where a StatusNotifierItem host owns the tray, and where
// there is no tray at all. The program asks for a "default" action and treats
// its invocation as the balloon click.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "window/notification_sequence.h"

namespace pricelet {

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    explicit DesktopNotifications(QObject* parent = nullptr);

    // True when the session bus has a notification service, running or startable.
    static bool ServiceAvailable();

    // Shows a notification that replaces the one this object showed last, with
    // the large balloon picture `iconId` (negative: the desktop's information
    // icon). False when the service cannot be reached.
    bool Show(const std::string& title, const std::string& text, int iconId, int timeoutMs);

  signals:
    void clicked();

  private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

  private:
    void Send(const NotificationRequest& request);
    void AskCapabilities();

    NotificationSequence sequence;
    // Until the service has said otherwise: every common one reads body markup.
    bool serviceReadsMarkup = true;
};

}  // namespace pricelet
