/*
 * Exports the status menu tree over DBusMenu so a tray panel can draw the menu itself. The
 * exporter keeps the latest StatusMenuNode tree and a revision that SetLayout bumps, emitting
 * LayoutUpdated, only when the tree changes. The panel's read calls look ids up in that tree and
 * build property maps through DBusMenuProperties. AboutToShow runs the refresh callback and
 * reports whether the revision moved. Clicks go through Click, which runs the command on a later
 * event loop turn.
 */
#include "window/qt/dbus_menu_exporter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

namespace pricelet {

namespace {

// Depth follows the protocol: 0 gives the entry alone, a negative depth every level, a positive
// one that many levels; depth 1 on the root lists its children and no grandchildren.
DBusMenuLayoutItem LayoutOf(const StatusMenuNode& node, int depth, const QStringList& names) {
    DBusMenuLayoutItem item;
    item.id = node.id;
    item.properties = DBusMenuProperties(node, names);
    if (depth != 0) {
        for (const StatusMenuNode& child : node.children) {
            item.children.append(LayoutOf(child, depth < 0 ? -1 : depth - 1, names));
        }
    }
    return item;
}

}  // namespace

QVariantMap DBusMenuProperties(const StatusMenuNode& node, const QStringList& names) {
    QVariantMap all;
    if (node.separator) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        // Id 0 is the root: it gets no label or flags, only the marker that it has children.
        if (node.id != 0) {
            all.insert(QStringLiteral("label"), QString::fromStdString(node.label));
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
        }
        if (node.id == 0 || node.submenu) {
            all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        }
        // Only a marked item shows a box, as in the menu on an XEmbed tray.
        if (node.checked) {
            all.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            all.insert(QStringLiteral("toggle-state"), 1);
        }
    }
    // An empty name list means every property; otherwise only names the entry actually has are
    // kept, so an unknown name yields nothing.
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap asked;
    for (const QString& name : names) {
        if (const auto found = all.constFind(name); found != all.constEnd()) {
            asked.insert(name, *found);
        }
    }
    return asked;
}

DBusMenuExporter::DBusMenuExporter(std::function<void()> refresh, std::function<void(int)> clicked,
                                   QObject* parent)
    : QObject(parent), refresh(std::move(refresh)), clicked(std::move(clicked)) {}

void DBusMenuExporter::RefuseId(int id) {
    if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu entry with id %1").arg(id));
    }
}

void DBusMenuExporter::SetLayout(StatusMenuNode next) {
    // An unchanged tree keeps the revision, so panels are not told to reread.
    if (next == layout) {
        return;
    }
    layout = std::move(next);
    ++revision;
    emit LayoutUpdated(revision, 0);
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& result) {
    const StatusMenuNode* parent = FindStatusMenuNode(layout, parentId);
    if (parent == nullptr) {
        RefuseId(parentId);
        // When called over D-Bus the error reply is what the caller receives, and the revision
        // returned here is ignored.
        return revision;
    }
    result = LayoutOf(*parent, recursionDepth, propertyNames);
    return revision;
}

QList<DBusMenuItemProperties> DBusMenuExporter::GetGroupProperties(
    const QList<int>& ids, const QStringList& propertyNames) {
    QList<DBusMenuItemProperties> result;
    // Unknown ids are skipped rather than refused, so the result can be shorter than ids.
    for (const int id : ids) {
        if (const StatusMenuNode* node = FindStatusMenuNode(layout, id)) {
            result.append({id, DBusMenuProperties(*node, propertyNames)});
        }
    }
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    const StatusMenuNode* node = FindStatusMenuNode(layout, id);
    if (node == nullptr) {
        RefuseId(id);
        return QDBusVariant(QVariant(QString()));
    }
    // A property the entry lacks comes back as an empty string.
    return QDBusVariant(DBusMenuProperties(*node, {name}).value(name, QString()));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId == QStringLiteral("clicked") && !Click(id)) {
        RefuseId(id);
    }
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        // Unknown ids are collected and returned instead of failing the whole call.
        if (FindStatusMenuNode(layout, event.id) == nullptr) {
            idErrors.append(event.id);
        } else if (event.eventId == QStringLiteral("clicked")) {
            Click(event.id);
        }
    }
    return idErrors;
}

bool DBusMenuExporter::Click(int id) {
    const StatusMenuNode* node = FindStatusMenuNode(layout, id);
    if (node == nullptr) {
        return false;
    }
    if (node->id != 0 && !node->separator && !node->submenu) {
        // After the answer: a command may open a message box with a loop of its
        // own, which would hold the panel's call until it closes.
        QTimer::singleShot(0, this, [this, id] { clicked(id); });
    }
    return true;
}

bool DBusMenuExporter::AboutToShow(int id) {
    // Id 0 is accepted even when the lookup finds nothing, so asking for the root triggers a
    // refresh in any state.
    if (FindStatusMenuNode(layout, id) == nullptr && id != 0) {
        RefuseId(id);
        return false;
    }
    const uint before = revision;
    refresh();
    // True tells the panel to fetch the layout again, which happens only if the refresh changed
    // the tree through SetLayout.
    return revision != before;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updatesNeeded;
    bool refreshed = false;
    for (const int id : ids) {
        if (FindStatusMenuNode(layout, id) == nullptr) {
            idErrors.append(id);
            continue;
        }
        // One refresh serves the whole group; a change is reported as an update of the root, id 0,
        // since the whole tree is rebuilt.
        if (!refreshed) {
            refreshed = true;
            const uint before = revision;
            refresh();
            if (revision != before) {
                updatesNeeded.append(0);
            }
        }
    }
    return updatesNeeded;
}

}  // namespace pricelet
