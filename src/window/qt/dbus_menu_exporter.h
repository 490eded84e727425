// The tray menu exported over DBusMenu (com.canonical.dbusmenu), which
// StatusNotifierItem panels read and show themselves: the layout comes from the
// core (status_menu_layout), rebuilt from the present state when a panel is
// about to show the menu, and a click on an entry runs its command after the
// panel's call has been answered.
#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <functional>

#include "window/qt/dbus_menu_types.h"
#include "window/status_menu_layout.h"

namespace pricelet {

class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

  public:
    // `refresh` brings the layout up to date (through SetLayout) before a panel
    // shows the menu; `clicked` runs the item with that id.
    DBusMenuExporter(std::function<void()> refresh, std::function<void(int)> clicked,
                     QObject* parent = nullptr);

    // A layout that differs from the one shown tells the panels to read it again.
    void SetLayout(StatusMenuNode layout);

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   pricelet::DBusMenuLayoutItem& layout);
    QList<pricelet::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<pricelet::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

  signals:
    void ItemsPropertiesUpdated(const QList<pricelet::DBusMenuItemProperties>& updatedProps,
                                const QList<pricelet::DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    // False for an id the layout does not have.
    bool Click(int id);
    // Answers the call being handled with the protocol's error for an unknown id.
    void RefuseId(int id);

    std::function<void()> refresh;
    std::function<void(int)> clicked;
    StatusMenuNode layout;
    uint revision = 1;
};

// The properties DBusMenu names for one entry, only those in `names` unless it is empty.
QVariantMap DBusMenuProperties(const StatusMenuNode& node, const QStringList& names);

}  // namespace pricelet
