/*
 * Fills a DisplayEnvironment from the environment and from live checks: a connection attempt to
 * the X server through xcb, a connect to the compositor's Unix socket, and a search of Qt's plugin
 * folders for the Wayland platform plugin. When QT_QPA_PLATFORM is set, no check runs, since
 * ChoosePlatform then leaves the choice to Qt.
 */
#include "app/qt/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <cstring>

namespace pricelet {

namespace {

bool XServerAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect hands back a connection even when it fails, with its error flag set, so the flag
    // is read and the connection is disconnected either way.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket: WAYLAND_DISPLAY is a name in the runtime folder, or
// an absolute path.
bool CompositorAnswers(const QByteArray& name) {
    QByteArray path = name;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            return false;
        }
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, which the zero-initialised address supplies,
    // so a path that would fill it is refused.
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A socket file with no compositor listening refuses the connection, so it counts as not
    // answering.
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

bool WaylandPluginInstalled() {
    QStringList folders;
    for (const QString& folder :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts)) {
        folders << folder;
    }
    // Folders from QT_PLUGIN_PATH are searched first, then Qt's built-in plugin folder; any
    // libqwayland-*.so in a platforms subfolder counts.
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}

}  // namespace

DisplayEnvironment ProbeDisplayEnvironment() {
    DisplayEnvironment environment;
    environment.userPlatform = qgetenv("QT_QPA_PLATFORM").toStdString();
    environment.x11Display = qgetenv("DISPLAY").toStdString();
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY").toStdString();
    if (!environment.userPlatform.empty()) {
        return environment;
    }
    if (!environment.x11Display.empty()) {
        environment.x11Reachable = XServerAnswers(qgetenv("DISPLAY"));
    }
    if (!environment.waylandDisplay.empty()) {
        environment.waylandReachable = CompositorAnswers(qgetenv("WAYLAND_DISPLAY"));
        environment.waylandPluginInstalled = WaylandPluginInstalled();
    }
    return environment;
}

}  // namespace pricelet
