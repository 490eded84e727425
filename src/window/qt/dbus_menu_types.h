// The D-Bus shapes of DBusMenu (com.canonical.dbusmenu), marshalled for QtDBus.
#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace pricelet {

// (ia{sv}av): an entry, its properties and its children, each child a variant
// holding the same shape.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv})
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// (ias)
struct DBusMenuItemKeys {
    int id = 0;
    QStringList keys;
};

// (isvu)
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// Makes the shapes known to QtDBus; before the first object that uses them is exported.
void RegisterDBusMenuTypes();

}  // namespace pricelet

Q_DECLARE_METATYPE(pricelet::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(pricelet::DBusMenuItemProperties)
Q_DECLARE_METATYPE(pricelet::DBusMenuItemKeys)
Q_DECLARE_METATYPE(pricelet::DBusMenuEvent)
