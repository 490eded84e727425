/*
 * Sends balloons over the session bus to the desktop notification service, one request at a time.
 * Show hands each request to `sequence`, which either gives it back to send now or keeps it; each
 * Notify answer passes the returned id back to `sequence`, which may then release a kept request
 * to Send. The ActionInvoked and NotificationClosed signals are subscribed in the constructor and
 * checked against `sequence`, so only clicks it accepts become `clicked`. The service's
 * capabilities are asked at start and again whenever the service changes owner. The answer decides
 * whether NotificationBody may send the text as markup.
 */
#include "window/qt/desktop_notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QVariantMap>

#include "window/qt/icon_library.h"

namespace {

// The "image-data" hint: width, height, row stride, alpha, bits per sample,
// channels and the RGBA bytes.
struct NotificationImage {
    // The fields are streamed in this order as one structure. The defaults (alpha, 8 bits per
    // sample, 4 channels) match the RGBA8888 bytes that ImageData fills in.
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// Both streaming operators are needed by qDBusRegisterMetaType; this one builds the structure
// placed in the "image-data" hint, and operator>> reads the fields back in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

}  // namespace

// Declared at global scope so QVariant::fromValue can hold the image inside the hints map.
Q_DECLARE_METATYPE(NotificationImage)

namespace pricelet {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The large balloon icon is drawn at the largest size it is made for.
constexpr int kBalloonImageSize = 48;

// Rows may carry padding, so the stride comes from bytesPerLine, not width times four. For
// example, a 48×48 picture gives a stride of 192 and 9216 data bytes.
NotificationImage ImageData(const QImage& source) {
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    NotificationImage image;
    image.width = rgba.width();
    image.height = rgba.height();
    image.rowStride = static_cast<int>(rgba.bytesPerLine());
    image.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                            static_cast<qsizetype>(rgba.sizeInBytes()));
    return image;
}
}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {
    // Registered before anything is sent, because Send puts a NotificationImage into a QVariant
    // that is marshalled on the bus.
    qDBusRegisterMetaType<NotificationImage>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                SLOT(OnClosed(uint, uint)));
    // Another service may take over (a desktop that starts its own later).
    auto* watcher =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopNotifications::AskCapabilities);
    // The answer arrives asynchronously; until then `serviceReadsMarkup` keeps its default.
    AskCapabilities();
}

// Static, so it can be asked before any instance exists. A service that is not yet running still
// counts when the bus can start it on demand.
bool DesktopNotifications::ServiceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    if (bus.interface()->isServiceRegistered(kService)) {
        return true;
    }
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kService);
}

void DesktopNotifications::AskCapabilities() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    // The watcher is parented to this object and deleted by the lambda once the reply is in.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<QStringList> reply = *finished;
                // On an error reply the flag keeps whatever value it had before.
                if (!reply.isError()) {
                    serviceReadsMarkup = reply.value().contains(QStringLiteral("body-markup"));
                }
                finished->deleteLater();
            });
}

// Returns true as soon as the bus is connected, even when the request is kept. A kept request goes
// out later, from the Notify answer handler.
bool DesktopNotifications::Show(const std::string& title, const std::string& text, int iconId,
                                int timeoutMs) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        return false;
    }
    NotificationRequest request;
    request.title = title;
    request.text = text;
    request.iconId = iconId;
    request.timeoutMs = timeoutMs;
    if (const auto now = sequence.Show(std::move(request))) {
        Send(*now);
    }
    return true;
}

void DesktopNotifications::Send(const NotificationRequest& request) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVariantMap hints;
    QString appIcon;
    // A negative id sends a themed icon name and no image. Otherwise the picture travels in the
    // "image-data" hint and the app icon stays empty.
    if (request.iconId < 0) {
        appIcon = QStringLiteral("dialog-information");
    } else {
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(ImageData(RenderIcon(request.iconId, kBalloonImageSize))));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The arguments follow Notify's order: application name, id to replace, app icon, summary,
    // body, actions as key/label pairs, hints and timeout. The "default" key is what
    // OnActionInvoked receives back.
    call << QStringLiteral("Pricelet") << static_cast<uint>(request.replacesId) << appIcon
         << QString::fromStdString(request.title)
         << QString::fromStdString(NotificationBody(request.text, serviceReadsMarkup))
         << QStringList{QStringLiteral("default"), QStringLiteral("表示")} << hints
         << static_cast<qint32>(request.timeoutMs);
    // Asynchronous: a slow notification service must not hold up the window. A
    // balloon that comes meanwhile waits for this answer, which names the
    // notification it replaces.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<uint> reply = *finished;
                // deleteLater only schedules the deletion, so the reply stays readable for the
                // rest of this lambda.
                finished->deleteLater();
                // A failed call still reaches `sequence`, with no id, so a request kept behind it
                // is not left waiting for ever.
                std::optional<std::uint32_t> id;
                if (!reply.isError()) {
                    id = reply.value();
                }
                if (const auto next = sequence.OnAnswer(id)) {
                    Send(*next);
                }
            });
}

// Clicks on notifications that `sequence` does not recognise are ignored.
void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
    if (sequence.IsClick(id, action.toStdString())) {
        emit clicked();
    }
}

// The close reason is ignored; only the id is passed on.
void DesktopNotifications::OnClosed(uint id, uint) {
    sequence.OnClosed(id);
}

}  // namespace pricelet
