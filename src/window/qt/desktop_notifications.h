// Balloons through the desktop's notification service (org.freedesktop.
// Notifications). Used where a StatusNotifierItem host owns the tray: Qt sends
// balloons there without actions and never reports a click, so the program asks
// for a "default" action itself and treats its invocation as the balloon click.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace pricelet {

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    explicit DesktopNotifications(QObject* parent = nullptr);

    // Shows a notification that replaces the one this object showed last. A null
    // `image` uses the desktop's information icon. False when the service cannot
    // be reached.
    bool Show(const QString& title, const QString& text, const QImage& image, int timeoutMs);

  signals:
    void clicked();

  private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

  private:
    uint shownId = 0;
};

}  // namespace pricelet
