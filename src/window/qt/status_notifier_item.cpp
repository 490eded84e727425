/*
 * Marshals the item's pixmap and tooltip structures for D-Bus, renders an icon into square ARGB
 * pictures, and runs the item's life on the session bus. Export registers the item object, then
 * its menu object, then a per-process service name, and undoes both objects if the name is
 * refused. Only after that does it register with the watcher and listen for a watcher that appears
 * or drops the item. The setters store what the properties read and emit the matching change
 * signal. The destructor undoes the export only when Export succeeded.
 */
#include "window/qt/status_notifier_item.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QtEndian>

#include "window/qt/dbus_menu_exporter.h"

namespace pricelet {

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
// Panels pick the size that fits them; the sizes common panels are drawn at.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48};
}  // namespace

// Field order is width, height, argb, matching (iiay); the reader below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusItemPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusItemPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// The order iconName, pixmaps, title, description gives (sa(iiay)ss); the nested list goes through
// the pixmap operator, so its list type must be registered first, as the constructor does.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusItemToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusItemToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}

// A null icon gives an empty list; any other icon gives one entry per size in kPixmapSizes,
// smallest first.
QList<StatusItemPixmap> StatusItemPixmaps(const QIcon& icon) {
    QList<StatusItemPixmap> result;
    if (icon.isNull()) {
        return result;
    }
    for (const int size : kPixmapSizes) {
        // The scaling forces exactly size by size, even when the icon hands back a pixmap of
        // another size, so each entry's width and height equal its size.
        const QImage image = icon.pixmap(size, size)
                                 .toImage()
                                 .scaled(size, size)
                                 .convertToFormat(QImage::Format_ARGB32);
        StatusItemPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes per pixel, multiplied in qsizetype: a 22 by 22 picture takes 1936 bytes.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Format_ARGB32 holds each pixel as a native 0xAARRGGBB word; writing it
                // big-endian puts the bytes A, R, G, B in that order on any host.
                qToBigEndian(line[x], out);
                out += 4;
            }
        }
        result.append(pixmap);
    }
    return result;
}

StatusNotifierItem::StatusNotifierItem(DBusMenuExporter& menu, QObject* parent)
    : QObject(parent),
      menu(&menu),
      bus(QDBusConnection::sessionBus()),
      serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                      .arg(QCoreApplication::applicationPid())) {
    // These registrations must come before any property of these types is read over the bus.
    qDBusRegisterMetaType<StatusItemPixmap>();
    qDBusRegisterMetaType<QList<StatusItemPixmap>>();
    qDBusRegisterMetaType<StatusItemToolTip>();
    RegisterDBusMenuTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    // A failed Export has already undone its own partial registrations, so only a full export is
    // undone here.
    if (exported) {
        bus.unregisterService(serviceName);
        bus.unregisterObject(QString::fromLatin1(kStatusItemPath));
        bus.unregisterObject(QString::fromLatin1(kStatusMenuPath));
    }
}

bool StatusNotifierItem::Export() {
    if (exported) {
        return true;
    }
    // The objects are registered before the name is taken, so they already exist when the name
    // appears on the bus.
    if (!bus.isConnected() ||
        !bus.registerObject(
            QString::fromLatin1(kStatusItemPath), this,
            QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties) ||
        !bus.registerObject(QString::fromLatin1(kStatusMenuPath), menu,
                            QDBusConnection::ExportAllContents)) {
        return false;
    }
    // On a refused name both objects go again and `exported` stays false, so a later Export can
    // try once more.
    if (!bus.registerService(serviceName)) {
        bus.unregisterObject(QString::fromLatin1(kStatusItemPath));
        bus.unregisterObject(QString::fromLatin1(kStatusMenuPath));
        return false;
    }
    exported = true;
    // A watcher that comes (a panel started or restarted) gets the item again.
    auto* watcher =
        new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // A newly arrived watcher gets a fresh allowance of re-registrations.
        registrationsAgain = 0;
        RegisterWithWatcher();
    });
    // Connected through the SLOT string, so OnItemUnregistered must stay a slot taking one
    // QString.
    bus.connect(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                QStringLiteral("StatusNotifierItemUnregistered"), this,
                SLOT(OnItemUnregistered(QString)));
    RegisterWithWatcher();
    return true;
}

void StatusNotifierItem::RegisterWithWatcher() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName;
    // Unanswered is fine: a watcher that is not there yet is met by the service watcher.
    bus.asyncCall(call);
}

void StatusNotifierItem::OnItemUnregistered(const QString& item) {
    constexpr int kMostRegistrationsAgain = 5;
    // Panels name an item by its service, or by its service or connection and
    // path ("name@/StatusNotifierItem", "name/StatusNotifierItem").
    const auto names = [&](const QString& service) {
        return item == service || item.startsWith(service + QLatin1Char('@')) ||
               item.startsWith(service + QLatin1Char('/'));
    };
    // For example, "org.kde.StatusNotifierItem-1234-1@/StatusNotifierItem" matches through the '@'
    // form. Items that are not ours, and drops past the fifth re-registration, are ignored.
    if (!exported || !(names(serviceName) || names(bus.baseService())) ||
        registrationsAgain >= kMostRegistrationsAgain) {
        return;
    }
    ++registrationsAgain;
    RegisterWithWatcher();
}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
    // NewIcon is emitted even when the icon has not changed.
    pixmaps = StatusItemPixmaps(icon);
    emit NewIcon();
}

void StatusNotifierItem::SetToolTip(const QString& text) {
    if (text == tip) {
        return;
    }
    tip = text;
    emit NewToolTip();
}

void StatusNotifierItem::SetLabel(const QString& text, const QString& guide) {
    if (text == label && guide == labelGuide) {
        return;
    }
    label = text;
    labelGuide = guide;
    emit XAyatanaNewLabel(label, labelGuide);
}

StatusItemToolTip StatusNotifierItem::ToolTip() const {
    StatusItemToolTip result;
    // "Price\n12.3" gives title "Price" and description "12.3". A tip without a newline is all
    // title. Only the first newline splits, and the icon fields stay empty.
    const qsizetype lineEnd = tip.indexOf(QLatin1Char('\n'));
    result.title = lineEnd < 0 ? tip : tip.left(lineEnd);
    result.description = lineEnd < 0 ? QString() : tip.mid(lineEnd + 1);
    return result;
}

QDBusObjectPath StatusNotifierItem::Menu() const {
    // The same path Export registers the menu object under.
    return QDBusObjectPath(QString::fromLatin1(kStatusMenuPath));
}

// The click position is not used.
void StatusNotifierItem::Activate(int, int) {
    emit activated();
}

// A middle click and the wheel mean nothing to the program.
void StatusNotifierItem::SecondaryActivate(int, int) {}
void StatusNotifierItem::Scroll(int, const QString&) {}

// The position is dropped; whoever handles contextMenuAsked chooses where the menu goes.
void StatusNotifierItem::ContextMenu(int, int) {
    emit contextMenuAsked();
}

}  // namespace pricelet
