// The tray port over QSystemTrayIcon. Balloons go to Qt's own balloon on an
// XEmbed tray, and to the desktop's notification service where a
// StatusNotifierItem host owns the tray (Qt could not report their clicks there).
//
// Qt decides once per process whether its icons go to a StatusNotifierItem host
// or to an XEmbed tray, when it makes its first icon. So no icon is made before a
// tray exists: at a start at login the panel often comes after the program, and
// the icon then appears as soon as it does. A panel that restarts gets the icon
// again from Qt itself.
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <map>

#include "window/popup_menu.h"
#include "window/tray_backend.h"

class QMenu;

namespace pricelet {

class DesktopNotifications;

enum class TrayKind { kNone, kXEmbed, kStatusNotifier };

class QtTrayBackend final : public QObject, public TrayBackend {
    Q_OBJECT
  public:
    explicit QtTrayBackend(QObject* parent = nullptr);
    ~QtTrayBackend() override;

    // The icon shows now, or as soon as a tray appears; balloons before that are
    // dropped.
    bool Add(int iconId, const std::string& tip) override;
    bool SetTip(const std::string& tip) override;
    bool SetIcon(int iconId) override;
    bool ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                     int iconId) override;
    bool Remove() override;

    // Where a StatusNotifierItem host shows the tray, it shows the menu itself
    // (over DBusMenu): `build` makes the menu from the present state whenever the
    // host is about to show it, and `run` carries out the item chosen there (its
    // position, as PopupMenu::Track gives it).
    void ExportMenu(std::function<void(PopupMenu&)> build, std::function<void(int)> run);
    // Brings the exported menu's marks up to date.
    void RefreshMenu();

    TrayKind Kind() const { return kind; }

  signals:
    void leftClicked();
    // Only where the program shows the menu itself (an XEmbed tray).
    void rightClicked();
    void balloonClicked();

  private:
    // Makes the icon when a tray is there; with `awaitSettling`, an XEmbed tray
    // only once it has stood alone for a few looks.
    void LookForTray(bool awaitSettling);
    void MakeIcon(TrayKind found);
    void OnActivated(QSystemTrayIcon::ActivationReason why);
    void OnMessageClicked();

    QSystemTrayIcon* tray = nullptr;
    QMenu* menu;
    DesktopNotifications* notifications = nullptr;
    QTimer* trayLookout;
    // Qt's own balloon reports a click on the tray icon, with any button, as a
    // click on the balloon as well; a balloon click that comes with an icon click
    // is the icon's.
    QTimer* balloonClickDelay;
    QElapsedTimer sinceIconClick;
    std::function<void(PopupMenu&)> buildMenu;
    std::function<void(int)> runMenu;
    PopupMenu shownMenu;
    TrayKind kind = TrayKind::kNone;
    // Looks in a row that found an XEmbed tray and no StatusNotifierItem host.
    int xembedLooks = 0;
    bool wanted = false;
    QIcon icon;
    // Each picture is rendered from its drawing once; balloons and updates reuse it.
    const QIcon& Picture(int iconId);
    std::map<int, QIcon> pictures;
    QString tip;
};

// True when a StatusNotifierItem host is registered on the session bus, which is
// when Qt puts its tray icon there.
bool StatusNotifierHostRegistered();
// True when an XEmbed tray owns the X screen's system tray selection.
bool XEmbedTrayPresent();

}  // namespace pricelet
