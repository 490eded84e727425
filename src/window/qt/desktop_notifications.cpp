#include "window/qt/desktop_notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// The "image-data" hint: width, height, row stride, alpha, bits per sample,
// channels and the RGBA bytes.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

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

Q_DECLARE_METATYPE(NotificationImage)

namespace pricelet {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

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
    qDBusRegisterMetaType<NotificationImage>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                SLOT(OnClosed(uint, uint)));
}

bool DesktopNotifications::Show(const QString& title, const QString& text, const QImage& image,
                                int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QVariantMap hints;
    QString appIcon;
    if (image.isNull()) {
        appIcon = QStringLiteral("dialog-information");
    } else {
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData(image)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QStringLiteral("Pricelet") << shownId << appIcon << title << text
         << QStringList{QStringLiteral("default"), QStringLiteral("表示")} << hints
         << static_cast<qint32>(timeoutMs);
    // Asynchronous: a slow notification service must not hold up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError()) {
                    shownId = reply.value();
                }
                finished->deleteLater();
            });
    return true;
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
    if (id == shownId && action == QLatin1String("default")) {
        emit clicked();
    }
}

void DesktopNotifications::OnClosed(uint id, uint) {
    if (id == shownId) {
        // Nothing left to replace: the next notification gets a new id.
        shownId = 0;
    }
}

}  // namespace pricelet
