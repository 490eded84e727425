// The tray item exported over D-Bus as a StatusNotifierItem
// (org.kde.StatusNotifierItem), for panels that host such items: xfce4-panel,
// KDE Plasma, GNOME's AppIndicator extension. Exported by the program itself,
// not by Qt's tray icon, because it carries the price beside the icon as its
// label (XAyatanaLabel), which only some panels (GNOME's) show and Qt cannot
// set. Its menu goes over DBusMenu (dbus_menu_exporter). The item registers
// with the panel's StatusNotifierWatcher, and again whenever a watcher
// appears: a panel that restarts gets it back.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace pricelet {

class DBusMenuExporter;

// (iiay): one picture, ARGB32 in network byte order.
struct StatusItemPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// (sa(iiay)ss)
struct StatusItemToolTip {
    QString iconName;
    QList<StatusItemPixmap> pixmaps;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusItemPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusItemPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusItemToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusItemToolTip& tip);

// The pictures a panel chooses its size from.
QList<StatusItemPixmap> StatusItemPixmaps(const QIcon& icon);

}  // namespace pricelet

Q_DECLARE_METATYPE(pricelet::StatusItemPixmap)
Q_DECLARE_METATYPE(pricelet::StatusItemToolTip)

namespace pricelet {

inline constexpr const char* kStatusItemPath = "/StatusNotifierItem";
inline constexpr const char* kStatusMenuPath = "/MenuBar";

class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ IconName)
    Q_PROPERTY(QList<pricelet::StatusItemPixmap> IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ EmptyName)
    Q_PROPERTY(QList<pricelet::StatusItemPixmap> OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ EmptyName)
    Q_PROPERTY(QList<pricelet::StatusItemPixmap> AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ EmptyName)
    Q_PROPERTY(QString IconThemePath READ EmptyName)
    Q_PROPERTY(pricelet::StatusItemToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
    Q_PROPERTY(QString XAyatanaLabel READ XAyatanaLabel)
    Q_PROPERTY(QString XAyatanaLabelGuide READ XAyatanaLabelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ XAyatanaOrderingIndex)

  public:
    // The menu is exported beside the item at kStatusMenuPath.
    StatusNotifierItem(DBusMenuExporter& menu, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item and its menu on the session bus and registers it with the
    // watcher; false when the bus refuses the objects or the name.
    bool Export();

    void SetIcon(const QIcon& icon);
    // The first line of the tip is the tooltip's title, the rest its text.
    void SetToolTip(const QString& tip);
    void SetLabel(const QString& text, const QString& guide);

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return QStringLiteral("pricelet"); }
    QString Title() const { return QStringLiteral("Pricelet"); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString IconName() const { return {}; }
    QList<StatusItemPixmap> IconPixmap() const { return pixmaps; }
    QString EmptyName() const { return {}; }
    QList<StatusItemPixmap> NoPixmaps() const { return {}; }
    StatusItemToolTip ToolTip() const;
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const;
    QString XAyatanaLabel() const { return label; }
    QString XAyatanaLabelGuide() const { return labelGuide; }
    uint XAyatanaOrderingIndex() const { return 0; }

    QString ServiceName() const { return serviceName; }

    // On the bus: the members marked scriptable, and the properties.
  public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

  signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString& label, const QString& guide);

    // Not on the bus: what the panel asked for.
    void activated();
    void contextMenuAsked();

  private slots:
    // A panel that gave our item up (GNOME's extension does with one whose
    // registration came twice while it was reading it) gets it again.
    void OnItemUnregistered(const QString& item);

  private:
    void RegisterWithWatcher();

    DBusMenuExporter* menu;
    QDBusConnection bus;
    QString serviceName;
    bool exported = false;
    // Registrations after a panel gave the item up, bounded so that a panel
    // that refuses it for good is not asked forever.
    int registrationsAgain = 0;
    QList<StatusItemPixmap> pixmaps;
    QString tip;
    QString label;
    QString labelGuide;
};

}  // namespace pricelet
