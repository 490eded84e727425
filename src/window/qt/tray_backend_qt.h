// The tray port: the program's own StatusNotifierItem where a panel hosts such
// items (status_notifier_item, with the price as its label), Qt's
// QSystemTrayIcon on an XEmbed tray. Balloons go to Qt's own balloon on an
// XEmbed tray, and to the desktop's notification service everywhere else: where
// a StatusNotifierItem host owns the tray, and where there is no tray at all
// (GNOME without its AppIndicator extension), so the price and the news still
// reach the user.
//
// Qt decides once per process whether its icons go to a StatusNotifierItem host
// or to an XEmbed tray, when it makes its first icon. So no icon is made before a
// tray exists: at a start at login the panel often comes after the program, and
// the icon then appears as soon as it does. A panel that restarts gets the icon
// again (from the item's own watch of the panel's watcher, or from Qt).
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <map>

#include "window/missing_tray_notice.h"
#include "window/popup_menu.h"
#include "window/tray_backend.h"

class QMenu;

namespace pricelet {

class DBusMenuExporter;
class DesktopNotifications;
class StatusNotifierItem;

enum class TrayKind { kNone, kXEmbed, kStatusNotifier };

class QtTrayBackend final : public QObject, public TrayBackend {
    Q_OBJECT
  public:
    // `missingTrayWaitMs`: how long a program started by hand waits for a tray
    // before it says that the desktop has none.
    explicit QtTrayBackend(QObject* parent = nullptr, int missingTrayWaitMs = kMissingTrayWaitMs);
    ~QtTrayBackend() override;

    // Only a program started by hand says that the desktop shows no tray; set
    // before the icon is first added.
    void SetStartedByHand(bool byHand) { missingTray = MissingTrayNotice(byHand); }

    // The icon shows now, or as soon as a tray appears; balloons before that are
    // dropped.
    bool Add(int iconId, const std::string& tip) override;
    bool SetTip(const std::string& tip) override;
    bool SetIcon(int iconId) override;
    void SetLabel(const std::string& text, const std::string& guide) override;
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
    // The notice that the desktop shows no tray was clicked.
    void missingTrayNoticeClicked();

  private:
    // Makes the icon when a tray is there; with `awaitSettling`, an XEmbed tray
    // only once it has stood alone for a few looks.
    void LookForTray(bool awaitSettling);
    void MakeIcon(TrayKind found);
    void MakeStatusItem();
    bool HasIcon() const { return tray != nullptr || statusItem != nullptr; }
    DesktopNotifications& Notifications();
    void OnMissingTrayWaitEnded();
    void OnActivated(QSystemTrayIcon::ActivationReason why);
    void OnMessageClicked();

    // On an XEmbed tray only.
    QSystemTrayIcon* tray = nullptr;
    // Where a StatusNotifierItem host owns the tray.
    StatusNotifierItem* statusItem = nullptr;
    DBusMenuExporter* statusMenu = nullptr;
    // Shown by a host that asks the item for its menu rather than reading it.
    QMenu* menu;
    // Made only once needed: it talks to the notification service, which the
    // bus would otherwise start for nothing on an XEmbed tray.
    DesktopNotifications* notifications = nullptr;
    DesktopNotifications* missingTrayNotice = nullptr;
    MissingTrayNotice missingTray{false};
    QTimer* missingTrayWait;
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
    QString label;
    QString labelGuide;
};

// True when a StatusNotifierItem host is registered on the session bus, which is
// when Qt puts its tray icon there.
bool StatusNotifierHostRegistered();
// True when an XEmbed tray owns the X screen's system tray selection.
bool XEmbedTrayPresent();

}  // namespace pricelet
